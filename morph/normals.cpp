#include "morph/normals.h"

#include <bit>
#include <cstdlib>

#include "morph/shapes.h"

namespace show {

namespace {

constexpr int32_t kNormalLength = 8192;

// A 32-bit product difference as the 386 forms it (wrapping, never trapping).
int32_t CrossTerm(int32_t a, int32_t b, int32_t c, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(int64_t{a} * b - int64_t{c} * d));
}

Vec3 FaceNormal(const ShapeBlock& block, const Face& face) {
  const Vec3& pa = block.records[face.corner[0]];
  const Vec3& pb = block.records[face.corner[1]];
  const Vec3& pc = block.records[face.corner[2]];
  const int32_t ax = pa.x - pb.x, ay = pa.y - pb.y, az = pa.z - pb.z;
  const int32_t bx = pc.x - pb.x, by = pc.y - pb.y, bz = pc.z - pb.z;
  const int32_t n[3] = {CrossTerm(ay, bz, az, by), CrossTerm(az, bx, ax, bz),
                        CrossTerm(ax, by, ay, bx)};

  // Scale the vector down until its largest magnitude fits 15 bits, so that
  // the sum of squares fits 32.
  const uint32_t m = static_cast<uint32_t>(std::abs(n[0])) | static_cast<uint32_t>(std::abs(n[1])) |
                     static_cast<uint32_t>(std::abs(n[2]));
  int shift = m == 0 ? 0 : std::bit_width(m) - 1 - 14;
  if (shift < 0) shift = 0;
  uint32_t q = 0;
  for (int32_t c : n) {
    const int32_t scaled = c >> shift;
    q += static_cast<uint32_t>(scaled * scaled);
  }
  const int64_t length = int64_t{SqrtFine(static_cast<uint16_t>(q >> 16)) & 65535} << shift;
  if (length == 0) return {0, 0, 0};
  // SqrtFine runs low, so the normal comes out a little longer than 8192.
  const auto unit = [length](int32_t c) {
    return static_cast<int16_t>(int64_t{c} * kNormalLength / length);
  };
  return {unit(n[0]), unit(n[1]), unit(n[2])};
}

}  // namespace

void BuildNormals(ShapeBlock& block) {
  MorphDataState& d = MorphData;
  for (int f = 0; f < kFaceTotal; ++f) d.FaceNormals[f] = FaceNormal(block, d.FaceList[f]);

  for (int v = 0; v < kGridVertices; ++v) {
    d.NormalCounts[v] = 0;
    d.NormalSums[v][0] = d.NormalSums[v][1] = d.NormalSums[v][2] = 0;
  }
  for (int f = 0; f < kFaceTotal; ++f) {
    const Vec3& n = d.FaceNormals[f];
    for (uint16_t v : d.FaceList[f].corner) {
      ++d.NormalCounts[v];
      d.NormalSums[v][0] += n.x;
      d.NormalSums[v][1] += n.y;
      d.NormalSums[v][2] += n.z;
    }
  }
  // Averages only: they are not brought back to length 8192.
  for (int v = 0; v < kGridVertices; ++v) {
    const int32_t count = d.NormalCounts[v];
    if (count == 0) continue;
    block.records[kGridVertices + v] = {static_cast<int16_t>(d.NormalSums[v][0] / count),
                                        static_cast<int16_t>(d.NormalSums[v][1] / count),
                                        static_cast<int16_t>(d.NormalSums[v][2] / count)};
  }
}

}  // namespace show
