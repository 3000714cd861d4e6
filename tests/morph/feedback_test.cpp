#include "morph/feedback.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/pc.h"
#include "tests/morph/morph_fixture.h"

namespace {

using show::MorphData;
using show::screen;

class Feedback : public morph_test::MorphSetUp {
 protected:
  void SetUp() override { vk::BindMachine(&machine_); }
  void TearDown() override { vk::BindMachine(nullptr); }

  static uint16_t Source(int x, int y) {
    const int i = y * show::kFrameWidth + x;
    return static_cast<uint16_t>(show::screen.WorkBuffer1[i] << 8 | show::screen.WorkBuffer2[i]);
  }

  vk::Machine machine_;
};

struct ZoomCase {
  int16_t angle;
  int32_t a;
  int32_t b_low;
  int32_t b_high;
};

TEST_F(Feedback, ZoomCoefficients) {
  const show::WarpCoefficients w = show::WarpCoefficientsFor(0);
  EXPECT_EQ(w.a, 226);
  EXPECT_EQ(w.b, 0);
  EXPECT_EQ(w.u0, 4800);
  EXPECT_EQ(w.v0, 3000);
  // At the rocking's extremes, about 11.25 degrees either way.
  const ZoomCase cases[] = {{2048, 222, 44, 45}, {-2052, 222, -45, -44}, {-2048, 222, -45, -44}};
  for (const ZoomCase& c : cases) {
    const show::WarpCoefficients e = show::WarpCoefficientsFor(c.angle);
    EXPECT_EQ(e.a, c.a) << c.angle;
    EXPECT_GE(e.b, c.b_low) << c.angle;
    EXPECT_LE(e.b, c.b_high) << c.angle;
  }
}

TEST_F(Feedback, WarpAtAngleZeroEnlargesAboutTheCentre) {
  MorphData.WarpAngle = 0;
  show::BuildWarpTable();
  EXPECT_EQ(Source(160, 100), 100 * 320 + 160);  // the centre takes itself
  EXPECT_EQ(Source(0, 0), 11 * 320 + 18);
  EXPECT_EQ(Source(319, 199), ((4800 + 319 * 226) >> 8) + 320 * ((3000 + 199 * 226) >> 8));
}

// At a steep angle some corner pixels reach past the picture: into the
// buffer's slack, or wrapped to the opposite edge.
TEST_F(Feedback, SteepWarpReachesPastThePicture) {
  MorphData.WarpAngle = 2048;
  show::BuildWarpTable();
  int slack = 0, wrapped = 0;
  const show::WarpCoefficients w = show::WarpCoefficientsFor(2048);
  for (int y = 0; y < show::kFrameHeight; ++y)
    for (int x = 0; x < show::kFrameWidth; ++x) {
      const int32_t u = w.u0 + x * w.a + y * w.b, v = w.v0 - x * w.b + y * w.a;
      const int32_t linear = 320 * (v >> 8) + (u >> 8);
      EXPECT_EQ(Source(x, y), static_cast<uint16_t>(linear)) << x << "," << y;
      if ((linear & 0xFFFF) >= show::kFrameBytes)
        ++slack;  // just below 0 wraps into the slack too
      else if (linear < 0 || linear >= 65536)
        ++wrapped;
    }
  EXPECT_NEAR(slack, 790, 40);
  EXPECT_NEAR(wrapped, 570, 40);
}

// Every pixel's source at angles across the whole rocking, both ways and
// about zero, against the formula.
TEST_F(Feedback, WarpTableFollowsTheFormulaAtEveryAngle) {
  for (const int16_t angle : {int16_t{-2052}, int16_t{-1337}, int16_t{-1}, int16_t{0}, int16_t{1},
                              int16_t{512}, int16_t{2047}}) {
    MorphData.WarpAngle = angle;
    show::BuildWarpTable();
    const show::WarpCoefficients w = show::WarpCoefficientsFor(angle);
    int wrong = 0;
    for (int y = 0; y < show::kFrameHeight; ++y)
      for (int x = 0; x < show::kFrameWidth; ++x) {
        const int32_t u = w.u0 + x * w.a + y * w.b, v = w.v0 - x * w.b + y * w.a;
        wrong += Source(x, y) != static_cast<uint16_t>(320 * (v >> 8) + (u >> 8));
      }
    EXPECT_EQ(wrong, 0) << "angle " << angle;
  }
}

// The screen gets the frame as drawn; only the next background is blended,
// and a lone bright pixel over black halves every frame.
TEST_F(Feedback, BlendHalvesAndTheScreenShowsTheSnapshot) {
  MorphData.WarpAngle = 0;
  show::BuildWarpTable();
  screen.WorkBuffer0.fill(0);
  screen.WorkBuffer0[0] = 200;  // pixel (0, 0); its source (18, 11) is black
  show::FeedbackOutput();
  EXPECT_EQ(pc::Screen()[0], 200);
  EXPECT_EQ(screen.WorkBuffer0[0], 100);
  EXPECT_EQ(show::screen.WorkBuffer3[0], 200);
  show::FeedbackOutput();
  EXPECT_EQ(pc::Screen()[0], 100);
  EXPECT_EQ(screen.WorkBuffer0[0], 50);
}

struct BlendCase {
  uint8_t frame;
  uint8_t source;
  uint8_t result;
};

TEST_F(Feedback, BlendRoundsDown) {
  const BlendCase cases[] = {{255, 254, 254}, {1, 0, 0}, {255, 255, 255}, {0, 255, 127}};
  MorphData.WarpAngle = 0;
  show::BuildWarpTable();
  for (const BlendCase& c : cases) {
    screen.WorkBuffer0.fill(0);
    screen.WorkBuffer0[11 * 320 + 18] = c.source;
    screen.WorkBuffer0[0] = c.frame;
    show::FeedbackOutput();
    EXPECT_EQ(screen.WorkBuffer0[0], c.result) << int{c.frame} << " over " << int{c.source};
  }
}

// One frame costs the machine's frame time, with no wait for retrace.
TEST_F(Feedback, OutputCostsOneFrameCopy) {
  const vk::Nanos before = machine_.now();
  show::FeedbackOutput();
  EXPECT_EQ(machine_.now() - before, machine_.config().frame_copy_ns);
}

}  // namespace
