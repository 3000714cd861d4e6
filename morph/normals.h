// Vertex normals, averaged from the face normals around each vertex.
#pragma once

#include "morph/morph_data.h"

namespace show {

// Records 384..767 of `block` from its vertices and FaceList.
void BuildNormals(ShapeBlock& block);

}  // namespace show
