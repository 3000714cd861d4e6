#include "gfx/line.h"

#include <algorithm>
#include <utility>

#include "gfx/screen.h"

namespace show {

LineState line;

namespace {

// Coordinates, differences and offsets are 16-bit values: they wrap as the
// registers of a 16-bit routine would.
struct LineWalk {
  uint16_t x, y, offset;
  uint16_t row_step, y_step;
  uint16_t count;
  int16_t error, keep_increment, step_increment;
};

inline void Plot(uint8_t* frame, const LineWalk& w) {
  // Unsigned tests: negative coordinates fail too. The offset test never
  // rejects a pixel the first two let through; it is what keeps the write
  // inside the frame whatever the coordinates.
  if (w.y < kFrameHeight && w.x < kFrameWidth && w.offset < kFrameBytes)
    frame[w.offset] = line.LineColour;
}

int FloorDiv(int a, int b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Steps from coordinate c, moving by s (+1 or -1), until it lies in
// [0, limit): 0 when it is there already or heading away.
int StepsToReach(int c, int s, int limit) {
  if (s > 0 && c < 0) return -c;
  if (s < 0 && c >= limit) return c - limit + 1;
  return 0;
}

// Moves the walk on to the first step at which both coordinates have
// reached the frame: every step before it plots nothing. With a = 2 minor,
// b = 2 major and e0 the first error term, the error after n steps is
// e0 + n a - k b, k being the minor steps taken, floor((e0 + (n - 1) a) / b) + 1.
// That holds while the error term cannot overflow (b fits in 16 bits), so
// longer lines are walked whole. Coordinates read as signed: a walk this
// short cannot wrap round to the frame.
void SkipToFrame(LineWalk& w, bool y_major, int major, int minor) {
  if (major == 0 || 2 * major > 32767) return;
  const int ys = w.y_step == 1 ? 1 : -1;
  const int x0 = static_cast<int16_t>(w.x), y0 = static_cast<int16_t>(w.y);
  int n = y_major ? StepsToReach(y0, ys, kFrameHeight) : StepsToReach(x0, 1, kFrameWidth);
  const int need = y_major ? StepsToReach(x0, 1, kFrameWidth) : StepsToReach(y0, ys, kFrameHeight);
  const int a = 2 * minor, b = 2 * major, e0 = a - major;
  if (need > 0) {
    if (a == 0) {
      n = w.count;  // the minor axis never moves
    } else {
      // The first n with k >= need: e0 + (n - 1) a >= (need - 1) b.
      n = std::max(n, 1 - FloorDiv(e0 - (need - 1) * b, a));
    }
  }
  if (n <= 0) return;
  if (n >= w.count) {
    w.count = 0;
    return;
  }
  const int k = FloorDiv(e0 + (n - 1) * a, b) + 1;
  w.error = static_cast<int16_t>(e0 + n * a - k * b);
  const int dx = y_major ? k : n, dy = (y_major ? n : k) * ys;
  w.x = static_cast<uint16_t>(w.x + dx);
  w.y = static_cast<uint16_t>(w.y + dy);
  w.offset = static_cast<uint16_t>(w.offset + dy * kFrameWidth + dx);
  w.count = static_cast<uint16_t>(w.count - n);
}

// How many steps from here stay on the frame (0 when this one is off it,
// or when the line is too long for the closed form): each coordinate's way
// to the edge it heads for, the minor one's through the same form.
uint16_t StepsInside(const LineWalk& w, bool y_major, int major, int minor) {
  if (major == 0 || 2 * major > 32767 || w.x >= kFrameWidth || w.y >= kFrameHeight) return 0;
  const bool up = w.y_step == 1;
  const int x_left = kFrameWidth - w.x, y_left = up ? kFrameHeight - w.y : w.y + 1;
  int run = std::min<int>(w.count, y_major ? y_left : x_left);
  const int minor_left = y_major ? x_left : y_left;  // minor steps until it is off
  const int a = 2 * minor, b = 2 * major;
  if (a > 0) run = std::min(run, 1 - FloorDiv(w.error - (minor_left - 1) * b, a));
  return static_cast<uint16_t>(std::max(run, 0));
}

// Walks `steps` steps of the line. Unchecked, every pixel is known to be on
// the frame; checked, each is tested, and the walk ends once it has left
// the frame for good. Both coordinates move by at most one a step, each
// always the same way, and a walk is at most 32 769 steps: a coordinate
// that steps off on the side it heads for would need over 65 000 more to
// come round again, so the step onto that edge ends any walk. A walk of
// `short_walk` (at most 16 385 steps, the lines the closed forms serve)
// cannot come round from anywhere past the edge either, read as signed: it
// would have to cross the whole other half of the 16-bit range, over 32 000
// steps. It ends at once when it starts out there, as a line that misses the
// frame does once it has been moved on to the frame's reach. A tie in the
// error term (0) steps the minor axis.
template <bool kChecked, bool kYMajor>
void Walk(uint8_t* frame, LineWalk& w, uint16_t steps, bool short_walk = false) {
  const bool up = w.y_step == 1;
  const uint16_t y_gone = up ? kFrameHeight : 0xFFFF;
  const auto gone = [&w, up, y_gone, short_walk] {
    if (!short_walk) return w.y == y_gone || w.x == kFrameWidth;
    const int16_t x = static_cast<int16_t>(w.x), y = static_cast<int16_t>(w.y);
    return x >= kFrameWidth || (up ? y >= kFrameHeight : y < 0);
  };
  for (uint16_t n = steps; n != 0; --n) {
    if constexpr (kChecked) {
      if (gone()) break;
      Plot(frame, w);
    } else {
      frame[w.offset] = line.LineColour;
    }
    if constexpr (kYMajor) {
      w.y = static_cast<uint16_t>(w.y + w.y_step);
      w.offset = static_cast<uint16_t>(w.offset + w.row_step);
    } else {
      ++w.x;
      ++w.offset;
    }
    if (w.error < 0) {
      w.error = static_cast<int16_t>(w.error + w.keep_increment);
    } else {
      w.error = static_cast<int16_t>(w.error + w.step_increment);
      if constexpr (kYMajor) {
        ++w.x;
        ++w.offset;
      } else {
        w.y = static_cast<uint16_t>(w.y + w.y_step);
        w.offset = static_cast<uint16_t>(w.offset + w.row_step);
      }
    }
  }
  w.count = static_cast<uint16_t>(w.count - std::min(steps, w.count));
}

}  // namespace

void DrawLine() {
  uint16_t dx = static_cast<uint16_t>(line.LineX1 - line.LineX0);
  if (static_cast<int16_t>(dx) < 0) {
    dx = static_cast<uint16_t>(-dx);
    std::swap(line.LineX0, line.LineX1);
    std::swap(line.LineY0, line.LineY1);
  }
  LineWalk w{};
  uint16_t dy = static_cast<uint16_t>(line.LineY1 - line.LineY0);
  w.row_step = kFrameWidth;
  w.y_step = 1;
  if (static_cast<int16_t>(dy) < 0) {
    dy = static_cast<uint16_t>(-dy);
    w.row_step = static_cast<uint16_t>(-kFrameWidth);
    w.y_step = static_cast<uint16_t>(-1);
  }
  const bool y_major = dy > dx;  // a tie (dy == dx) is x-major
  const uint16_t major = y_major ? dy : dx;
  const uint16_t minor = y_major ? dx : dy;
  w.keep_increment = static_cast<int16_t>(2 * minor);
  w.step_increment = static_cast<int16_t>(2 * minor - 2 * major);
  w.error = static_cast<int16_t>(2 * minor - major);
  w.x = static_cast<uint16_t>(line.LineX0);
  w.y = static_cast<uint16_t>(line.LineY0);
  w.offset = static_cast<uint16_t>(line.LineY0 * kFrameWidth + line.LineX0);
  w.count = static_cast<uint16_t>(major + 1);
  SkipToFrame(w, y_major, major, minor);

  uint8_t* const frame = screen.FrameBuffer->data();
  const uint16_t inside = StepsInside(w, y_major, major, minor);
  const bool short_walk = 2 * major <= 32767;
  if (y_major) {
    Walk<false, true>(frame, w, inside);
    Walk<true, true>(frame, w, w.count, short_walk);
  } else {
    Walk<false, false>(frame, w, inside);
    Walk<true, false>(frame, w, w.count, short_walk);
  }
}

}  // namespace show
