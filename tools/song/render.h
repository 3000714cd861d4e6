// A small offline player for listening to the plain module while composing:
// the replay's row and effect rules at finetune 0, the card's volume curve
// and pan positions, mixed to 44.1 kHz stereo. Not the program's replay.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace song {

struct RenderResult {
  std::vector<int16_t> stereo;      // interleaved left, right
  std::vector<double> row_seconds;  // start time of every row played
  std::vector<int> position_rows;   // row count at which each order position began
  int clipped = 0;                  // output samples that hit the 16-bit limit
};

// Plays `rows` rows of the module from its start.
RenderResult RenderModule(std::span<const uint8_t> module, int rows);
bool WriteWav(const char* path, const std::vector<int16_t>& stereo);

}  // namespace song
