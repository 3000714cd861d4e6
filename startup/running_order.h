// The show's schedule: the running order. Only the start-up knows it; before
// each part RunOrder sets what the part reads, PartEnd (music/clocks.h) and
// CurrentScript (gfx/text.h), and a frame routine ends when PartOver().
#pragma once

#include <cstdint>

#include "gfx/screen.h"

namespace show {

struct TextScript;  // the text overlay's script

using Routine = void (*)();

// One part of the show. Empty fields stand for "none".
struct PartEntry {
  int16_t EndRow;  // PartClock value at which the part ends; negative ends the table
  Routine PartInit;
  const TextScript* PartScript;
  const Palette* PartPalette;
  Routine PartFrame;
};

extern const PartEntry RunningOrder[8];  // seven parts and the terminator

// The running order's state in a run; a run starts from `runningOrder = {}`.
struct RunningOrderState {
  uint16_t RunningEntry = 0;  // 1..7 while a frame routine runs, else 0
};
extern RunningOrderState runningOrder;

// Walks RunningOrder once, from entry `from_entry` (1: the whole order, as
// the program does; a later one for a run saved as that entry began);
// returns at its terminator.
void RunShow(uint16_t from_entry = 1);
// Runs an order of the caller's (the same rules; for tests), its first entry
// numbered `first_index`.
void RunOrder(const PartEntry* order, uint16_t first_index = 1);

}  // namespace show
