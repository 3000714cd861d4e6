#include "gfx/shade.h"

#include "gfx/avx2_clone.h"
#include "gfx/screen.h"
#include "platform/pc.h"
#include "platform/pc_study.h"

namespace show {

ShadeState shade;

namespace {

// TunnelPalette by component, so that the distances to all 256 entries are
// one vector loop.
struct PaletteColumns {
  uint8_t c[3][256];
};

PaletteColumns ColumnsOf(const Palette& palette) {
  PaletteColumns p;
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k) p.c[k][i] = palette[i * 3 + k];
  return p;
}

uint8_t Nearest(const PaletteColumns& p, const uint8_t target[3]) {
  uint16_t distance[256];
  for (int i = 0; i < 256; ++i) {
    uint16_t sum = 0;
    for (int k = 0; k < 3; ++k) {
      // The byte difference read as signed: only components above 63 wrap.
      const int8_t d = static_cast<int8_t>(p.c[k][i] - target[k]);
      sum = static_cast<uint16_t>(sum + d * d);
    }
    distance[i] = sum;
  }
  uint16_t best = 65535;
  for (int i = 0; i < 256; ++i) best = distance[i] < best ? distance[i] : best;
  // Among equals the highest index wins (a scan keeping each entry at most
  // as far as the best so far ends on it).
  int result = 255;
  while (distance[result] != best) --result;
  return static_cast<uint8_t>(result);
}

}  // namespace

uint8_t NearestColour(uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t target[3] = {r, g, b};
  return Nearest(ColumnsOf(TunnelPalette), target);
}

// Built for AVX2 as well: the distance loop then takes 16 entries a vector.
VK_AVX2_CLONE void BuildShadeTable() {
  const PaletteColumns columns = ColumnsOf(TunnelPalette);
  for (int level = 0; level < kShadeLevels; ++level) {
    for (int c = 0; c < 256; ++c) {
      uint8_t lit[3];
      for (int k = 0; k < 3; ++k) {
        // 8-bit arithmetic: a stored 64 gives 63 - 64 = 255 here, on purpose.
        const uint8_t p = TunnelPalette[c * 3 + k];
        const uint8_t headroom = static_cast<uint8_t>(63 - p);
        const uint16_t product = static_cast<uint16_t>(headroom * level);
        lit[k] = static_cast<uint8_t>(p + static_cast<uint8_t>(product >> 6));
      }
      shade.ShadeTable[level * 256 + c] = Nearest(columns, lit);
    }
  }
  pc::PublishTable("ShadeTable", shade.ShadeTable,
                   "TunnelPalette index of colour c lit by L/64 toward white, at L*256+c");
}

}  // namespace show
