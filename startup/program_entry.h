// Program entry, the sound-card dialogue and the shutdown.
//
// A host starts the program by calling ProgramEntry on a bound machine
// (vk::BindMachine), with what the program is given as its argument, as DOS
// hands a program its command line. The host writes nothing else of the
// show's; the call ends when the program ends, by throwing vk::ProgramExit.
#pragma once

#include <cstdint>
#include <span>

namespace show {

// What the program is given when it starts. The defaults are the show as it
// is carried.
struct ProgramInputs {
  // The packed module to play instead of the carried song; empty: the
  // carried song. Its bytes must stay until ProgramEntry has ended.
  std::span<const uint8_t> module;
};

// Where the program starts under DOS; ends the process through Shutdown.
[[noreturn]] void ProgramEntry(const ProgramInputs& inputs);
// Looks for ULTRASND in the environment; sets GusBase when found.
bool FindGusPort();
// The dialogue: ends with GusBase chosen and GusInit done, or mute set.
void AskSoundCard(bool found);
[[noreturn]] void Shutdown();

// The memory the show claims: code, data, song, work buffers and stack.
inline constexpr uint16_t kProgramParagraphs = 0x8800;

extern char FoundMessage[];  // its port digit is filled in by FindGusPort
extern const char ClosingText[];

}  // namespace show
