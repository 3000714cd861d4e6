// A user's module on the card as the Amiga plays it (ProTracker rules only):
// its pitch from the Amiga's clock, its linear volume, its stereo. The card
// keeps its own rules; these are the values the replay gives it.
#pragma once

#include <array>
#include <cstdint>

#include "music/gus.h"
#include "music/replay.h"

namespace show {

// PAL Amiga: a period p plays p's samples at 3 546 895 / p a second.
inline constexpr uint32_t kAmigaClockHz = 3'546'895;
// The card's output rate with the show's 14 voices: 617 400 / 14.
inline constexpr uint32_t kCardRateHz = 617'400 / kGusActiveVoices;
static_assert(kCardRateHz * kGusActiveVoices == 617'400);

// The voice's step for a period, in the frequency control's own unit (bits
// 15..1: 1/512 of a sample an output sample), with 16 more bits below it.
uint32_t AmigaStep(uint16_t period);
// The frequency control nearest that step (what the music trace shows).
uint16_t AmigaFrequency(uint16_t period);
// The frequency control to write now for `ch`'s step. One value between two
// of the register's steps cannot be written, so the two around it take
// turns, each write carrying on the remainder of the last, and the pitch
// heard over a few milliseconds is the period's to a small part of a cent
// (a step of the register is 5 to 18 cents where notes lie).
uint16_t NextFrequency(ChannelState& ch);

// The card volume of each Amiga volume 0..64: linear in 64 steps, 64 at the
// show's loudest (its volume 63), 0 silent. Built from the card's volume law
// (platform/gus/volume.h: gain = (256 + m) * 2^e / 2^24 for the 12-bit e.m).
inline constexpr uint16_t kAmigaTopVolume = 0xDF80;
inline constexpr std::array<uint16_t, 65> kAmigaVolumeTable = [] {
  std::array<uint16_t, 65> table{};
  const int64_t top = int64_t{256 + ((kAmigaTopVolume >> 4) & 0xFF)}
                      << ((kAmigaTopVolume >> 12) & 15);
  for (int v = 1; v <= 64; ++v) {
    const int64_t gain = (top * v + 32) / 64;  // in the law's 2^-24 units
    int e = 15;
    while (e > 0 && (int64_t{256} << e) > gain) --e;
    int m = static_cast<int>((gain + (int64_t{1} << e) / 2) >> e) - 256;
    if (m > 255) m = 255;
    if (m < 0) m = 0;
    table[v] = static_cast<uint16_t>((e << 12) | (m << 4));
  }
  return table;
}();

// The Amiga's channel sides, left, right, right, left, and again for
// channels 4 to 7, at `percent` of hard panning (0: all in the middle),
// as the card's pan position 0..15 nearest it.
uint8_t AmigaPan(int channel, int percent);

}  // namespace show
