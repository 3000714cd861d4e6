// The machine's DOS: the program's load (its PSP, memory block and
// environment), the INT 21h functions a program calls, and the console they
// write to.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/machine.h"
#include "platform/pc.h"

namespace vk {

namespace {

// The environment block holds at most this much (the rest is dropped).
constexpr size_t kEnvironmentBytes = 0x0FF0 - 32;
constexpr std::string_view kProgramPath = "C:\\VORNALSK.EXE";

// The top of conventional memory, in paragraphs.
uint32_t MemoryTop(uint32_t memory_kb) {
  return std::min<uint32_t>(memory_kb, 640) * 64;
}

}  // namespace

std::vector<std::string> BuildEnvironment(const std::optional<std::string>& host_ultrasnd,
                                          std::optional<uint16_t> gus_port) {
  std::vector<std::string> env = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"};
  if (host_ultrasnd) {
    env.push_back("ULTRASND=" + *host_ultrasnd);
  } else if (gus_port) {
    // Port, playback DMA, record DMA, GF1 IRQ, MIDI IRQ: what a configured card's set-up writes.
    char text[40];
    std::snprintf(text, sizeof text, "ULTRASND=%X,1,1,11,5", *gus_port);
    env.push_back(text);
  }
  return env;
}

// DOS has loaded the program: its PSP, its block (all memory above it) and
// its environment.
void Machine::DosLoadProgram() {
  const uint32_t top = MemoryTop(config_.memory_kb);
  state_.block_paragraphs = static_cast<uint16_t>(LargestBlockParagraphs(config_.memory_kb));
  const uint32_t psp = uint32_t{kPspSegment} * 16;
  Poke16(psp, 0x20CD);                          // INT 20h, as every PSP begins
  Poke16(psp + 2, static_cast<uint16_t>(top));  // first paragraph beyond the memory
  Poke16(psp + pc::kPspEnvironment, kEnvironmentSegment);
  BuildEnvironmentBlock();
}

void Machine::BuildEnvironmentBlock() {
  uint32_t at = uint32_t{kEnvironmentSegment} * 16;
  const uint32_t end = at + kEnvironmentBytes;
  for (const std::string& s : config_.environment) {
    if (s.empty()) continue;  // an empty string would end the block early
    if (at + s.size() + 1 > end) break;
    for (char c : s) Poke8(at++, static_cast<uint8_t>(c));
    Poke8(at++, 0);
  }
  Poke8(at++, 0);      // the empty string that ends the block
  Poke16(at, 0x0001);  // then DOS's count of strings that follow, and the program's path
  at += 2;
  for (char c : kProgramPath) Poke8(at++, static_cast<uint8_t>(c));
  Poke8(at, 0);
}

uint32_t Machine::LargestBlockParagraphs(uint32_t memory_kb) {
  const uint32_t top = MemoryTop(memory_kb);
  return top > kPspSegment ? top - kPspSegment : 0;
}

bool Machine::DosResizeBlock(uint16_t paragraphs) {
  if (paragraphs > LargestBlockParagraphs(config_.memory_kb)) return false;
  state_.block_paragraphs = paragraphs;
  return true;
}

void Machine::DosPrint(const char* text) {
  for (const char* p = text; *p != '$'; ++p) ConsoleWrite(static_cast<uint8_t>(*p));
}

uint8_t Machine::DosReadKeyWithEcho() {
  for (;;) {
    FeedTypedKeys();
    if (BiosKeyWaiting()) break;
    if (!host_ || !host_->WaitForKey(*this)) throw NoKeyAvailable{};
  }
  const uint8_t character = BiosTakeKey();
  ConsoleWrite(character);
  return character;
}

void Machine::DosExit(uint8_t code) {
  FlushAudio();
  throw ProgramExit{code};
}

void Machine::ConsoleWrite(uint8_t c) {
  if (host_) host_->OnConsole(c);
  BiosTeletype(c);
}

}  // namespace vk
