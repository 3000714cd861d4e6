// DrawLine: which pixels a line writes, and that it writes nothing else.
#include "gfx/line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "gfx/screen.h"

namespace {

using Pixel = std::pair<int, int>;
constexpr uint8_t kInk = 77;

class DrawLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::construct_at(&show::screen);
    show::screen.FrameBuffer = &show::screen.WorkBuffer1;
    show::line.LineColour = kInk;
  }

  // Every pixel of the frame holding the ink, in row-major order.
  static std::vector<Pixel> Draw(int x0, int y0, int x1, int y1) {
    show::line.LineX0 = static_cast<int16_t>(x0);
    show::line.LineY0 = static_cast<int16_t>(y0);
    show::line.LineX1 = static_cast<int16_t>(x1);
    show::line.LineY1 = static_cast<int16_t>(y1);
    show::DrawLine();
    std::vector<Pixel> lit;
    for (int o = 0; o < show::kFrameBytes; ++o)
      if (show::screen.WorkBuffer1[o] == kInk) lit.emplace_back(o % 320, o / 320);
    return lit;
  }
  // Nothing was written outside the frame of WorkBuffer1.
  static bool OnlyTheFrameWritten() {
    const show::WorkBuffer* buffers[] = {&show::screen.WorkBuffer0, &show::screen.WorkBuffer1,
                                         &show::screen.WorkBuffer2, &show::screen.WorkBuffer3,
                                         &show::screen.WorkBuffer4};
    for (int b = 0; b < 5; ++b)
      for (int o = 0; o < show::kWorkBufferBytes; ++o)
        if ((*buffers[b])[o] != 0 && (b != 1 || o >= show::kFrameBytes)) return false;
    return true;
  }
};

TEST_F(DrawLineTest, WritesThePixelsOfTheBresenhamWalk) {
  struct Case {
    int x0, y0, x1, y1;
    std::vector<Pixel> pixels;
  };
  const Case cases[] = {
      {7, 9, 7, 9, {{7, 9}}},
      // The tie at the first decision steps diagonally.
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {2, 4, 0, 0, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      // Equal steps are x-major: a pure diagonal, upward as well as downward.
      {10, 10, 13, 13, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}},
      {10, 13, 13, 10, {{13, 10}, {12, 11}, {11, 12}, {10, 13}}},
      // Upward, y-major: the row step is -320.
      {5, 20, 6, 17, {{6, 17}, {6, 18}, {5, 19}, {5, 20}}},
  };
  for (const Case& c : cases) {
    SetUp();
    std::vector<Pixel> want = c.pixels;
    std::sort(want.begin(), want.end(), [](Pixel a, Pixel b) {
      return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    EXPECT_EQ(Draw(c.x0, c.y0, c.x1, c.y1), want)
        << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")";
  }
}

TEST_F(DrawLineTest, ClipsEachPixelToTheFrame) {
  const std::vector<Pixel> row = Draw(-10, 50, 400, 50);
  ASSERT_EQ(row.size(), 320u);
  for (int x = 0; x < 320; ++x) EXPECT_EQ(row[x], Pixel(x, 50));
  EXPECT_TRUE(OnlyTheFrameWritten());
}

TEST_F(DrawLineTest, NeverWritesOutsideTheFrame) {
  struct Case {
    int x0, y0, x1, y1;
    size_t lit;
  };
  // Lines wholly off the frame, lines whose offsets would land in the slack
  // or wrap to the buffer's start, and differences that overflow 16 bits:
  // from -32768 down to 0 the walk goes the long way round, through 32767,
  // and comes back onto the frame for its last 200 steps.
  for (const Case c :
       {Case{-50, -50, -5, -40, 0}, Case{330, 0, 600, 199, 0}, Case{0, 200, 319, 210, 0},
        Case{-300, 100, 100, 300, 0}, Case{-1000, 203, 1000, 203, 0}, Case{319, 199, 330, 204, 1},
        Case{0, 0, 0, -32768, 1}, Case{-32768, -32768, 32767, 32767, 0},
        Case{32767, -32768, -32768, 32767, 0}, Case{-2, 195, 8, 205, 3},
        Case{0, -32768, 0, 0, 200}}) {
    SetUp();
    EXPECT_EQ(Draw(c.x0, c.y0, c.x1, c.y1).size(), c.lit)
        << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    EXPECT_TRUE(OnlyTheFrameWritten()) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

// The walk starts where it first reaches the frame and ends once it has
// left it for good; a line that enters late, crosses and leaves early must
// still light every frame pixel of its full walk. The reference walks every
// step (no coordinate here wraps).
TEST_F(DrawLineTest, ALineCrossingTheFrameLightsAllItsPixelsThere) {
  auto walk = [](int x0, int y0, int x1, int y1) {
    if (x1 < x0) std::swap(x0, x1), std::swap(y0, y1);
    const int dx = x1 - x0, dy = std::abs(y1 - y0), ys = y1 < y0 ? -1 : 1;
    const bool y_major = dy > dx;
    const int major = y_major ? dy : dx, minor = y_major ? dx : dy;
    int error = 2 * minor - major, x = x0, y = y0;
    std::vector<Pixel> lit;
    for (int n = 0; n <= major; ++n) {
      if (x >= 0 && x < 320 && y >= 0 && y < 200) lit.emplace_back(x, y);
      const bool step = error >= 0;
      error += step ? 2 * minor - 2 * major : 2 * minor;
      if (y_major) {
        y += ys;
        x += step;
      } else {
        x += 1;
        y += step ? ys : 0;
      }
    }
    std::sort(lit.begin(), lit.end(), [](Pixel a, Pixel b) {
      return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    return lit;
  };
  struct Case {
    int x0, y0, x1, y1;
  };
  // Both majors, both vertical directions, from far off one side to far
  // off the other, through a corner, and starting inside.
  for (const Case c :
       {Case{-900, -40, 1300, 260}, Case{-900, 260, 1300, -40}, Case{100, -700, 200, 900},
        Case{230, 900, 90, -700}, Case{-50, 230, 60, -45}, Case{300, 190, 2000, 1000},
        Case{160, 100, -3000, -1400}, Case{-1, -1, 320, 200}}) {
    SetUp();
    const std::vector<Pixel> got = Draw(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(got, walk(c.x0, c.y0, c.x1, c.y1))
        << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    EXPECT_FALSE(got.empty());
  }
  // And lines from anywhere to anywhere near the frame (a fixed sequence).
  uint32_t seed = 12345;
  auto next = [&](int span) {
    seed = seed * 1103515245 + 12345;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(span)) - span / 3;
  };
  for (int i = 0; i < 500; ++i) {
    const Case c{next(1200), next(900), next(1200), next(900)};
    SetUp();
    ASSERT_EQ(Draw(c.x0, c.y0, c.x1, c.y1), walk(c.x0, c.y0, c.x1, c.y1))
        << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

TEST_F(DrawLineTest, KeepsTheColourForTheNextLine) {
  Draw(0, 0, 3, 0);
  EXPECT_EQ(show::line.LineColour, kInk);
  EXPECT_EQ(show::screen.WorkBuffer1[3], kInk);
}

}  // namespace
