// Where the picture goes in the window: letterboxing and sharp scaling.
#include "frontend/layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "frontend/render.h"

namespace {

using vk::Area;
using vk::Aspect;

TEST(FitArea, LargestAreaOfTheShapeCentredWithBars) {
  struct Case {
    int w, h;
    Aspect aspect;
    Area want;
  };
  for (const Case& c : {
           Case{960, 720, Aspect::k4x3, {0, 0, 960, 720}},        // exact
           Case{1920, 1080, Aspect::k4x3, {240, 0, 1440, 1080}},  // bars left and right
           Case{800, 1000, Aspect::k4x3, {0, 200, 800, 600}},     // bars above and below
           Case{1001, 750, Aspect::k4x3, {0, 0, 1000, 750}},      // an odd pixel over
           Case{1920, 1080, Aspect::kSquare, {96, 0, 1728, 1080}},
           Case{640, 480, Aspect::kSquare, {0, 40, 640, 400}},
           Case{1, 1, Aspect::k4x3, {0, 0, 1, 1}},  // never empty
       }) {
    EXPECT_EQ(vk::FitArea(c.w, c.h, c.aspect), c.want) << c.w << "x" << c.h;
  }
}

TEST(WindowSize, ScaleTimesTheShape) {
  int w = 0, h = 0;
  vk::WindowSize(3, Aspect::k4x3, w, h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 720);
  vk::WindowSize(5, Aspect::k4x3, w, h);
  EXPECT_EQ(h, 1200);  // 1600 x 1200: 5 across and 6 down for each pixel
  vk::WindowSize(2, Aspect::kSquare, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
}

TEST(SharpSize, WholeMultiplesOnEachAxisThatFit) {
  struct Case {
    int sw, sh;
    Area area;
    int w, h;
  };
  for (const Case& c : {
           Case{320, 200, {0, 0, 960, 720}, 960, 600},      // 3 x 3, then 720 / 600 smooth
           Case{320, 200, {0, 0, 1600, 1200}, 1600, 1200},  // 5 x 6 exactly
           Case{320, 200, {0, 0, 1440, 1080}, 1280, 1000},  // 4 x 5
           Case{640, 400, {0, 0, 960, 720}, 640, 400},      // text: 1 x 1, all smooth
           Case{320, 200, {0, 0, 200, 150}, 320, 200},      // smaller than the source
       }) {
    int w = 0, h = 0;
    vk::SharpSize(c.sw, c.sh, c.area, w, h);
    EXPECT_EQ(w, c.w) << c.area.width << "x" << c.area.height;
    EXPECT_EQ(h, c.h) << c.area.width << "x" << c.area.height;
  }
}

TEST(EnlargeArgb, RepeatsEachPixelIntoItsBlockAndLeavesThePitchAlone) {
  const uint32_t in[2 * 3] = {1, 2, 3, 4, 5, 6};  // 3 across, 2 down
  const int pitch = 3 * 3 + 2;
  std::vector<uint32_t> out(static_cast<size_t>(pitch) * 2 * 2, 0xEE);
  vk::EnlargeArgb(in, 3, 2, 3, 2, out.data(), pitch);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(out[y * pitch + x], in[(y / 2) * 3 + x / 3]) << x << "," << y;
    EXPECT_EQ(out[y * pitch + 9], 0xEEu);  // beyond the picture's width
  }
}

}  // namespace
