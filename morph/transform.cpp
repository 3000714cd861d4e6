#include "morph/transform.h"

#include "gfx/avx2_clone.h"
#include "morph/cos_table.h"

namespace show {

namespace {

constexpr int32_t kViewerDistance = 30000;
// 20 less than 80 * 16 384: about 80 pixels per unit of x / e.
constexpr int32_t kProjectionScale = 1310700;

// A 32-bit sum as the 386 forms it, wrapping.
int32_t Wrap32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

VK_AVX2_CLONE void MorphShapes() {
  MorphDataState& d = MorphData;
  const int q = d.Phase & 1023;
  const int32_t w = q & 255;
  // Each leg's target is the next leg's source, so the legs join exactly.
  static constexpr int kTarget[4] = {1, 2, 1, 0};
  static constexpr int kSource[4] = {0, 1, 2, 1};
  const Vec3* target = d.Shapes[kTarget[q >> 8]].records;
  const Vec3* source = d.Shapes[kSource[q >> 8]].records;
  // The weights sum to 255: even a pure shape comes out scaled by 255/256.
  const auto blend = [w](int32_t t, int32_t s) {
    return static_cast<int16_t>((t * w + s * (255 - w)) >> 8);
  };
  for (int i = 0; i < kShapeRecords; ++i)
    d.MorphBuffer[i] = {blend(target[i].x, source[i].x), blend(target[i].y, source[i].y),
                        blend(target[i].z, source[i].z)};
}

void BuildRotation() {
  const int32_t c = CosStep(MorphData.Phase);
  // The cosine a quarter turn on: minus the sine.
  const int32_t s = CosStep(static_cast<uint16_t>(MorphData.Phase + 256));
  // One angle for all three rotations; the names keep the composition readable.
  const int32_t ca = c, cb = c, cg = c;
  const int32_t sa = s, sb = s, sg = s;
  int32_t(&m)[3][3] = MorphData.Matrix;
  m[0][0] = (cb * cg) >> 15;
  m[0][1] = ((-ca * sg) >> 15) - ((((sa * sb) >> 15) * cg) >> 15);
  m[0][2] = ((sa * sg) >> 15) - ((((ca * sb) >> 15) * cg) >> 15);
  m[1][0] = (cb * sg) >> 15;
  m[1][1] = ((ca * cg) >> 15) - ((((sa * sb) >> 15) * sg) >> 15);
  m[1][2] = ((-sa * cg) >> 15) - ((((ca * sb) >> 15) * sg) >> 15);
  m[2][0] = sb;
  m[2][1] = (sa * cb) >> 15;
  m[2][2] = (ca * cb) >> 15;
}

VK_AVX2_CLONE void RotateRecords() {
  const int32_t(&m)[3][3] = MorphData.Matrix;
  for (int i = 0; i < kShapeRecords; ++i) {
    const Vec3& p = MorphData.MorphBuffer[i];
    // The three products are summed in 32 bits and shifted once.
    const auto row = [&p](const int32_t(&r)[3]) {
      return static_cast<int16_t>(
          Wrap32(int64_t{r[0]} * p.x + int64_t{r[1]} * p.y + int64_t{r[2]} * p.z) >> 15);
    };
    MorphData.ViewBuffer[i] = {row(m[0]), row(m[1]), row(m[2])};
  }
}

void ProjectVertices() {
  MorphDataState& d = MorphData;
  for (int v = 0; v < d.VertexCount; ++v) {
    Vec3& p = d.ViewBuffer[v];
    const int32_t e = p.z + kViewerDistance;  // always positive here
    const uint16_t depth = static_cast<uint16_t>(static_cast<uint32_t>(e) >> 1);
    const int32_t k = kProjectionScale / e;
    p.x = static_cast<int16_t>(d.ObjectCentreX + ((p.x * k) >> 14));
    p.y = static_cast<int16_t>(d.ObjectCentreY + ((p.y * k) >> 14));
    p.z = static_cast<int16_t>(depth);
  }
}

}  // namespace show
