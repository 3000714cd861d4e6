// The seam, served by the machine the host has bound.
#include "platform/pc.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "platform/pc_study.h"

namespace pc {

namespace {

// Looked up afresh on each call, so the functions below act on whichever machine is bound at that
// moment.
vk::Machine& M() {
  return vk::CurrentMachine();
}

}  // namespace

uint8_t In8(uint16_t port) {
  return M().In8(port);
}
void Out8(uint16_t port, uint8_t value) {
  M().Out8(port, value);
}
uint16_t In16(uint16_t port) {
  return M().In16(port);
}
void Out16(uint16_t port, uint16_t value) {
  M().Out16(port, value);
}

void DisableInterrupts() {
  M().DisableInterrupts();
}
void EnableInterrupts() {
  M().EnableInterrupts();
}
FarPtr AddressOf(Handler handler) {
  return M().AddressOf(handler);
}
void JumpTo(FarPtr target) {
  M().Call(target);
}

// The segment is widened to 32 bits before the shift, so its top bits survive: A000:0010 becomes
// A0010h. FFFF:FFFF gives 10FFEFh, past 1 MB, and is passed on unwrapped.
uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  return M().Peek8((uint32_t{segment} << 4) + offset);
}
uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  return M().Peek16((uint32_t{segment} << 4) + offset);
}
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  M().Poke16((uint32_t{segment} << 4) + offset, value);
}
uint16_t ProgramSegmentPrefix() {
  return M().psp_segment();
}

bool DosResizeBlock(uint16_t paragraphs) {
  return M().DosResizeBlock(paragraphs);
}
void DosPrint(const char* dollar_terminated) {
  M().DosPrint(dollar_terminated);
}
uint8_t DosReadKeyWithEcho() {
  return M().DosReadKeyWithEcho();
}
void DosExit(uint8_t code) {
  M().DosExit(code);
}

void BiosSetMode(uint8_t mode) {
  M().BiosSetMode(mode);
}

uint8_t* Screen() {
  return M().screen();
}
// `frame` must hold all kScreenBytes bytes. The copy comes before its time is charged, so the
// whole picture is in place when the clock moves.
void CopyToScreen(const uint8_t* frame) {
  vk::Machine& m = M();
  std::memcpy(m.screen(), frame, vk::kScreenBytes);
  m.Advance(m.config().frame_copy_ns);
}

void CopyToMemory(uint16_t segment, const uint8_t* bytes, uint32_t count) {
  vk::Machine& m = M();
  const uint32_t at = uint32_t{segment} << 4;
  // The count is clamped to the room left above `at`, so a block that reaches the end of memory is
  // cut short, not wrapped to address 0.
  std::memcpy(m.memory() + at, bytes, std::min(count, vk::Machine::kAddressMask + 1 - at));
}

void SharedLoad() {
  vk::Machine& m = M();
  m.Advance(m.config().shared_poll_ns);
}
// The step must equal what SharedLoad charges, or the skipped time would not be whole turns of the
// polling loop.
void SkipIdleLoads() {
  vk::Machine& m = M();
  m.SkipIdleTurns(m.config().shared_poll_ns);
}

// `want` may only have bits that are in `mask`, or the loop never ends. With both 08h, a read of
// 09h matches and returns whole, bit 0 included.
uint8_t WaitPort(uint16_t port, uint8_t mask, uint8_t want) {
  vk::Machine& m = M();
  for (;;) {
    const uint8_t v = m.In8(port);
    if ((v & mask) == want) return v;
    m.SkipIdleTurns(m.config().bus_access_ns);
  }
}

void PublishTable(const char* name, const void* data, size_t bytes, const char* element_type,
                  size_t count, const char* description) {
  // Without a host the table is dropped. The braces fill TableInfo by position, so their order
  // must follow its fields.
  if (vk::Host* host = M().host())
    host->OnTable({name, data, bytes, element_type, count, description});
}
void StartupComplete() {
  if (vk::Host* host = M().host()) host->OnStartupComplete();
}
void EntryBegins(uint16_t entry) {
  M().EntryBegins(entry);
}
bool HostWantsTrace(const char* stream) {
  const vk::Host* host = M().host();
  return host && host->WantsTrace(stream);
}
void TraceRow(const char* stream, const TraceField* fields, size_t count) {
  if (vk::Host* host = M().host()) host->OnTraceRow(stream, fields, count);
}
void WatchBytes(const char* name, const void* variable, int bytes, bool is_signed) {
  M().AddWatch(name, variable, bytes, is_signed);
}

}  // namespace pc
