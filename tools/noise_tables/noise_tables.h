// The morphing part's two noise tables, made by a fixed pseudo-random
// sequence so that making them again gives the same bytes.
//   NoiseHash:   a shuffle of the byte values in which 14 values stand twice
//                (242 distinct values), after its fixed opening.
//   NoiseValues: heights within 28..226 after its fixed opening, so that the
//                texture's cubic never leaves 0..255.
#pragma once

#include <array>
#include <cstdint>

namespace noise_tables {

using Table = std::array<uint8_t, 256>;

inline constexpr uint8_t kHashOpening[8] = {3, 54, 151, 103, 102, 145, 64, 227};
inline constexpr uint8_t kValuesOpening[8] = {30, 204, 53, 74, 206, 105, 48, 63};
inline constexpr int kHashDistinct = 242;
inline constexpr int kValueLow = 28;
inline constexpr int kValueHigh = 226;
// The first seed from 0x5EED0B1D on for which every cubic of the texture
// stays inside 0..255 and the highlight never carries a texel past 255
// (tests/morph checks both on the committed tables).
inline constexpr uint32_t kSeed = 0x5EED0B24u;

// xorshift32.
struct Sequence {
  uint32_t state;
  constexpr uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  constexpr int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

constexpr Table MakeNoiseHash(uint32_t seed = kSeed) {
  Sequence rng{seed};
  Table table{};
  bool used[256] = {};
  int at = 0;
  for (uint8_t value : kHashOpening) {
    table[at++] = value;
    used[value] = true;
  }
  // The values the opening lacks, shuffled; as many as the distinct count
  // allows, then repeats of entries already placed.
  uint8_t rest[256] = {};
  int rest_count = 0;
  for (int value = 0; value < 256; ++value)
    if (!used[value]) rest[rest_count++] = static_cast<uint8_t>(value);
  for (int i = rest_count - 1; i > 0; --i) {
    const int j = rng.Below(i + 1);
    const uint8_t t = rest[i];
    rest[i] = rest[j];
    rest[j] = t;
  }
  const int fresh = kHashDistinct - 8;
  for (int i = 0; i < fresh; ++i) table[at++] = rest[i];
  while (at < 256) {
    table[at] = table[rng.Below(at)];
    ++at;
  }
  // Mix the repeats in among the rest, keeping the opening in place.
  for (int i = 255; i > 8; --i) {
    const int j = 8 + rng.Below(i - 8 + 1);
    const uint8_t t = table[i];
    table[i] = table[j];
    table[j] = t;
  }
  return table;
}

constexpr Table MakeNoiseValues(uint32_t seed = kSeed) {
  Sequence rng{seed ^ 0xA5A5A5A5u};
  Table table{};
  int at = 0;
  for (uint8_t value : kValuesOpening) table[at++] = value;
  while (at < 256)
    table[at++] = static_cast<uint8_t>(kValueLow + rng.Below(kValueHigh - kValueLow + 1));
  return table;
}

}  // namespace noise_tables
