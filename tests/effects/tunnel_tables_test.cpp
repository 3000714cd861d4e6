// The tunnel's angle and depth tables.
#include "effects/tunnel_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>

#include "gfx/screen.h"
#include "platform/machine.h"

namespace {

// How near the exact (extended) values come to a rounding boundary (n + 0.5)
// and how far a faster form strays from them: the faster form rounds the
// same with room to spare when it strays by under a millionth of that.
struct Margin {
  long double nearest = 1, worst = 0;

  void Add(long double exact, long double fast) {
    nearest = std::min(nearest, std::fabs(exact - std::floor(exact) - 0.5L));
    worst = std::max(worst, std::fabs(exact - fast));
  }
  void ExpectWide(const char* what) const {
    EXPECT_LT(worst * 1e6, nearest) << what << ": margin " << static_cast<double>(nearest)
                                    << ", difference " << static_cast<double>(worst);
    ::testing::Test::RecordProperty("margin", std::to_string(static_cast<double>(nearest)));
    ::testing::Test::RecordProperty("largest_difference",
                                    std::to_string(static_cast<double>(worst)));
    std::printf("%s: nearest a rounding boundary %.3Lg, forms differ by at most %.3Lg\n", what,
                nearest, worst);
  }
};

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

// The table is built in double and its lower half mirrored from the upper;
// every entry must still be what the FPU's extended atan2 gives, and the
// two forms must differ by far less than the nearest any scaled angle comes
// to a rounding boundary (n + 0.5).
TEST_F(TunnelTablesTest, EveryAngleIsItsOwnExtendedAtan2WithAWideMargin) {
  const long double scale = 256 / std::numbers::pi_v<long double>;
  const double scale_double = 256 / std::numbers::pi_v<double>;
  Margin margin;
  for (int y = -100; y < 100; ++y)
    for (int x = -160; x < 160; ++x) {
      const long double base = x + std::sqrt(static_cast<long double>(x * x + y * y));
      const long double angle = scale * std::atan2(y, base);
      const uint8_t want = base == 0 ? 128 : static_cast<uint8_t>(std::lrint(angle));
      ASSERT_EQ(Angle(x + 160, y + 100), want) << "(" << x << ", " << y << ")";
      if (base == 0) continue;
      const double base_double = x + std::sqrt(static_cast<double>(x * x + y * y));
      ASSERT_NE(base_double, 0) << "(" << x << ", " << y << ")";
      margin.Add(angle, scale_double * std::atan2(y, base_double));
    }
  // Measured: no nearer than 1.4e-4 to a boundary; the forms differ by 1.2e-12 at most.
  margin.ExpectWide("scaled angles");
}

// The triangles' vertices take their sine and cosine from SinCosOfTurn, not
// from the library's sin and cos of the whole (large) angle. Every product
// radius * sin and radius * cos the build rounds must round the same either
// way: the two forms differ by far less than the nearest any product comes
// to a rounding boundary (n + 0.5).
TEST(TunnelTriangleVertices, RoundAsTheLibrarysSinAndCosWithAWideMargin) {
  // The build's sequence: a double angle stepped in extended precision.
  const long double step = 2.0943951024;
  float radius = 0.1f;
  double angle = 0.34;
  Margin margin;
  int vertices = 0, differ = 0;
  auto check = [&](long double a) {
    const show::TurnSinCos fast = show::SinCosOfTurn(a);
    for (const auto& [library, ours] :
         {std::pair{std::sin(a), fast.sin}, {std::cos(a), fast.cos}}) {
      // The library's in the extended type; ours in double, as the build forms it.
      const long double want = radius * library, got = static_cast<double>(radius) * ours;
      differ += std::lrint(want) != std::lrint(got);
      margin.Add(want, got);
    }
    ++vertices;
  };
  while (radius < show::kTunnelOuterRadius) {
    for (int i = 0; i < 3; ++i) check(angle = static_cast<double>(angle + step));
    check(angle + step);  // the closing vertex, not stored as a double
    radius = static_cast<float>(radius + static_cast<long double>(0.02));
  }
  EXPECT_EQ(vertices, 4 * 19999);  // every triangle the build draws
  EXPECT_EQ(differ, 0);
  // Measured: the products come no nearer than 6e-6 to a boundary; the two
  // forms differ by 6.8e-14 at most.
  margin.ExpectWide("vertex products");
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
