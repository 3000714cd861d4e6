// The 64-level shade table of TunnelPalette: any colour brightened toward
// white by L/64 with one table read.
#pragma once

#include <cstdint>

namespace show {

inline constexpr int kShadeLevels = 64;

struct ShadeState {
  // Reset in place (std::construct_at): assigning {} would build the 16 KB
  // value on the stack first.
  ShadeState& operator=(const ShadeState&) = delete;

  // Level in the high byte, colour in the low byte: entry L * 256 + c is the
  // TunnelPalette index nearest to colour c brightened by L/64 toward white.
  // Built from the palette's stored bytes, once a run, before the palette is
  // shown.
  uint8_t ShadeTable[kShadeLevels * 256]{};
};
extern ShadeState shade;

// The TunnelPalette index nearest to (r, g, b): the smallest sum of squared
// component differences, each difference read as a signed byte; among equals
// the highest index wins.
uint8_t NearestColour(uint8_t r, uint8_t g, uint8_t b);

void BuildShadeTable();

}  // namespace show
