// The text form of the song: header lines, instruments described by their
// synthesis parameters, and patterns written row by row.
//
//   title vornalisk
//   restart 127
//   order 1 2 0 4 ...
//   sample 3 "kick" words=2200 volume=64 wave=sine freq=52 ...
//     (indented lines continue the sample's parameters)
//   pattern 1
//   00 C-2 01 F03 | --- .. ... | ...     row number, then one cell per channel
//
// A cell is note (C-1 .. B-3, or ---), sample number in decimal (or ..) and
// effect in hex (or ...). Rows left out are empty; '#' after a space or at
// the start of a line begins a comment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/modpack/module_file.h"
#include "tools/song/synth.h"

namespace song {

inline constexpr int kChannels = 8;
inline constexpr int kRows = 64;

struct Cell {
  uint16_t period = 0;
  uint8_t sample = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct Instrument {
  modpack::SampleHeader header;
  Params params;
};

struct SongSource {
  std::string title;
  uint8_t restart = 0;
  std::vector<uint8_t> order;
  std::array<Instrument, 31> instruments;
  std::vector<std::array<std::array<Cell, kChannels>, kRows>> patterns;
};

// Finetune-0 periods of the 36 notes C-1 .. B-3.
extern const uint16_t kNotePeriods[36];

// False with a message naming the line on any error.
bool ParseSong(const std::string& text, SongSource& song, std::string& error);
// The plain module: header, patterns and the synthesised 8-bit bodies.
bool BuildModule(const SongSource& song, std::vector<uint8_t>& module, std::string& error);

}  // namespace song
