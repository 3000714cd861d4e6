// Where the picture goes in the window: letterboxing and sharp scaling.
#include "frontend/hosts/layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "frontend/outputs/render.h"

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

// A screen's bytes and a DAC of six-bit colours, pseudo-random from `state`.
struct RandomScreen {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(vk::kScreenBytes);
  std::vector<uint8_t> dac = std::vector<uint8_t>(vk::kDacBytes);
  explicit RandomScreen(uint32_t state) {
    auto next = [&] {
      return state = state * 1103515245u + 12345u, static_cast<uint8_t>(state >> 16);
    };
    for (uint8_t& p : pixels) p = next();
    for (uint8_t& d : dac) d = next() & 63;
  }
  vk::Picture In(vk::VideoMode mode) const {
    vk::Picture picture;
    picture.mode = mode;
    picture.pixels = pixels.data();
    picture.dac = dac.data();
    return picture;
  }
};

// The window's texture words are RenderRgb's colours, opaque, in either mode,
// row by row at the texture's pitch (its padding left alone).
TEST(RenderArgb, TheRgbColoursOpaqueAtThePitch) {
  const RandomScreen screen(12345);
  for (const vk::VideoMode mode : {vk::VideoMode::kGraphics320x200, vk::VideoMode::kText80x25}) {
    const vk::Picture picture = screen.In(mode);
    const int w = vk::PictureWidth(picture), h = vk::PictureHeight(picture), pitch = w + 3;
    std::vector<uint8_t> rgb;
    vk::RenderRgb(picture, rgb);
    std::vector<uint32_t> argb(static_cast<size_t>(pitch) * h, 0xEE);
    vk::RenderArgb(picture, argb.data(), pitch);
    int wrong = 0, padding = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* c = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        wrong += argb[y * pitch + x] != (0xFF000000u | c[0] << 16 | c[1] << 8 | c[2]);
      }
      for (int x = w; x < pitch; ++x) padding += argb[y * pitch + x] != 0xEEu;
    }
    EXPECT_EQ(wrong, 0) << w << "x" << h;
    EXPECT_EQ(padding, 0) << w << "x" << h;
  }
}

// The page's GPU draws the DAC indices through the DAC's colours: with the
// cursor drawn into the indices, that is the window's texture, cursor and
// all, in either mode (text with its cursor shown, then blinked off).
TEST(DrawTextCursor, IntoTheIndicesAsIntoTheColours) {
  const RandomScreen screen(777);
  struct Case {
    vk::VideoMode mode;
    uint64_t number;  // 0: the cursor on, 16: off
  };
  for (const Case c : {Case{vk::VideoMode::kGraphics320x200, 0}, Case{vk::VideoMode::kText80x25, 0},
                       Case{vk::VideoMode::kText80x25, 16}}) {
    vk::Picture picture = screen.In(c.mode);
    picture.number = c.number;
    picture.cursor_row = 24;
    picture.cursor_column = 79;
    const int w = vk::PictureWidth(picture), h = vk::PictureHeight(picture);
    std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
    vk::RenderArgb(picture, argb.data(), w);
    vk::DrawTextCursor(picture, argb.data(), w);
    vk::IndexedImage indexed;
    vk::RenderIndexed(picture, indexed);
    vk::DrawTextCursor(picture, indexed.pixels.data(), w);
    int wrong = 0, cursor = 0;
    for (size_t i = 0; i < argb.size(); ++i) {
      const uint8_t* c3 = &indexed.palette[indexed.pixels[i] * 3];
      wrong += argb[i] != (0xFF000000u | c3[0] << 16 | c3[1] << 8 | c3[2]);
    }
    // The cursor's scan lines are its cell's foreground in the indices.
    const uint8_t fg = screen.pixels[(24 * vk::kTextColumns + 79) * 2 + 1] & 0x0F;
    for (int y = h - 2; y < h; ++y)
      for (int x = w - 8; x < w; ++x)
        cursor += indexed.pixels[static_cast<size_t>(y) * w + x] == fg;
    EXPECT_EQ(wrong, 0) << w << "x" << h << " picture " << c.number;
    if (vk::TextCursorShown(picture)) {
      EXPECT_EQ(cursor, 16) << "the cursor is not in the indices";
    }
  }
}

// A picture drawn alike is not drawn again, so everything the window draws
// from counts: a pixel, a colour, the mode, and in text mode the cursor's
// place and blink (16 pictures on, 16 off); the picture's number and time
// alone do not.
TEST(DrawnAlike, EverythingTheWindowDrawsAndNothingElse) {
  struct Shot {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(vk::kScreenBytes, 7);
    std::vector<uint8_t> dac = std::vector<uint8_t>(vk::kDacBytes, 9);
    vk::Picture picture;
    vk::Picture View() {
      picture.pixels = pixels.data();
      picture.dac = dac.data();
      return picture;
    }
  };
  struct Case {
    const char* what;
    vk::VideoMode mode;
    std::function<void(Shot&)> change;  // to the second picture
    bool alike;
    std::function<void(Shot&)> both = [](Shot&) {};
  };
  using M = vk::VideoMode;
  const std::vector<Case> cases = {
      {"the same", M::kGraphics320x200, [](Shot&) {}, true},
      {"another number and time", M::kGraphics320x200,
       [](Shot& s) { s.picture.number = 3, s.picture.time = 42; }, true},
      {"the last pixel", M::kGraphics320x200, [](Shot& s) { s.pixels.back() = 8; }, false},
      {"the last colour", M::kGraphics320x200, [](Shot& s) { s.dac.back() = 10; }, false},
      {"the mode", M::kGraphics320x200, [](Shot& s) { s.picture.mode = M::kText80x25; }, false},
      {"a byte past the text screen", M::kText80x25, [](Shot& s) { s.pixels[vk::kTextBytes] = 1; },
       true},
      {"the text screen's last attribute", M::kText80x25,
       [](Shot& s) { s.pixels[vk::kTextBytes - 1] = 1; }, false},
      {"the cursor's place", M::kText80x25, [](Shot& s) { s.picture.cursor_column = 5; }, false},
      {"the cursor's blink", M::kText80x25, [](Shot& s) { s.picture.number = 16; }, false},
      {"within one blink", M::kText80x25, [](Shot& s) { s.picture.number = 15; }, true},
      {"the place of a cursor blinked off", M::kText80x25,
       [](Shot& s) { s.picture.cursor_row = 2; }, true, [](Shot& s) { s.picture.number = 16; }},
  };
  for (const Case& c : cases) {
    Shot a, b;
    a.picture.mode = b.picture.mode = c.mode;
    c.both(a), c.both(b);
    c.change(b);
    EXPECT_EQ(vk::DrawnAlike(a.View(), b.View()), c.alike) << c.what;
  }
}

}  // namespace
