/*
 * Drives the morph, rotation, projection and sorting stages and checks their fixed-point results.
 * The stages take no buffers: they read and write the global MorphData, so each test sets the
 * fields its stage reads, calls it and inspects the fields it wrote. A full frame goes through
 * PositionObject, MorphShapes, BuildRotation, RotateRecords, ProjectVertices and SortFaces in that
 * order. ViewBuffer holds the rotated records and is then overwritten in place by the projection,
 * so a stage run twice or out of turn would work on the wrong kind of value.
 */
#include "morph/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "morph/fill.h"
#include "tests/morph/morph_fixture.h"

namespace {

using show::kGridVertices;
using show::kShapeRecords;
using show::MorphData;

class Transform : public morph_test::MorphSetUp {};

TEST_F(Transform, MatrixAtPhaseZeroCarriesTheDrift) {
  MorphData.Phase = 0;
  show::BuildRotation();
  // 32768 stands for 1.0. The 39s, about 0.0012, are what the table leaves at phase 0 where an
  // exact rotation would have zeros, and they change sign across the diagonal.
  const int32_t expected[3][3] = {{32768, 39, 39}, {-39, 32768, 39}, {-39, -39, 32768}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(MorphData.Matrix[r][c], expected[r][c]) << r << c;
}

// The matrix stays a rotation at every phase, up to the rounding of its
// products and the table's drift (a few parts in a thousand).
TEST_F(Transform, MatrixStaysOrthonormal) {
  for (int phase = 0; phase < 1024; ++phase) {
    MorphData.Phase = static_cast<uint16_t>(phase);
    show::BuildRotation();
    const auto& m = MorphData.Matrix;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        // Each product can reach 2^30, so a sum of three can pass the 32-bit range; hence the
        // 64-bit operands.
        const int64_t dot =
            int64_t{m[a][0]} * m[b][0] + int64_t{m[a][1]} * m[b][1] + int64_t{m[a][2]} * m[b][2];
        // A row times itself gives 32768 * 32768 = 2^30, and two different rows give 0.
        const int64_t want = a == b ? int64_t{1} << 30 : 0;
        // The tolerance of 2^25 is 1/32 of the unit 2^30.
        EXPECT_NEAR(static_cast<double>(dot - want), 0, 1 << 25) << phase << " " << a << b;
      }
  }
}

TEST_F(Transform, PhaseZeroIsShapeOneScaledBy255Over256) {
  MorphData.Phase = 0;
  show::MorphShapes();
  const show::Vec3* one = MorphData.Shapes[0].records;
  for (int i = 0; i < kShapeRecords; ++i) {
    // The weight stops at 255, so even the pure shape loses 1/256: 1000 becomes 996. The shift
    // floors, so -1 stays -1.
    EXPECT_EQ(MorphData.MorphBuffer[i].x, (one[i].x * 255) >> 8) << i;
    EXPECT_EQ(MorphData.MorphBuffer[i].z, (one[i].z * 255) >> 8) << i;
  }
}

// Each leg's end (w = 255) is the next leg's start (w = 0).
TEST_F(Transform, LegsJoinExactly) {
  // A leg is 256 phases long. The last pair closes the cycle: phase 1024 has to give the same
  // records as the end of the fourth leg.
  const uint16_t joins[][2] = {{255, 256}, {511, 512}, {767, 768}, {1023, 1024}};
  static show::Vec3 before[kShapeRecords];
  for (const auto& j : joins) {
    MorphData.Phase = j[0];
    show::MorphShapes();
    // The next MorphShapes call overwrites MorphBuffer, so the first result is copied out.
    std::memcpy(before, MorphData.MorphBuffer, sizeof before);
    MorphData.Phase = j[1];
    show::MorphShapes();
    EXPECT_EQ(std::memcmp(before, MorphData.MorphBuffer, sizeof before), 0) << j[0];
  }
  // Phase 256 is shape 2 scaled 255/256.
  MorphData.Phase = 256;
  show::MorphShapes();
  EXPECT_EQ(MorphData.MorphBuffer[100].y, (MorphData.Shapes[1].records[100].y * 255) >> 8);
}

TEST_F(Transform, ProjectionPutsTenThousandUnitsTwentySixPixelsRight) {
  MorphData.ObjectCentreX = 160;
  MorphData.ObjectCentreY = 100;
  MorphData.ViewBuffer[0] = {10000, -10000, 0};
  MorphData.ViewBuffer[1] = {0, 0, -10000};  // nearer: e = 20 000, k = 65
  const uint16_t saved = MorphData.VertexCount;
  // Limits the projection to the two records written above; the real count is put back straight
  // after the call because MorphData is shared.
  MorphData.VertexCount = 2;
  show::ProjectVertices();
  MorphData.VertexCount = saved;
  EXPECT_EQ(MorphData.ViewBuffer[0].x, 160 + 26);
  EXPECT_EQ(MorphData.ViewBuffer[0].y, 100 - 27);  // the shift floors
  // The stored depth is half of e: 20 000 gives the 10 000 expected below, so 15 000 here means an
  // e of 30 000.
  EXPECT_EQ(MorphData.ViewBuffer[0].z, 15000);
  EXPECT_EQ(MorphData.ViewBuffer[1].x, 160);
  EXPECT_EQ(MorphData.ViewBuffer[1].z, 10000);
}

// Over a whole turn of FreeTicks the object stays on the screen, so the
// filler needs no clipping; the texture coordinates reach a little past
// 0..256 only through the overlong polar normals.
TEST_F(Transform, ObjectStaysOnTheScreenOverTheWholeCycle) {
  // The lows start high and the highs start low, so the first vertex replaces them all.
  int x_low = 1 << 20, x_high = -(1 << 20), y_low = 1 << 20, y_high = -(1 << 20);
  int d_low = 1 << 20, d_high = 0, t_low = 1 << 20, t_high = -(1 << 20);
  int cx_low = 320, cx_high = 0, cy_low = 200, cy_high = 0, key_high = 0;
  // The counter is 32 bits wide because a 16-bit one would wrap to 0 before reaching 65536 and the
  // loop would not end.
  for (uint32_t ticks = 0; ticks < 65536; ticks += 8) {
    show::PositionObject(static_cast<uint16_t>(ticks));
    show::MorphShapes();
    show::BuildRotation();
    show::RotateRecords();
    show::ProjectVertices();
    cx_low = std::min<int>(cx_low, MorphData.ObjectCentreX);
    cx_high = std::max<int>(cx_high, MorphData.ObjectCentreX);
    cy_low = std::min<int>(cy_low, MorphData.ObjectCentreY);
    cy_high = std::max<int>(cy_high, MorphData.ObjectCentreY);
    MorphData.FaceCount = show::kFaceTotal;
    show::SortFaces();
    // The sort is ascending, so the last face in the order has the largest key.
    key_high =
        std::max<int>(key_high, MorphData.DepthKeys[MorphData.FaceOrder[show::kFaceTotal - 1]]);
    for (int v = 0; v < kGridVertices; ++v) {
      const show::Vec3& p = MorphData.ViewBuffer[v];
      // Normals follow the grid vertices in the same buffer, with normal v at kGridVertices + v.
      // ProjectVertices must leave them unprojected for the texture coordinates to hold.
      const show::Vec3& n = MorphData.ViewBuffer[kGridVertices + v];
      x_low = std::min<int>(x_low, p.x);
      x_high = std::max<int>(x_high, p.x);
      y_low = std::min<int>(y_low, p.y);
      y_high = std::max<int>(y_high, p.y);
      d_low = std::min<int>(d_low, static_cast<uint16_t>(p.z));
      d_high = std::max<int>(d_high, static_cast<uint16_t>(p.z));
      for (int t : {show::TextureCoordinate(n.x), show::TextureCoordinate(n.y)}) {
        t_low = std::min(t_low, t);
        t_high = std::max(t_high, t);
      }
    }
  }
  // These four bounds are exact and lie inside a 320 by 200 screen, so a change in rounding
  // anywhere in the chain shows here.
  EXPECT_EQ(x_low, 83);
  EXPECT_EQ(x_high, 253);
  EXPECT_EQ(y_low, 13);
  EXPECT_EQ(y_high, 184);
  EXPECT_NEAR(d_low, 6590, 30);
  EXPECT_NEAR(d_high, 23650, 30);
  EXPECT_NEAR(t_low, -22, 3);
  EXPECT_NEAR(t_high, 270, 3);
  // The Lissajous centre, and the depth keys the sort sees.
  EXPECT_EQ(cx_low, 127);
  EXPECT_EQ(cx_high, 192);
  EXPECT_EQ(cy_low, 67);
  EXPECT_EQ(cy_high, 132);
  EXPECT_LT(key_high, 17800);
  EXPECT_GT(key_high, 17000);
}

TEST_F(Transform, FirstFrameCentreIsAt180By110) {
  // 0xE890 is 59536, which is 65536 - 6000, and 59536 / 8 = 7442 is the phase. It is not reduced
  // to the 0 to 1023 of one morph cycle.
  show::PositionObject(0xE890);  // FreeTicks -6000
  EXPECT_EQ(MorphData.Phase, 7442);
  EXPECT_EQ(MorphData.ObjectCentreX, 180);
  EXPECT_EQ(MorphData.ObjectCentreY, 110);
}

}  // namespace
