// The morphing part's two noise tables, made by a fixed pseudo-random
// sequence and a fixed search so that making them again gives the same bytes.
//   NoiseHash:   a shuffle of the byte values in which 14 values stand twice
//                (242 distinct values), after its fixed opening.
//   NoiseValues: heights within 28..226 after its fixed opening, chosen by a
//                hill climb so that the texture is a bright mottle over the
//                palette's whole range and the light's spot fills up to
//                near-white without a texel passing 254.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "morph/env_texture.h"
#include "morph/morph_data.h"
#include "morph/shapes.h"

namespace noise_tables {

using Table = std::array<uint8_t, 256>;
using TexelMap = std::array<uint8_t, 65536>;

inline constexpr uint8_t kHashOpening[8] = {3, 54, 151, 103, 102, 145, 64, 227};
inline constexpr uint8_t kValuesOpening[8] = {30, 204, 53, 74, 206, 105, 48, 63};
inline constexpr int kHashDistinct = 242;
inline constexpr int kValueLow = 28;
inline constexpr int kValueHigh = 226;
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

// What the show's AddHighlight adds to each texel: run on a cleared
// EnvTexture, which is left as it was found.
inline TexelMap HighlightMap() {
  const show::WorkBuffer saved = show::EnvTexture;
  show::EnvTexture.fill(0);
  show::BuildSqrtTable();
  show::AddHighlight();
  TexelMap added{};
  std::copy_n(show::EnvTexture.begin(), added.size(), added.begin());
  show::EnvTexture = saved;
  return added;
}

// The aims of the search, in colour indices of the tunnel palette.
//
// Outside the spot the texels should spread over the whole ramp with most
// of them in its bright half: their distribution is pulled toward these
// quantiles (the palette turns pale only in its last 30 entries, so the
// median sits at 190) and capped at kPlainCap, so that the spot stays the
// brightest patch. Under the spot the noise should lie flat at kSpotBase,
// so that the spot keeps the highlight's own round falloff and its centre,
// where 72 is added, reaches 253; no texel may pass kTexelMax, since entry
// 255 shows as dark blue.
struct Quantile {
  int permille;
  int index;
};
inline constexpr Quantile kPlainQuantiles[] = {{0, 28},    {50, 64},   {150, 112}, {350, 165},
                                               {500, 190}, {750, 216}, {950, 233}, {1000, 238}};
inline constexpr int kPlainCap = 238;
inline constexpr int kSpotBase = 195;
inline constexpr int kSpotTop = 253;
inline constexpr int kTexelMax = 254;
inline constexpr int kDiscRadius = 128;  // the normals reach the texture within this of its middle
inline constexpr int kClimbSteps = 24000;

// The hill climb over the free bytes. The texture is kept texel by texel,
// and a byte changes only the texels whose cubics read the lattice points it
// feeds, so each step recomputes a few 64 x 64 blocks. The hash's first 20
// entries (the lattice rows' starts) stay as made; beyond them the climb may
// swap two entries, which keeps the hash's values and their count.
class Climb {
 public:
  Climb(const Table& hash, const Table& values, const TexelMap& added)
      : hash_(hash), values_(values), added_(added) {
    for (int j = 0; j < kLattice; ++j)
      for (int i = 0; i < kLattice; ++i)
        position_slots_[(hash_[j] + i) & 255].push_back(j * kLattice + i);
    for (int p = 0; p < 256; ++p)
      if (!position_slots_[p].empty()) used_positions_.push_back(p);
    int plain = 0;
    for (int t = 0; t < 65536; ++t) {
      const int du = (t & 255) - 128, dv = (t >> 8) - 128;
      const bool disc = du * du + dv * dv < kDiscRadius * kDiscRadius;
      kind_[t] = !disc ? kOutside : added_[t] == 0 ? kPlain : kSpot;
      plain += kind_[t] == kPlain;
    }
    // The target's cumulative counts, linear between the quantiles.
    for (int index = 0; index < 256; ++index) {
      int permille = 1000;
      for (size_t q = 1; q < std::size(kPlainQuantiles); ++q) {
        const Quantile a = kPlainQuantiles[q - 1], b = kPlainQuantiles[q];
        if (index < b.index) {
          permille = index < a.index ? a.permille
                                     : a.permille + (b.permille - a.permille) * (index - a.index) /
                                                        (b.index - a.index);
          break;
        }
      }
      target_below_[index] = static_cast<int64_t>(plain) * permille / 1000;
    }
    for (int j = 0; j < kLattice; ++j) UpdateRows(j, 0, kCells - 1);
    UpdateTexels(0, kCells - 1, 0, kCells - 1);
  }

  bool Feasible() const { return broken_rows_ == 0 && broken_texels_ == 0; }

  int64_t Cost() const {
    int64_t distance = 0, below = 0;
    for (int index = 0; index < 256; ++index) {
      below += histogram_[index];
      distance += std::abs(below - target_below_[index]);
    }
    return distance + kSpotWeight * spot_error_ + kExcessWeight * excess_;
  }

  void SetValue(int k, uint8_t value) {
    values_[k] = value;
    for (int p : used_positions_)
      if (hash_[p] == k) Refresh(p);
  }

  // Swaps two hash entries beyond the row starts.
  void Swap(int p, int q) {
    std::swap(hash_[p], hash_[q]);
    Refresh(p);
    Refresh(q);
  }

  const std::vector<int>& used_positions() const { return used_positions_; }
  const Table& hash() const { return hash_; }
  const Table& values() const { return values_; }

 private:
  static constexpr int kLattice = 20;  // lattice points 0..19 in each direction
  static constexpr int kCells = 17;    // cubic starts 0..16
  static constexpr int64_t kSpotWeight = 8;
  static constexpr int64_t kExcessWeight = 16;
  enum Kind : uint8_t { kOutside, kPlain, kSpot };

  int Lattice(int i, int j) const { return values_[hash_[(hash_[j] + i) & 255]]; }

  // Every lattice point that reads hash position p.
  void Refresh(int p) {
    for (int slot : position_slots_[p]) {
      const int i = slot % kLattice, j = slot / kLattice;
      const int c0 = std::max(0, i - 3), c1 = std::min(kCells - 1, i);
      UpdateRows(j, c0, c1);
      UpdateTexels(c0, c1, std::max(0, j - 3), std::min(kCells - 1, j));
    }
  }

  // The row cubics of lattice row j for cell starts c0..c1, at every fraction.
  void UpdateRows(int j, int c0, int c1) {
    for (int c = c0; c <= c1; ++c)
      for (int f = 0; f < 16; ++f) {
        int32_t& row = rows_[j][c][f];
        broken_rows_ -= row < 0 || row > 255;
        row = show::CatmullRomSum(static_cast<uint8_t>(Lattice(c, j)),
                                  static_cast<uint8_t>(Lattice(c + 1, j)),
                                  static_cast<uint8_t>(Lattice(c + 2, j)),
                                  static_cast<uint8_t>(Lattice(c + 3, j)), f * 16);
        broken_rows_ += row < 0 || row > 255;
      }
  }

  // The texels whose cubics start in cells cx0..cx1 across and cy0..cy1 down.
  void UpdateTexels(int cx0, int cx1, int cy0, int cy1) {
    // x = 256 - u runs from 1 to 256: cell c covers x = 16c .. 16c + 15.
    const int x0 = std::max(1, cx0 * 16), x1 = std::min(256, cx1 * 16 + 15);
    const int y0 = std::max(1, cy0 * 16), y1 = std::min(256, cy1 * 16 + 15);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const int t = (256 - y) * 256 + (256 - x);
        if (counted_[t]) Count(t, -1);
        const int cx = x >> 4, f = x & 15, cy = y >> 4;
        sums_[t] = show::CatmullRomSum(static_cast<uint8_t>(rows_[cy][cx][f]),
                                       static_cast<uint8_t>(rows_[cy + 1][cx][f]),
                                       static_cast<uint8_t>(rows_[cy + 2][cx][f]),
                                       static_cast<uint8_t>(rows_[cy + 3][cx][f]), (y & 15) * 16);
        Count(t, +1);
      }
  }

  void Count(int t, int sign) {
    counted_[t] = sign > 0;
    const int32_t sum = sums_[t];
    const int32_t texel = sum + added_[t];
    if (sum < 0 || sum > 255 || texel > kTexelMax) {
      broken_texels_ += sign;
      return;
    }
    switch (kind_[t]) {
      case kPlain:
        histogram_[texel] += sign;
        excess_ += sign * std::max(0, texel - kPlainCap);
        break;
      case kSpot:
        spot_error_ += sign * std::abs(sum - std::min(kSpotBase, kSpotTop - added_[t]));
        break;
      default:
        break;
    }
  }

  Table hash_, values_;
  const TexelMap& added_;
  std::array<std::vector<int>, 256> position_slots_;
  std::vector<int> used_positions_;
  std::array<Kind, 65536> kind_{};
  std::array<int64_t, 256> target_below_{};
  int32_t rows_[kLattice][kCells][16]{};
  std::array<int32_t, 65536> sums_{};
  std::array<bool, 65536> counted_{};
  std::array<int64_t, 256> histogram_{};
  int64_t spot_error_ = 0, excess_ = 0;
  int broken_rows_ = 0, broken_texels_ = 0;
};

struct NoiseTables {
  Table hash;
  Table values;
};

// A bright pseudo-random start (the square root of a uniform draw leans
// toward the top of the range) over the shuffled hash, then the climb: each
// step either draws a height some lattice point reads and a new value for it,
// near the old one or anywhere in range, or swaps two hash entries, and
// keeps the change when the texture stays whole and comes no farther from
// its aims.
inline NoiseTables MakeNoiseTables(const TexelMap& added, uint32_t seed = kSeed) {
  Sequence rng{seed ^ 0xA5A5A5A5u};
  Table start{};
  int at = 0;
  for (uint8_t value : kValuesOpening) start[at++] = value;
  constexpr int kSpan = kValueHigh - kValueLow;
  while (at < 256) {
    const int draw = rng.Below(kSpan * kSpan + 1);
    int root = 0;
    while ((root + 1) * (root + 1) <= draw) ++root;
    start[at++] = static_cast<uint8_t>(kValueLow + root);
  }
  const auto owner = std::make_unique<Climb>(MakeNoiseHash(seed), start, added);
  Climb& climb = *owner;
  // The start must already be whole; damp it toward the middle until it is.
  for (int k = 8; !climb.Feasible(); k = k == 255 ? 8 : k + 1)
    climb.SetValue(k, static_cast<uint8_t>((climb.values()[k] + 127) / 2));
  const std::vector<int>& used = climb.used_positions();
  constexpr int kRowStarts = 20;
  int64_t cost = climb.Cost();
  for (int step = 0; step < kClimbSteps; ++step) {
    const auto keep = [&] {
      const int64_t next = climb.Feasible() ? climb.Cost() : INT64_MAX;
      if (next > cost) return false;
      cost = next;
      return true;
    };
    if (rng.Below(2)) {
      const int p = used[static_cast<size_t>(rng.Below(static_cast<int>(used.size())))];
      const int q = kRowStarts + rng.Below(256 - kRowStarts);
      if (p < kRowStarts || p == q || climb.hash()[p] == climb.hash()[q]) continue;
      climb.Swap(p, q);
      if (!keep()) climb.Swap(p, q);
      continue;
    }
    const int k = climb.hash()[used[static_cast<size_t>(rng.Below(static_cast<int>(used.size())))]];
    if (k < 8) continue;  // the opening's heights are fixed
    const uint8_t old = climb.values()[k];
    int value = rng.Below(2) ? kValueLow + rng.Below(kSpan + 1) : old + rng.Below(9) - 4;
    value = std::clamp(value, kValueLow, kValueHigh);
    if (value == old) continue;
    climb.SetValue(k, static_cast<uint8_t>(value));
    if (!keep()) climb.SetValue(k, old);
  }
  return {climb.hash(), climb.values()};
}

}  // namespace noise_tables
