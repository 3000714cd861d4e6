#include "morph/shapes.h"

#include "morph/cos_table.h"

namespace show {

namespace {

constexpr int kQuarterTurn = 256;  // in CosStep steps

// A 16-bit angle for CosStep; only its low 10 bits count.
constexpr uint16_t Angle(int steps) {
  return static_cast<uint16_t>(steps);
}

int32_t SinStep(int steps) {
  return CosStep(Angle(steps - kQuarterTurn));
}

}  // namespace

void BuildSqrtTable() {
  uint16_t* table = MorphData.SqrtTable;
  for (uint32_t n = 0; n < 256; ++n) {
    // How many of 1, 3, 5, ... can be taken away in turn before the
    // remainder would go negative: the integer square root.
    uint32_t remainder = n << 22;
    uint32_t odd = 1;
    uint32_t root = 0;
    while (remainder >= odd) {
      remainder -= odd;
      odd += 2;
      ++root;
    }
    table[n] = static_cast<uint16_t>(2 * root);
  }
  table[256] = 65535;
}

uint32_t SqrtFine(uint16_t x) {
  const uint32_t h = x >> 8;
  const uint32_t f = x & 255u;
  const uint16_t* table = MorphData.SqrtTable;
  return (table[h + 1] * f + table[h] * (255 - f)) >> 8;
}

void BuildFaceList() {
  Face* faces = MorphData.FaceList;
  for (int i = 0; i < kQuadCount; ++i) {
    const auto at = [i](int step) { return static_cast<uint16_t>(i + step); };
    faces[2 * i] = {{at(0), at(1), at(kColumnCount)}};
    faces[2 * i + 1] = {{at(1), at(kColumnCount + 1), at(kColumnCount)}};
  }
  // The last quad's second triangle would reach vertex 384, the first of a
  // thirteenth ring the grid does not have. It takes the top ring's first
  // vertex twice instead: no index leaves the grid, the face has no area and
  // so never covers a pixel, and its zero normal enters its corners' averages
  // just as the other polar faces too thin to have a length do. It stays in
  // the list so that the face count can begin at 704 and drop it first.
  faces[kFaceTotal - 1].corner[1] = static_cast<uint16_t>(kGridVertices - kColumnCount);
}

int32_t ShapeRadius(int kind, int r, int j) {
  switch (kind) {
    case 1:
      return 10000 + ((((SinStep(64 * j) * 8000) >> 15) * SinStep(96 * r)) >> 15);
    case 2:
      return 11000 + ((SinStep(32 * j) * 4000) >> 15) + ((SinStep(171 * r) * 4000) >> 15);
    default:
      return 9000 + ((((SinStep(64 * j) * 8000) >> 15) * SinStep(192 * r)) >> 15);
  }
}

void BuildShape(int kind, ShapeBlock& block) {
  Vec3* vertex = block.records;
  for (int r = kRingCount - 1; r >= 0; --r) {
    // 511 for the bottom ring, not 512: neither pole closes to a point.
    const int theta = (93 * r) >> 1;
    const int32_t cos_theta = CosStep(Angle(theta));
    const int32_t sin_theta = SinStep(theta);
    for (int j = kColumnCount; j >= 1; --j) {
      const int32_t radius = ShapeRadius(kind, r, j);
      const int phi = 32 * j;
      const int32_t cos_phi = CosStep(Angle(phi));
      const int32_t sin_phi = SinStep(phi);
      vertex->x = static_cast<int16_t>((((sin_phi * sin_theta) >> 15) * radius) >> 15);
      vertex->y = static_cast<int16_t>((((cos_phi * sin_theta) >> 15) * radius) >> 15);
      vertex->z = static_cast<int16_t>((cos_theta * radius) >> 15);
      ++vertex;
    }
  }
}

}  // namespace show
