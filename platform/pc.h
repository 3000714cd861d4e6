// The seam between the show and the PC it runs on: what a real-mode DOS
// program can do to its machine, and nothing else. The show includes this
// header only; it never sees the host, files or the host's clock.
//
// Time passes only here: every port access costs bus time, every load of a
// variable the interrupt handler writes costs poll time (SharedLoad), and a
// frame copy into screen memory costs frame time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/machine.h"

namespace pc {

using vk::FarPtr;
using vk::Handler;

inline uint8_t In8(uint16_t port) {
  return vk::CurrentMachine().In8(port);
}
inline void Out8(uint16_t port, uint8_t value) {
  vk::CurrentMachine().Out8(port, value);
}
inline uint16_t In16(uint16_t port) {
  return vk::CurrentMachine().In16(port);
}
inline void Out16(uint16_t port, uint16_t value) {
  vk::CurrentMachine().Out16(port, value);
}

// CLI and STI.
inline void DisableInterrupts() {
  vk::CurrentMachine().DisableInterrupts();
}
inline void EnableInterrupts() {
  vk::CurrentMachine().EnableInterrupts();
}

// The program's routine as a code address, for an interrupt vector.
inline FarPtr AddressOf(Handler handler) {
  return vk::CurrentMachine().AddressOf(handler);
}
// A far jump to the code at `target`, entered as the hardware enters a handler.
inline void JumpTo(FarPtr target) {
  vk::CurrentMachine().Call(target);
}

// Real-mode memory (IVT at 0000:0000, the PSP, the environment block).
inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  return vk::CurrentMachine().Peek8((uint32_t{segment} << 4) + offset);
}
inline uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  return vk::CurrentMachine().Peek16((uint32_t{segment} << 4) + offset);
}
inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  vk::CurrentMachine().Poke16((uint32_t{segment} << 4) + offset, value);
}
inline uint16_t ProgramSegmentPrefix() {
  return vk::CurrentMachine().psp_segment();
}

// DOS, INT 21h.
inline bool DosResizeBlock(uint16_t paragraphs) {
  return vk::CurrentMachine().DosResizeBlock(paragraphs);
}
inline void DosPrint(const char* dollar_terminated) {
  vk::CurrentMachine().DosPrint(dollar_terminated);
}
inline uint8_t DosReadKeyWithEcho() {
  return vk::CurrentMachine().DosReadKeyWithEcho();
}
[[noreturn]] inline void DosExit(uint8_t code) {
  vk::CurrentMachine().DosExit(code);
}

// BIOS, INT 10h function 00h.
inline void BiosSetMode(uint8_t mode) {
  vk::CurrentMachine().BiosSetMode(mode);
}

// The 64 000 bytes at A000:0000.
inline uint8_t* Screen() {
  return vk::CurrentMachine().screen();
}
// One 64 000-byte copy of a frame into screen memory, in 16 000 32-bit moves.
void CopyToScreen(const uint8_t* frame);

// One load of a variable that the interrupt handler writes.
inline void SharedLoad() {
  vk::Machine& m = vk::CurrentMachine();
  m.Advance(m.config().shared_poll_ns);
}

// A loop that loads shared variables until `done()` holds. Each turn costs
// one load; turns in which no interrupt can have happened are skipped, so the
// loop ends exactly when polling every turn would have ended it.
template <typename Done>
void WaitUntil(Done done) {
  vk::Machine& m = vk::CurrentMachine();
  for (;;) {
    SharedLoad();
    if (done()) return;
    m.SkipIdleTurns(m.config().shared_poll_ns);
  }
}

// A loop that reads `port` until (value & mask) == want; like WaitUntil, it
// ends exactly where reading the port every bus cycle would end.
uint8_t WaitPort(uint16_t port, uint8_t mask, uint8_t want);

// Offers a finished table to the host, for people who study the show. It
// costs the machine nothing and changes nothing the program sees.
inline void PublishTable(const char* name, const void* data, size_t bytes, const char* element_type,
                         size_t count, const char* description) {
  if (vk::Host* host = vk::CurrentMachine().host())
    host->OnTable({name, data, bytes, element_type, count, description});
}

template <typename T>
constexpr const char* ElementTypeName() {
  if constexpr (std::is_same_v<T, float>)
    return "f32";
  else if constexpr (std::is_same_v<T, double>)
    return "f64";
  else if constexpr (std::is_integral_v<T>) {
    constexpr const char* kSigned[] = {"i8", "i16", "", "i32", "", "", "", "i64"};
    constexpr const char* kUnsigned[] = {"u8", "u16", "", "u32", "", "", "", "u64"};
    return std::is_signed_v<T> ? kSigned[sizeof(T) - 1] : kUnsigned[sizeof(T) - 1];
  } else {
    return "record";
  }
}

// An array of numbers, its element type taken from the array.
template <typename T, size_t N>
void PublishTable(const char* name, const T (&table)[N], const char* description) {
  PublishTable(name, table, sizeof table, ElementTypeName<std::remove_cv_t<T>>(), N, description);
}
template <typename T, size_t N>
void PublishTable(const char* name, const std::array<T, N>& table, const char* description) {
  PublishTable(name, table.data(), sizeof table, ElementTypeName<std::remove_cv_t<T>>(), N,
               description);
}

// Whether the host keeps the rows of `stream`; TraceRow reports one.
inline bool HostWantsTrace(const char* stream) {
  const vk::Host* host = vk::CurrentMachine().host();
  return host && host->WantsTrace(stream);
}
inline void TraceRow(const char* stream, const vk::TraceField* fields, size_t count) {
  if (vk::Host* host = vk::CurrentMachine().host()) host->OnTraceRow(stream, fields, count);
}

// Names a variable of the show for the host's trace.
template <typename T>
void Watch(const char* name, const T& variable) {
  static_assert(std::is_integral_v<T>);
  vk::CurrentMachine().AddWatch(name, &variable, sizeof(T), std::is_signed_v<T>);
}

}  // namespace pc
