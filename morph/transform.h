// The first stages of DrawObject: blend two shapes by the clock, turn the
// blend and project its vertices.
#pragma once

#include <cstdint>

#include "morph/morph_data.h"

namespace show {

// MorphBuffer from the two shapes of the current leg of Phase.
void MorphShapes();
// Matrix from Phase, entry by entry.
void BuildRotation();
// All 768 records of MorphBuffer through Matrix into ViewBuffer.
void RotateRecords();
// The first VertexCount records of ViewBuffer become (X, Y, D).
void ProjectVertices();

// A texture coordinate from a rotated normal component: 128 + (n >> 6).
inline int16_t TextureCoordinate(int16_t normal) {
  return static_cast<int16_t>(128 + (normal >> 6));
}

}  // namespace show
