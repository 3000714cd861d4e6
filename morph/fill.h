// The last stages of DrawObject: the depth sort and the textured triangle
// filler, drawing the painter's way from far to near into the frame.
#pragma once

#include <cstdint>

namespace show {

// One triangle corner: screen position and texture coordinates.
struct Corner {
  int16_t X;
  int16_t Y;
  int16_t U;
  int16_t V;
};

// FaceOrder: faces 0..FaceCount-1 by ascending depth key, ties by face number.
void SortFaces();
// A face whose corners run counter-clockwise on the screen, textured from
// EnvTexture into the morphing part's frame; every other face is culled.
void DrawTriangle(const Corner (&corners)[3]);
// The faces of FaceOrder from the farthest to the nearest.
void DrawFaces();

// One whole object: blend, turn, project, sort and draw.
void DrawObject();

}  // namespace show
