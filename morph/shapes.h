// The shared vertex grid and triangle list, and the three shapes' vertices.
#pragma once

#include <cstdint>

#include "morph/morph_data.h"

namespace show {

// SqrtTable[n] = 2 * isqrt(n * 2^22) for n = 0..255, found by counting odd
// numbers; entry 256 is 65 535.
void BuildSqrtTable();
// About 255 * sqrt(x): linear between table points, weights summing to 255.
uint32_t SqrtFine(uint16_t x);

void BuildFaceList();

// Distance from the origin of grid point (ring number r, column number j).
int32_t ShapeRadius(int kind, int r, int j);
// Records 0..383 of `block`: the vertices of shape kind 1, 2 or 3.
void BuildShape(int kind, ShapeBlock& block);

}  // namespace show
