// The tunnel's 64 x 64 stone texture, made from integers only so that every
// machine makes the same bytes: round blotches and a value-noise grain, both
// repeating every 64 texels, darkened along the seams of jittered stone
// cells, spread over colours
// 117..219 of the tunnel palette by rank, with the first texels of row 0 set
// to the values the show's look was tuned around.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace texture {

inline constexpr int kSize = 64;
inline constexpr int kLowColour = 117;
inline constexpr int kHighColour = 219;
inline constexpr std::array<uint8_t, 16> kRow0Start = {167, 167, 167, 179, 182, 204, 203, 201,
                                                       211, 218, 216, 216, 211, 179, 206, 206};

using Texture = std::array<uint8_t, kSize * kSize>;

namespace detail {

inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

inline int Wrap(int v) {
  return ((v % kSize) + kSize) % kSize;
}

// Smoothstep of t / cell in 1/4096.
inline int64_t Smooth(int t, int cell) {
  const int64_t s = (int64_t{t} * 4096) / cell;
  return (s * s * (3 * 4096 - 2 * s)) / (int64_t{4096} * 4096);
}

// One octave of value noise with lattice cells of `cell` texels, 0..65535,
// repeating every kSize texels.
inline int64_t ValueNoise(int x, int y, int cell, uint32_t seed) {
  const int cells = kSize / cell;
  const int i = x / cell, j = y / cell;
  auto lattice = [&](int a, int b) {
    return int64_t{Hash(static_cast<uint32_t>(a % cells), static_cast<uint32_t>(b % cells), seed) &
                   0xFFFF};
  };
  const int64_t sx = Smooth(x % cell, cell), sy = Smooth(y % cell, cell);
  const int64_t top = lattice(i, j) * (4096 - sx) + lattice(i + 1, j) * sx;
  const int64_t bottom = lattice(i, j + 1) * (4096 - sx) + lattice(i + 1, j + 1) * sx;
  return (top * (4096 - sy) + bottom * sy) / (int64_t{4096} * 4096);
}

inline int64_t IntegerSqrt(int64_t v) {
  int64_t r = 0;
  for (int64_t bit = int64_t{1} << 40; bit != 0; bit >>= 2) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
  }
  return r;
}

// Distance to the nearest seam between stone cells, in 1/16 texel: the gap
// between the nearest and second nearest of one jittered point per 8 x 8 cell.
inline int64_t SeamDistance(int x, int y) {
  constexpr int kCell = 8, kCells = kSize / kCell;
  int64_t first = INT64_MAX, second = INT64_MAX;
  for (int dj = -1; dj <= 1; ++dj) {
    for (int di = -1; di <= 1; ++di) {
      const int ci = x / kCell + di, cj = y / kCell + dj;
      const uint32_t h = Hash(static_cast<uint32_t>((ci + kCells) % kCells),
                              static_cast<uint32_t>((cj + kCells) % kCells), 77);
      const int64_t px = int64_t{ci * kCell * 16} + (h & 0x7F);  // jitter 0..127/16 texels
      const int64_t py = int64_t{cj * kCell * 16} + ((h >> 8) & 0x7F);
      const int64_t dx = x * 16 + 8 - px, dy = y * 16 + 8 - py;
      const int64_t d = dx * dx + dy * dy;
      if (d < first) {
        second = first;
        first = d;
      } else if (d < second) {
        second = d;
      }
    }
  }
  return IntegerSqrt(second) - IntegerSqrt(first);
}

// Round blotches of light and shade, repeating every kSize texels: the sum
// over `count` blotches with radii of 3 to 10 texels, each falling off as
// (1 - d^2 / r^2)^2, in 1/65536.
inline int64_t Blotches(int x, int y, int count, uint32_t seed) {
  int64_t v = 0;
  for (int k = 0; k < count; ++k) {
    const uint32_t h = Hash(static_cast<uint32_t>(k), 0, seed);
    const int cx = static_cast<int>(h & 63), cy = static_cast<int>((h >> 6) & 63);
    const int r = 3 + static_cast<int>((h >> 12) % 8);
    const int sign = (h >> 16) & 1 ? 1 : -1;
    const int amplitude = 40 + static_cast<int>((h >> 17) % 60);
    int dx = std::abs(x - cx), dy = std::abs(y - cy);
    dx = std::min(dx, kSize - dx);
    dy = std::min(dy, kSize - dy);
    const int d2 = dx * dx + dy * dy;
    if (d2 >= r * r) continue;
    const int64_t f = int64_t{r * r - d2} * 256 / (r * r);  // 0..256
    v += sign * amplitude * f * f;
  }
  return v;
}

}  // namespace detail

inline Texture MakeTunnelTexture() {
  using namespace detail;
  // The raw field: broad blotches, a finer grain, darker seams between stones.
  std::array<int64_t, kSize * kSize> field{};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int64_t v = Blotches(x, y, 140, 9) * 2;
      v += ValueNoise(x, y, 4, 2) * 80;
      v += ValueNoise(x, y, 2, 3) * 90;
      v += ValueNoise(x, y, 1, 4) * 70;
      const int64_t seam = std::min<int64_t>(SeamDistance(x, y), 20);  // within 1.25 texels
      v -= (20 - seam) * 65536 * 190 / 20;
      field[y * kSize + x] = v;
    }
  }

  // Spread the field evenly over the colour range by rank (ties by position).
  std::array<int, kSize * kSize> order{};
  for (int i = 0; i < kSize * kSize; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return field[a] < field[b]; });
  std::array<int, kSize * kSize> level{};
  constexpr int kRange = kHighColour - kLowColour + 1;
  for (int rank = 0; rank < kSize * kSize; ++rank)
    level[order[rank]] = kLowColour + rank * kRange / (kSize * kSize);

  // Pull the neighbourhood of the fixed texels toward them, so that they sit
  // in the pattern instead of on it: each fixed texel's difference spreads
  // with a weight falling from 8 at its place to 0 three texels away.
  std::array<int, kSize * kSize> pull{}, weight{};
  for (int k = 0; k < static_cast<int>(kRow0Start.size()); ++k) {
    const int difference = kRow0Start[k] - level[k];
    for (int dy = -3; dy <= 3; ++dy) {
      for (int dx = -3; dx <= 3; ++dx) {
        const int w = std::max(
            0, 8 - 2 * std::max(std::abs(dx), std::abs(dy)) - std::min(std::abs(dx), std::abs(dy)));
        if (w == 0) continue;
        const int at = Wrap(dy) * kSize + Wrap(k + dx);
        pull[at] += w * difference;
        weight[at] += w;
      }
    }
  }
  Texture out{};
  for (int i = 0; i < kSize * kSize; ++i) {
    int v = level[i];
    // At most full strength: where the spread weights add up to 8 or more the
    // texel takes their weighted mean difference whole.
    if (weight[i] != 0) v += pull[i] / std::max(weight[i], 8);
    out[i] = static_cast<uint8_t>(std::clamp(v, kLowColour, kHighColour));
  }
  std::copy(kRow0Start.begin(), kRow0Start.end(), out.begin());
  return out;
}

}  // namespace texture
