// The one line primitive: a one-pixel line with a per-pixel clip.
#pragma once

#include <cstdint>

namespace show {

// The arguments, set by the caller before every call. DrawLine keeps
// LineColour but may change the four coordinates (it orders the end points
// and walks the start point), so a caller chaining lines keeps its own copy.
struct LineState {
  int16_t LineX0 = 0;
  int16_t LineY0 = 0;
  int16_t LineX1 = 0;
  int16_t LineY1 = 0;
  uint8_t LineColour = 0;
};
extern LineState line;

// Draws from (LineX0, LineY0) to (LineX1, LineY1) in LineColour into the
// 64 000-byte frame of FrameBuffer (gfx/screen.h), the buffer the caller
// designates. Each pixel is written only if it lies on the 320 x 200 frame;
// the end points are not clipped, so a line is walked over its full length.
void DrawLine();

}  // namespace show
