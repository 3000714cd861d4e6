#include "morph/env_texture.h"

#include "morph/morph_data.h"
#include "morph/shapes.h"

namespace show {

namespace {

constexpr int kCellShift = 4;  // lattice cells of 16 x 16 texels
constexpr int kCellMask = 15;

}  // namespace

uint8_t LatticeValue(int i, int j) {
  const uint8_t* hash = MorphData.NoiseHash;
  return MorphData.NoiseValues[hash[(hash[j & 255] + i) & 255]];
}

int32_t CatmullRomSum(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3, int32_t t) {
  const int32_t a = p1 + (p1 >> 1) - (p0 >> 1) - p2 - (p2 >> 1) + (p3 >> 1);
  const int32_t b = p0 - 2 * p1 - (p1 >> 1) + 2 * p2 - (p3 >> 1);
  const int32_t c = (p2 >> 1) - (p0 >> 1);
  return ((((((a * t) >> 8) + b) * t >> 8) + c) * t >> 8) + p1;
}

void BuildTexture() {
  uint8_t* texel = EnvTexture.data();
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      // 256 down to 1: the lattice lies mirrored against the texture's axes.
      const int x = 256 - u, y = 256 - v;
      const int cx = x >> kCellShift, fx = (x & kCellMask) * 16;
      const int cy = y >> kCellShift, fy = (y & kCellMask) * 16;
      uint8_t rows[4];
      for (int r = 0; r < 4; ++r) {
        const int j = cy + r;
        rows[r] = CatmullRom(LatticeValue(cx, j), LatticeValue(cx + 1, j), LatticeValue(cx + 2, j),
                             LatticeValue(cx + 3, j), fx);
      }
      *texel++ = CatmullRom(rows[0], rows[1], rows[2], rows[3], fy);
    }
  }
}

void AddHighlight() {
  // Texel 0 is not visited; it lies outside the hemisphere anyway.
  for (uint32_t o = 65535; o >= 1; --o) {
    const int32_t dx = static_cast<int32_t>(o & 255) - 128;
    const int32_t dy = static_cast<int32_t>(o >> 8) - 128;
    const int16_t h2 = static_cast<int16_t>(16383 - (dx * dx + dy * dy));
    if (h2 < 0) continue;  // outside the hemisphere
    const int32_t h = static_cast<int32_t>(SqrtFine(static_cast<uint16_t>(4 * h2)));
    // The hemisphere's normal (dx, dy, h / 512) against the light's
    // direction (-15 360, -10 240, 64 000).
    int32_t d = 125 * h - 15360 * dx - 10240 * dy;
    if (d < 0) d = 0;
    const uint32_t level = static_cast<uint16_t>((uint64_t(uint32_t(d)) * uint32_t(d)) >> 32);
    if (level >= 15360) EnvTexture[o] = static_cast<uint8_t>(EnvTexture[o] + (level - 15360) / 20);
  }
}

}  // namespace show
