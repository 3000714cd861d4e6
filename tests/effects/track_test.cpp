// The track flight's frames: trails, blur, fade and the camera's lap.
#include "effects/track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "effects/track_curve.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "part_machine.h"
#include "platform/keyboard.h"

namespace {

class TrackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    parts::PartMachine m;
    show::BuildTrackCurve();
  }
  void SetUp() override {
    // As at program start.
    show::track.TrackPosition = 0;
    show::trackCurve.ScreenX = show::trackCurve.ScreenY = 0;
    show::text.CurrentScript = &show::CreditsScript;
  }
  static uint8_t Trail(int x, int y) { return show::screen.WorkBuffer0[y * 320 + x]; }
  static uint8_t Shown(int x, int y) { return show::screen.WorkBuffer2[y * 320 + x]; }
  parts::PartMachine m_;
};

TEST_F(TrackTest, TheBlurShowsALitPixelAsItsFourNeighboursAtAQuarter) {
  show::ClearFrame(show::screen.WorkBuffer0);
  show::ClearFrame(show::screen.WorkBuffer2);
  show::screen.WorkBuffer0[50 * 320 + 100] = 60;
  show::screen.WorkBuffer0[120 * 320 + 319] = 40;  // at a row's end
  show::BlurTrail();
  EXPECT_EQ(Shown(100, 50), 0);
  EXPECT_EQ(Shown(99, 50), 15);
  EXPECT_EQ(Shown(101, 50), 15);
  EXPECT_EQ(Shown(100, 49), 15);
  EXPECT_EQ(Shown(100, 51), 15);
  EXPECT_EQ(Shown(99, 49), 0);
  // Linear offsets: the right-hand neighbour of the row's last pixel is the
  // first pixel of the next row.
  EXPECT_EQ(Shown(318, 120), 10);
  EXPECT_EQ(Shown(0, 121), 10);
  int lit = 0;
  for (int o = 0; o < show::kFrameBytes; ++o) lit += show::screen.WorkBuffer2[o] != 0;
  EXPECT_EQ(lit, 8);
}

TEST_F(TrackTest, TheFadeTableIsTenThirteenthsRoundedDown) {
  constexpr uint8_t kPrinted[64] = {0,  0,  1,  2,  3,  3,  4,  5,  6,  6,  7,  8,  9,  10, 10, 11,
                                    12, 13, 13, 14, 15, 16, 16, 17, 18, 19, 20, 20, 21, 22, 23, 23,
                                    24, 25, 26, 26, 27, 28, 29, 30, 30, 31, 32, 33, 33, 34, 35, 36,
                                    36, 37, 38, 39, 40, 40, 41, 42, 43, 43, 44, 45, 46, 46, 47, 48};
  EXPECT_TRUE(std::equal(std::begin(kPrinted), std::end(kPrinted), show::FadeTable.begin()));
}

TEST_F(TrackTest, ARailPixelFadesToDarkInTwelveFrames) {
  show::ClearFrame(show::screen.WorkBuffer0);
  show::screen.WorkBuffer0[0] = show::RailColour;
  show::screen.WorkBuffer0[1] = show::TieColour;
  const uint8_t chain[] = {55, 42, 32, 24, 18, 13, 10, 7, 5, 3, 2, 1, 0};
  for (int frame = 0; frame < 13; ++frame) {
    EXPECT_EQ(show::screen.WorkBuffer0[0], chain[frame]) << frame;
    EXPECT_NE(show::screen.WorkBuffer0[1], 0) << frame;
    show::FadeTrail();
  }
  EXPECT_EQ(show::screen.WorkBuffer0[0], 0);
  EXPECT_EQ(show::screen.WorkBuffer0[1], 0);  // a tie's 60 takes 13 frames
}

TEST_F(TrackTest, TheFirstFrameLeavesOneSupportPixelAtTheTopLeft) {
  m_.Run(&show::TrackFrame, 0);
  const show::TrackCameraRecord used = show::trackCurve.TrackCamera;
  show::SetTrackCamera(1);
  EXPECT_EQ(std::memcmp(&used, &show::trackCurve.TrackCamera, sizeof used), 0);
  EXPECT_EQ(show::track.TrackPosition, 1);
  // Sections 255 and 0 lie behind the camera and carry (0, 0) from program
  // start: section 0's tie and supports collapse there, the supports last.
  EXPECT_EQ(Trail(0, 0), show::FadeTable[show::PostColour]);
  EXPECT_EQ(Trail(1, 0), 0);
  EXPECT_EQ(Trail(0, 1), 0);
  EXPECT_EQ(Trail(1, 1), 0);
  // On the screen it shows only through the blur of row 1 (with the grain of
  // row 2 below it, 0..10).
  EXPECT_EQ(m_.Screen()[0], 0);
  EXPECT_GE(m_.Screen()[320], show::PostColour / 4);
  EXPECT_LE(m_.Screen()[320], (show::PostColour + 10) / 4);
}

TEST_F(TrackTest, RowsZeroAnd199StayBlackWhileTheTrackIsDrawn) {
  m_.MoveClocks();
  show::clocks.PartClock = 0;
  const uint64_t frames = m_.Run(&show::TrackFrame, 4);
  EXPECT_GT(frames, 10u);
  int lit = 0;
  for (int o = 0; o < show::kFrameBytes; ++o) lit += m_.Screen()[o] != 0;
  EXPECT_GT(lit, 2000);  // rails and ties in view
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(m_.Screen()[x], 0) << x;
    EXPECT_EQ(m_.Screen()[199 * 320 + x], 0) << x;
  }
  for (int o = 0; o < show::kFrameBytes; ++o) ASSERT_LT(show::screen.WorkBuffer0[o], 64) << o;
}

TEST_F(TrackTest, ALapOf256FramesBringsTheCameraBack) {
  m_.Run(&show::TrackFrame, 0);
  const show::TrackCameraRecord first = show::trackCurve.TrackCamera;
  for (int frame = 0; frame < 255; ++frame) {
    m_.Run(&show::TrackFrame, 0);
    EXPECT_NE(std::memcmp(&show::trackCurve.TrackCamera, &first, sizeof first), 0) << frame;
  }
  m_.Run(&show::TrackFrame, 0);
  EXPECT_EQ(show::track.TrackPosition, 1);
  EXPECT_EQ(std::memcmp(&show::trackCurve.TrackCamera, &first, sizeof first), 0);
}

TEST_F(TrackTest, EscEndsThePartAfterTheFrameIsShown) {
  m_.MoveClocks();
  show::clocks.PartClock = 0;
  m_.machine.ScheduleKey({0, vk::kScanEsc, true});
  EXPECT_EQ(m_.Run(&show::TrackFrame, 100), 1u);
  EXPECT_EQ(show::track.TrackPosition, 1);
  // The trail was faded after the copy: the screen shows the unfaded blur.
  EXPECT_GE(m_.Screen()[320], show::PostColour / 4);
  EXPECT_EQ(Trail(0, 0), show::FadeTable[show::PostColour]);
}

}  // namespace
