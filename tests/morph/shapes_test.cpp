#include "morph/shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/morph/morph_fixture.h"

namespace {

using show::MorphData;

class Shapes : public morph_test::MorphSetUp {};

struct SqrtCase {
  uint16_t x;
  uint32_t value;
};

TEST_F(Shapes, SqrtFineRunsLowBetweenItsWeights) {
  const SqrtCase cases[] = {
      {0, 0},         {256, 4080},  // entry 1 weighted 255/256
      {65535, 65279},               // between entries 255 and 256, f = 255
      {1024, 8160},                 // entry 2 = 8192
      {128, 2048},                  // halfway to entry 1, interpolated linearly
  };
  for (const SqrtCase& c : cases) EXPECT_EQ(show::SqrtFine(c.x), c.value) << "x = " << c.x;
}

TEST_F(Shapes, SqrtTableIsTheDoubledRootOfN22) {
  EXPECT_EQ(MorphData.SqrtTable[0], 0);
  EXPECT_EQ(MorphData.SqrtTable[1], 4096);
  EXPECT_EQ(MorphData.SqrtTable[2], 5792);  // 2 * floor(2896.3)
  EXPECT_EQ(MorphData.SqrtTable[255], 65406);
  EXPECT_EQ(MorphData.SqrtTable[256], 65535);
}

TEST_F(Shapes, FaceListWindsOneStripThroughTheGrid) {
  const show::Face* f = MorphData.FaceList;
  const uint16_t expected[][3] = {{0, 1, 32}, {1, 33, 32}, {31, 32, 63}, {32, 64, 63}};
  const int faces[] = {0, 1, 62, 63};
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(f[faces[k]].corner[c], expected[k][c]) << faces[k];
  EXPECT_EQ(f[702].corner[0], 351);
  EXPECT_EQ(f[702].corner[1], 352);
  EXPECT_EQ(f[702].corner[2], 383);

  // Every index stays inside the grid, and every vertex is some face's corner.
  int uses[show::kGridVertices] = {};
  for (int i = 0; i < show::kFaceTotal; ++i)
    for (uint16_t v : f[i].corner) {
      ASSERT_LT(v, show::kGridVertices) << "face " << i;
      ++uses[v];
    }
  for (int v = 0; v < show::kGridVertices; ++v) EXPECT_GT(uses[v], 0) << "vertex " << v;
}

struct RadiusCase {
  int kind;
  int32_t low;
  int32_t high;
};

TEST_F(Shapes, RadiiSpanTheirRangesOverTheGrid) {
  const RadiusCase cases[] = {{1, 1987, 18025}, {2, 3481, 18494}, {3, 987, 17025}};
  for (const RadiusCase& c : cases) {
    int32_t low = 1 << 30, high = -(1 << 30);
    for (int r = 0; r < show::kRingCount; ++r)
      for (int j = 1; j <= show::kColumnCount; ++j) {
        low = std::min(low, show::ShapeRadius(c.kind, r, j));
        high = std::max(high, show::ShapeRadius(c.kind, r, j));
      }
    EXPECT_EQ(low, c.low) << "kind " << c.kind;
    EXPECT_EQ(high, c.high) << "kind " << c.kind;
  }
}

// Vertex 0 has column number 32: sin phi there is CosStep(768) = 15, too
// small to survive the shift.
TEST_F(Shapes, VertexZeroLiesOnTheYzPlane) {
  for (const show::ShapeBlock& shape : MorphData.Shapes) EXPECT_EQ(shape.records[0].x, 0);
}

// The drift leaves both poles as small rings: the top one of radius at most
// 7, the bottom one of 18 to 61.
TEST_F(Shapes, PolesAreSmallRings) {
  double top_high = 0, bottom_low = 1e9, bottom_high = 0;
  for (const show::ShapeBlock& shape : MorphData.Shapes)
    for (int m = 0; m < show::kColumnCount; ++m) {
      const show::Vec3& top = shape.records[11 * show::kColumnCount + m];
      const show::Vec3& bottom = shape.records[m];
      const double t = std::hypot(top.x, top.y);
      const double b = std::hypot(bottom.x, bottom.y);
      top_high = std::max(top_high, t);
      bottom_low = std::min(bottom_low, b);
      bottom_high = std::max(bottom_high, b);
      EXPECT_GT(top.z, 0);
      EXPECT_LT(bottom.z, 0);
    }
  EXPECT_LE(top_high, 7.5);
  EXPECT_NEAR(bottom_low, 18, 1);
  EXPECT_NEAR(bottom_high, 61, 1);
}

// Shape 2's top ring spans z from about 7000 to 15 000.
TEST_F(Shapes, ShapeTwoTopRingLeansAcrossZ) {
  int low = 1 << 30, high = 0;
  for (int m = 0; m < show::kColumnCount; ++m) {
    const int z = MorphData.Shapes[1].records[11 * show::kColumnCount + m].z;
    low = std::min(low, z);
    high = std::max(high, z);
  }
  EXPECT_NEAR(low, 7000, 500);
  EXPECT_NEAR(high, 15000, 500);
}

}  // namespace
