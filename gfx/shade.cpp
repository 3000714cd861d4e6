#include "gfx/shade.h"

#include "gfx/screen.h"
#include "platform/pc.h"

namespace show {

uint8_t ShadeTable[kShadeLevels * 256];

uint8_t NearestColour(uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t target[3] = {r, g, b};
  uint16_t best = 65535;
  uint8_t result = 0;
  for (int i = 0; i < 256; ++i) {
    uint16_t distance = 0;
    for (int k = 0; k < 3; ++k) {
      // The byte difference read as signed: only components above 63 wrap.
      const int8_t d = static_cast<int8_t>(TunnelPalette[i * 3 + k] - target[k]);
      distance = static_cast<uint16_t>(distance + d * d);
    }
    if (distance <= best) {  // less-or-equal: the highest of equal entries wins
      best = distance;
      result = static_cast<uint8_t>(i);
    }
  }
  return result;
}

void BuildShadeTable() {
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
      ShadeTable[level * 256 + c] = NearestColour(lit[0], lit[1], lit[2]);
    }
  }
  pc::PublishTable("ShadeTable", ShadeTable,
                   "TunnelPalette index of colour c lit by L/64 toward white, at L*256+c");
}

}  // namespace show
