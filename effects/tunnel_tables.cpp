#include "effects/tunnel_tables.h"

#include <cmath>
#include <numbers>

#include "effects/fpu.h"
#include "gfx/line.h"
#include "platform/pc.h"

namespace show {

namespace {

constexpr int kCentreX = kFrameWidth / 2;
constexpr int kCentreY = kFrameHeight / 2;

void BuildAngleTable() {
  const FpuReal turn_scale = 256 / std::numbers::pi_v<FpuReal>;
  uint8_t* const table = AngleTable.data();
  for (int y = -kCentreY; y < kCentreY; ++y) {
    uint8_t* const row = table + (y + kCentreY) * kFrameWidth;
    // atan2 is odd in y and rounding to nearest-even is symmetric, so the
    // rows below the centre are the negated rows above it (y = -100 has no
    // partner). Every entry is checked against its own atan2 in a test.
    if (y > 0) {
      const uint8_t* const above = table + (kCentreY - y) * kFrameWidth;
      for (int i = 0; i < kFrameWidth; ++i)
        row[i] = static_cast<uint8_t>(-above[i]);
      continue;
    }
    for (int x = -kCentreX; x < kCentreX; ++x) {
      const FpuReal r = std::sqrt(static_cast<FpuReal>(x * x + y * y));
      const FpuReal base = x + r;
      // atan2(y, x + r) is half the pixel's angle, so 256/pi gives 256 steps a
      // turn; x + r is zero only on the axis left of the centre, centre included.
      row[x + kCentreX] =
          base == 0 ? 128 : static_cast<uint8_t>(Nearest(turn_scale * std::atan2(y, base)));
    }
  }
}

struct Vertex {
  int16_t x, y;
};

Vertex VertexAt(float radius, FpuReal angle) {
  const TurnSinCos t = SinCosOfTurn(angle);
  return {static_cast<int16_t>(Nearest(radius * t.sin) + kCentreX),
          static_cast<int16_t>(Nearest(radius * t.cos) + kCentreY)};
}

// DrawLine may change its coordinates, so every line sets all four.
void DrawSide(Vertex from, Vertex to) {
  LineX0 = from.x, LineY0 = from.y, LineX1 = to.x, LineY1 = to.y;
  DrawLine();
}

}  // namespace

TurnSinCos SinCosOfTurn(FpuReal angle) {
  // pi/2 as three parts of 32, 32 and 64 significant bits, so that k times
  // either of the first two is exact, even where FpuReal is a double, for
  // any k below 2^21 (these angles need 2^17).
  constexpr FpuReal kHalfPi1 = static_cast<FpuReal>(0x1.921fb544p+0L);
  constexpr FpuReal kHalfPi2 = static_cast<FpuReal>(0x1.0b4611a6p-34L);
  constexpr FpuReal kHalfPi3 = static_cast<FpuReal>(0x1.3198a2e03707344ap-69L);
  constexpr FpuReal kTwoOverPi = static_cast<FpuReal>(0.636619772367581343075535053490057448L);
  const long k = Nearest(angle * kTwoOverPi);
  const FpuReal quarters = static_cast<FpuReal>(k);
  const FpuReal r = ((angle - quarters * kHalfPi1) - quarters * kHalfPi2) - quarters * kHalfPi3;
  // Below pi/4 double precision is ample: the vertices round the same by a
  // wide margin (the test says how wide), and it costs a quarter as much.
  const double reduced = static_cast<double>(r);
  const FpuReal s = std::sin(reduced), c = std::cos(reduced);
  switch (k & 3) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
  }
}

int DrawTunnelTriangles(float end_radius) {
  // 2 pi / 3 to ten places: three steps overshoot a turn by about 2e-11, so
  // every triangle keeps the same orientation.
  const FpuReal step = 2.0943951024;
  const FpuReal radius_step = 0.02;
  float radius = 0.1f;
  double angle = 0.34;
  // The angle is kept as a 64-bit real between steps; the sums are extended.
  auto advance = [&] { return angle = static_cast<double>(angle + step); };
  FrameBuffer = &DepthTable;
  int passes = 0;
  for (; radius < end_radius; ++passes) {
    // Near the centre 2300 / R exceeds 255 and only its low byte is kept.
    LineColour = static_cast<uint8_t>(Nearest(2300 / FpuReal{radius}));
    const Vertex p1 = VertexAt(radius, advance());
    const Vertex p2 = VertexAt(radius, advance());
    DrawSide(p1, p2);
    const Vertex p3 = VertexAt(radius, advance());
    DrawSide(p2, p3);
    // The closing vertex's angle is not stored; the next triangle's first
    // step reaches it again.
    DrawSide(p3, VertexAt(radius, angle + step));
    radius = static_cast<float>(radius + radius_step);
  }
  return passes;
}

void BuildTunnelTables() {
  BuildAngleTable();
  // A few pixels near the centre lie on no triangle: clearing first keeps
  // them the same from run to run.
  ClearFrame(DepthTable);
  DrawTunnelTriangles(kTunnelOuterRadius);
  pc::PublishTable("AngleTable", AngleTable.data(), kFrameBytes, "u8", kFrameBytes,
                   "angle of each pixel around the centre, 1/256 turn, clockwise from the right");
  pc::PublishTable("DepthTable", DepthTable.data(), kFrameBytes, "u8", kFrameBytes,
                   "low byte of 2300/R of the largest triangle through each pixel");
}

}  // namespace show
