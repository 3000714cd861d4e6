// The track's curve, camera and projection.
#include "effects/track_curve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/machine.h"

namespace {

class TrackCurveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static vk::Machine machine;
    vk::BindMachine(&machine);
    show::BuildTrackCurve();
  }
  // The camera on level track at the origin, heading along +x, so that a
  // point's offsets become its depth (x), h (y) and v (-z).
  static void LevelCameraAtOrigin() { show::trackCurve.TrackCamera = {0, 0, 0, 1, 0, 0, 1}; }
  static uint16_t Project(float x, float y, float z) {
    show::trackCurve.PointX = x, show::trackCurve.PointY = y, show::trackCurve.PointZ = z;
    return show::ProjectPoint();
  }
};

TEST_F(TrackCurveTest, SamplesOfTheClosedCurve) {
  struct Case {
    int i;
    float x, y, z, gauge_x, gauge_y;
  };
  for (const Case c : {Case{0, 2400, 0, 0, 72, 0}, Case{64, 0, -800, 240, 0, 24},
                       Case{128, -2400, 0, 0, -72, 0}}) {
    // The 32-bit accumulation of t drifts a little from i pi / 128.
    EXPECT_NEAR(show::trackCurve.CurveX[c.i], c.x, 0.05) << c.i;
    EXPECT_NEAR(show::trackCurve.CurveY[c.i], c.y, 0.05) << c.i;
    EXPECT_NEAR(show::trackCurve.CurveZ[c.i], c.z, 0.05) << c.i;
    EXPECT_NEAR(show::trackCurve.GaugeX[c.i], c.gauge_x, 0.01) << c.i;
    EXPECT_NEAR(show::trackCurve.GaugeY[c.i], c.gauge_y, 0.01) << c.i;
  }
  // Sample 0 is exact: t starts at 0.
  EXPECT_EQ(show::trackCurve.CurveX[0], 2400.0f);
  EXPECT_EQ(show::trackCurve.GaugeX[0], 72.0f);
  EXPECT_EQ(show::trackCurve.CurveY[0], 0.0f);
  // The drift: sample 128 is not quite at t = pi.
  EXPECT_NE(show::trackCurve.CurveY[128], 0.0f);
}

TEST_F(TrackCurveTest, TheProjectionOfTheFirstFramesCamera) {
  show::SetTrackCamera(1);
  struct Case {
    int section;
    int16_t rail1_x, rail1_y;
  };
  for (const Case c : {Case{3, 60, 135}, Case{9, 122, 76}}) {
    show::ProjectSection(static_cast<uint16_t>(c.section));
    EXPECT_EQ(show::trackCurve.CurrentSection.Rail1Visible, 1) << c.section;
    EXPECT_EQ(show::trackCurve.CurrentSection.Rail1X, c.rail1_x) << c.section;
    EXPECT_EQ(show::trackCurve.CurrentSection.Rail1Y, c.rail1_y) << c.section;
  }
  // The ground point below rail 1 of section 3 passes, off the screen.
  show::ProjectSection(3);
  show::trackCurve.PointX = static_cast<float>(
      static_cast<long double>(show::trackCurve.CurveX[3]) + show::trackCurve.GaugeX[3]);
  show::trackCurve.PointY = static_cast<float>(
      static_cast<long double>(show::trackCurve.CurveY[3]) + show::trackCurve.GaugeY[3]);
  show::trackCurve.PointZ = -1000;
  EXPECT_EQ(show::ProjectPoint(), 1);
  EXPECT_EQ(show::trackCurve.CurrentSection.Ground1X, 479);
  EXPECT_EQ(show::trackCurve.CurrentSection.Ground1Y, 700);
}

TEST_F(TrackCurveTest, PointsTooNearOrBesideTheViewFailAndKeepTheLastScreenPoint) {
  LevelCameraAtOrigin();
  ASSERT_EQ(Project(10, 0, 0), 1);  // straight ahead: the screen's centre
  EXPECT_EQ(show::trackCurve.ScreenX, 160);
  EXPECT_EQ(show::trackCurve.ScreenY, 100);
  struct Case {
    float x, y, z;
  };
  // At the camera; at depth 0.01 (as a 32-bit float, just below); behind; h = 25.6 at depth 1.
  for (const Case c : {Case{0, 0, 0}, Case{0.01f, 0, 0}, Case{-5, 0, 0}, Case{1, 25.6f, 0},
                       Case{1, 0, -25.6f}, Case{1, -25.6f, 0}}) {
    EXPECT_EQ(Project(c.x, c.y, c.z), 0) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(show::trackCurve.ScreenX, 160);
    EXPECT_EQ(show::trackCurve.ScreenY, 100);
  }
  // The bound tests the rounded value: nearest(25.4) = 25 is within 25 times depth 1.
  ASSERT_EQ(Project(1, 25.4f, 0), 1);
  EXPECT_EQ(show::trackCurve.ScreenX, 4224);
  EXPECT_EQ(show::trackCurve.ScreenY, 100);
  // Above the camera is above the centre; the vertical scale is 100.
  ASSERT_EQ(Project(2, 0, 1), 1);
  EXPECT_EQ(show::trackCurve.ScreenY, 50);
}

TEST_F(TrackCurveTest, AFailedPointTakesTheCoordinatesOfTheLastThatPassed) {
  show::SetTrackCamera(1);
  show::ProjectSection(9);  // visible
  const show::SectionRecord seen = show::trackCurve.CurrentSection;
  show::ProjectSection(255);  // wholly behind the camera
  EXPECT_EQ(show::trackCurve.CurrentSection.Rail1Visible, 0);
  EXPECT_EQ(show::trackCurve.CurrentSection.Rail2Visible, 0);
  for (const int16_t v :
       {show::trackCurve.CurrentSection.Rail1X, show::trackCurve.CurrentSection.Ground1X,
        show::trackCurve.CurrentSection.Rail2X, show::trackCurve.CurrentSection.Ground2X})
    EXPECT_EQ(v, seen.Ground2X);
  for (const int16_t v :
       {show::trackCurve.CurrentSection.Rail1Y, show::trackCurve.CurrentSection.Ground1Y,
        show::trackCurve.CurrentSection.Rail2Y, show::trackCurve.CurrentSection.Ground2Y})
    EXPECT_EQ(v, seen.Ground2Y);
}

}  // namespace
