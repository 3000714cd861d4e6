// What the program tells its hosts beside its entry (program_entry.h): the
// running order's lengths and the room its memory block has for a user's
// module. Hosts see the show through these two headers and nothing else.
#pragma once

#include <cstdint>
#include <span>

#include "music/module_data.h"

namespace show {

// Running-order entries 1 to kRunningEntries are the show's parts.
inline constexpr int kRunningEntries = 7;
// The pattern rows (PartClock) entry `entry` lasts; 0 outside 1..kRunningEntries.
int EntryRows(int entry);

// The song the program carries, as a module (its samples packed): what a
// host describes when it is asked about the song with no module given.
inline std::span<const uint8_t> CarriedSong() {
  return CarriedModule();
}

// Room for a module's header and patterns in the program's memory block as
// it is; a module that needs more grows the block (ProgramParagraphsFor).
inline constexpr uint32_t kModuleRoom = kModuleSpace;

}  // namespace show
