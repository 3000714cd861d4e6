// The VGA's text-mode character generator: 256 glyphs of 8 x 16 dots, each
// byte one scan line, its top bit the leftmost dot. Hosts draw a text-mode
// picture (Picture, platform/host.h) with it, as the card's ROM font would.
#pragma once

#include <cstdint>

namespace vk {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

extern const uint8_t kVgaFont[256][kGlyphHeight];

}  // namespace vk
