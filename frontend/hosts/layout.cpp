/*
 * Works out in whole numbers the picture's place in the output, the window's first size and the
 * size of the sharp filter's intermediate picture.
 */
#include "frontend/hosts/layout.h"

#include <algorithm>

#include "platform/host.h"

namespace vk {

Area FitArea(int output_width, int output_height, Aspect aspect) {
  const Shape s = ShapeFor(aspect);
  // At 4:3, 1920x1080 gives 1440x1080 at x 240; 1000x1000 gives 1000x750 at y 125.
  Area a;
  // As wide as the height allows, or the whole width if that is narrower.
  a.width =
      static_cast<int>(std::min<int64_t>(output_width, int64_t{output_height} * s.across / s.down));
  a.height = static_cast<int>(int64_t{a.width} * s.down / s.across);
  // Keeps an output of zero size from giving an empty area.
  a.width = std::max(a.width, 1);
  a.height = std::max(a.height, 1);
  a.x = (output_width - a.width) / 2;
  a.y = (output_height - a.height) / 2;
  return a;
}

void WindowSize(int scale, Aspect aspect, int& width, int& height) {
  const Shape s = ShapeFor(aspect);
  width = kScreenWidth * scale;
  height = width * s.down / s.across;
}

// The axes are enlarged independently: 320x200 in a 1440x1080 area becomes 1280x1000, 4 times
// across and 5 down.
void SharpSize(int source_width, int source_height, const Area& area, int& width, int& height) {
  width = source_width * std::max(1, area.width / source_width);
  height = source_height * std::max(1, area.height / source_height);
}

}  // namespace vk
