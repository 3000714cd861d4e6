// Where and how large the picture is drawn: pure arithmetic, no window needed.
#pragma once

#include "frontend/cli/options.h"

namespace vk {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  friend constexpr bool operator==(Area, Area) = default;
};

// The shape the picture is shown at, as width : height (4:3, or the pixels' own 8:5).
struct Shape {
  int across = 4, down = 3;
};
constexpr Shape ShapeFor(Aspect aspect) {
  return aspect == Aspect::k4x3 ? Shape{4, 3} : Shape{8, 5};
}

// The largest area of the picture's shape that the output holds, centred
// (black bars fill the rest).
Area FitArea(int output_width, int output_height, Aspect aspect);

// The window's first size: `scale` times 320 across, and the shape's height.
void WindowSize(int scale, Aspect aspect, int& width, int& height);

// Sharp scaling's intermediate picture: the source enlarged on each axis by
// the largest whole number that still fits the area (at least 1), by nearest
// neighbour; the smooth step then takes it to the area's size.
void SharpSize(int source_width, int source_height, const Area& area, int& width, int& height);

}  // namespace vk
