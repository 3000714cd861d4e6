// The tunnel's angle and depth tables.
#include "effects/tunnel_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "gfx/screen.h"
#include "platform/machine.h"

namespace {

class TunnelTablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static vk::Machine machine;
    vk::BindMachine(&machine);
    show::BuildTunnelTables();
  }
  static uint8_t Angle(int x, int y) { return show::AngleTable[y * 320 + x]; }
  static uint8_t Depth(int x, int y) { return show::DepthTable[y * 320 + x]; }
};

TEST_F(TunnelTablesTest, AnglesAtTheCentreTheAxesAndTheCorners) {
  struct Case {
    int x, y, angle;
  };
  for (const Case c : {Case{160, 100, 128}, Case{0, 100, 128}, Case{159, 100, 128},
                       Case{170, 100, 0}, Case{160, 199, 64}, Case{160, 0, 192}, Case{0, 0, 151},
                       Case{319, 0, 233}, Case{0, 199, 105}, Case{319, 199, 23}})
    EXPECT_EQ(Angle(c.x, c.y), c.angle) << "(" << c.x << ", " << c.y << ")";
}

TEST_F(TunnelTablesTest, AnglesGrowClockwise) {
  // Just below the right-hand axis the angle is small and positive; just above, it wraps.
  EXPECT_EQ(Angle(170, 101), 4);
  EXPECT_EQ(Angle(170, 99), 252);
}

TEST_F(TunnelTablesTest, TheFirstTrianglesCollapseOnTheCentreInTheirWrappedColours) {
  show::WorkBuffer saved = show::DepthTable;
  struct Case {
    float end_radius;
    int passes;
    int centre;  // the colour of the last triangle drawn: 2300 / R wraps in a byte
  };
  for (const Case c : {Case{0.11f, 1, 216}, Case{0.13f, 2, 223}}) {
    show::ClearFrame(show::DepthTable);
    EXPECT_EQ(show::DrawTunnelTriangles(c.end_radius), c.passes);
    for (int o = 0; o < show::kFrameBytes; ++o)
      if (o != 100 * 320 + 160) {
        ASSERT_EQ(show::DepthTable[o], 0) << "offset " << o;
      }
    EXPECT_EQ(Depth(160, 100), c.centre);
  }
  show::DepthTable = saved;
}

TEST_F(TunnelTablesTest, DepthsFallTowardTheCorners) {
  for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}}) {
    EXPECT_GE(Depth(x, y), 6) << x << "," << y;
    EXPECT_LE(Depth(x, y), 8) << x << "," << y;
  }
  // Along the axis left of the centre the depth only rises, until 2300 / R passes 255.
  for (int x = 1; x <= 150; ++x) EXPECT_GE(Depth(x, 100), Depth(x - 1, 100)) << x;
  EXPECT_GT(Depth(150, 100), 150);
}

TEST_F(TunnelTablesTest, TheBuildDrawsEveryTriangleUpToTheOuterRadius) {
  show::WorkBuffer saved = show::DepthTable;
  EXPECT_EQ(show::DrawTunnelTriangles(show::kTunnelOuterRadius), 19999);
  show::DepthTable = saved;
}

TEST_F(TunnelTablesTest, TwoBuildsGiveTheSameBytes) {
  const show::WorkBuffer angles = show::AngleTable, depths = show::DepthTable;
  show::AngleTable.fill(0x5A);
  show::DepthTable.fill(0xA5);
  show::BuildTunnelTables();
  EXPECT_TRUE(
      std::equal(angles.begin(), angles.begin() + show::kFrameBytes, show::AngleTable.begin()));
  EXPECT_TRUE(
      std::equal(depths.begin(), depths.begin() + show::kFrameBytes, show::DepthTable.begin()));
}

}  // namespace
