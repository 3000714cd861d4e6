#include "morph/normals.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/morph/morph_fixture.h"

namespace {

using show::kColumnCount;
using show::kGridVertices;
using show::MorphData;

class Normals : public morph_test::MorphSetUp {};

double Length(const show::Vec3& v) {
  return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

// SqrtFine runs low, so a large face's normal comes out near 8224, not 8192.
TEST_F(Normals, LargeFacesComeOutSlightlyLong) {
  for (int kind = 0; kind < 3; ++kind) {
    show::ShapeBlock shape = MorphData.Shapes[kind];
    show::BuildNormals(shape);
    // The faces of the bands around the equator.
    for (int f = 4 * 2 * kColumnCount; f < 7 * 2 * kColumnCount; ++f) {
      const double length = Length(MorphData.FaceNormals[f]);
      EXPECT_GT(length, 8200) << "kind " << kind + 1 << " face " << f;
      EXPECT_LT(length, 8260) << "kind " << kind + 1 << " face " << f;
    }
  }
}

// With FaceList's winding the normals point into the object.
TEST_F(Normals, VertexNormalsPointInward) {
  for (int kind = 0; kind < 3; ++kind) {
    const show::Vec3* r = MorphData.Shapes[kind].records;
    for (int v = kColumnCount; v < kGridVertices - kColumnCount; ++v) {
      const show::Vec3& p = r[v];
      const show::Vec3& n = r[kGridVertices + v];
      const double dot = double(p.x) * n.x + double(p.y) * n.y + double(p.z) * n.z;
      EXPECT_LT(dot, 0) << "kind " << kind + 1 << " vertex " << v;
    }
  }
}

// Faces of the last band with two corners on the top ring are so thin that
// their length rounds to 0 in some shapes: they add nothing to their
// corners' sums but still count in the averages.
TEST_F(Normals, SomeTopSliversHaveNoLength) {
  int zero = 0;
  for (int kind = 0; kind < 3; ++kind) {
    show::ShapeBlock shape = MorphData.Shapes[kind];
    show::BuildNormals(shape);
    for (int f = 10 * 2 * kColumnCount + 1; f < show::kFaceTotal - 1; f += 2) {
      const show::Vec3& n = MorphData.FaceNormals[f];
      if (n.x == 0 && n.y == 0 && n.z == 0) ++zero;
    }
    // Face 703 repeats a corner: it has no area in any shape.
    const show::Vec3& last = MorphData.FaceNormals[show::kFaceTotal - 1];
    EXPECT_EQ(last.x | last.y | last.z, 0);
  }
  EXPECT_GT(zero, 0);
  EXPECT_LT(zero, 3 * (kColumnCount - 1));  // not all 31 of each shape
}

// A vertex's normal is the truncated average of its faces' normals.
TEST_F(Normals, VertexNormalIsTheAverageOfItsFaces) {
  show::ShapeBlock shape = MorphData.Shapes[1];
  show::BuildNormals(shape);
  const int v = 5 * kColumnCount + 7;
  int32_t sum[3] = {}, count = 0;
  for (int f = 0; f < show::kFaceTotal; ++f)
    for (uint16_t c : MorphData.FaceList[f].corner)
      if (c == v) {
        sum[0] += MorphData.FaceNormals[f].x;
        sum[1] += MorphData.FaceNormals[f].y;
        sum[2] += MorphData.FaceNormals[f].z;
        ++count;
      }
  ASSERT_EQ(count, 6);  // an inner vertex of the strip touches six faces
  EXPECT_EQ(shape.records[kGridVertices + v].x, sum[0] / count);
  EXPECT_EQ(shape.records[kGridVertices + v].y, sum[1] / count);
  EXPECT_EQ(shape.records[kGridVertices + v].z, sum[2] / count);
}

}  // namespace
