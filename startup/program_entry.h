// Program entry, the sound-card dialogue and the shutdown.
#pragma once

#include <cstdint>

namespace show {

// Where the program starts under DOS; ends the process through Shutdown.
[[noreturn]] void ProgramEntry();
// Looks for ULTRASND in the environment; sets GusBase when found.
bool FindGusPort();
// The dialogue: ends with GusBase chosen and GusInit done, or mute set.
void AskSoundCard(bool found);
[[noreturn]] void Shutdown();

// The memory the show claims: code, data, song, work buffers and stack.
inline constexpr uint16_t kProgramParagraphs = 0x8800;
// With a user's module the block grows by what the module's header and
// patterns need beyond the room the carried song leaves in it. Its sample
// bodies need none: they go to the card as they are read.
uint32_t ProgramParagraphsFor(uint32_t resident_module_bytes);

extern char FoundMessage[];  // its port digit is filled in by FindGusPort
extern const char ClosingText[];

}  // namespace show
