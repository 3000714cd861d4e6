// Where a song ends: the first time the replay comes round to a row it has
// already played (the order list starting again, or a jump back), as a
// module player hears a song's end. The replay marks every row it reads; a
// pattern loop's jump back (E6y) is part of the song, so the rows it repeats
// are unmarked. The show never asks: its running order ends it.
#pragma once

#include <bitset>
#include <cstdint>

#include "music/replay.h"

namespace show {

struct SongEndState {
  uint16_t SongPasses = 0;  // times the song has come round
  // One bit for each row of each order entry: read in this pass.
  std::bitset<kOrderEntries * kRowsPerPattern> RowsRead;
};
extern SongEndState songEnd;

// From ProcessRow, for every row it reads (not for a pattern delay's repeats).
void MarkRowRead(uint16_t order, uint16_t row);
// From ProcessRow, when a pattern loop jumps back from `last_row` to `first_row`.
void UnmarkLoopRows(uint16_t order, uint16_t first_row, uint16_t last_row);

}  // namespace show
