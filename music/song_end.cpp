/*
 * Counts passes through the song with one bit per row read; meeting a bit already set starts a new
 * pass.
 */
#include "music/song_end.h"

#include <algorithm>

namespace show {

SongEndState songEnd;

namespace {

// The remainders keep the index inside the bitset; order 2, row 5 gives 2 * 64 + 5 = 133.
size_t Bit(uint16_t order, uint16_t row) {
  return size_t{order} % kOrderEntries * kRowsPerPattern + row % kRowsPerPattern;
}

}  // namespace

void MarkRowRead(uint16_t order, uint16_t row) {
  const size_t bit = Bit(order, row);
  if (songEnd.RowsRead[bit]) {
    // Come round: a new pass starts with this row.
    ++songEnd.SongPasses;
    songEnd.RowsRead.reset();
  }
  songEnd.RowsRead[bit] = true;
}

void UnmarkLoopRows(uint16_t order, uint16_t first_row, uint16_t last_row) {
  // Both ends are included; a first_row after last_row clears nothing.
  for (uint16_t r = first_row; r <= std::min<uint16_t>(last_row, kRowsPerPattern - 1); ++r)
    songEnd.RowsRead[Bit(order, r)] = false;
}

}  // namespace show
