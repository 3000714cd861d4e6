#include "effects/tunnel_tables.h"

#include <cmath>
#include <numbers>

#include "effects/fpu.h"
#include "gfx/line.h"
#include "platform/pc.h"
#include "platform/pc_study.h"

namespace show {

namespace {

constexpr int kCentreX = kFrameWidth / 2;
constexpr int kCentreY = kFrameHeight / 2;

void BuildAngleTable() {
  // In double, not the FPU's extended type: the x87's atan2 costs several
  // times the library's double one, and every entry rounds the same. The
  // scaled angles come no nearer than 1.4e-4 to a rounding boundary (n + 0.5)
  // and the two forms differ by 1.2e-12 at most: a test checks every entry
  // against the extended form and shows both figures.
  const double turn_scale = 256 / std::numbers::pi_v<double>;
  uint8_t* const table = AngleTable.data();
  for (int y = -kCentreY; y < kCentreY; ++y) {
    uint8_t* const row = table + (y + kCentreY) * kFrameWidth;
    // atan2 is odd in y and rounding to nearest-even is symmetric, so the
    // rows below the centre are the negated rows above it (y = -100 has no
    // partner).
    if (y > 0) {
      const uint8_t* const above = table + (kCentreY - y) * kFrameWidth;
      for (int i = 0; i < kFrameWidth; ++i) row[i] = static_cast<uint8_t>(-above[i]);
      continue;
    }
    for (int x = -kCentreX; x < kCentreX; ++x) {
      const double r = std::sqrt(static_cast<double>(x * x + y * y));
      const double base = x + r;
      // atan2(y, x + r) is half the pixel's angle, so 256/pi gives 256 steps a
      // turn; x + r is zero only on the axis left of the centre, centre included.
      row[x + kCentreX] =
          base == 0 ? 128 : static_cast<uint8_t>(std::lrint(turn_scale * std::atan2(y, base)));
    }
  }
}

struct Vertex {
  int16_t x, y;
};

// The angle as high + low: a double, and the exact rest of an extended sum
// (0 for an angle stored as a double).
Vertex VertexAt(float radius, double high, double low = 0) {
  const TurnSinCos t = SinCosOfTurn(high, low);
  // The products in double, not extended: they round the same (the test
  // shows the margin), without the FPU's loads and stores.
  const double r = radius;
  return {static_cast<int16_t>(std::lrint(r * t.sin) + kCentreX),
          static_cast<int16_t>(std::lrint(r * t.cos) + kCentreY)};
}

// DrawLine may change its coordinates, so every line sets all four.
void DrawSide(Vertex from, Vertex to) {
  line.LineX0 = from.x, line.LineY0 = from.y, line.LineX1 = to.x, line.LineY1 = to.y;
  DrawLine();
}

}  // namespace

TurnSinCos SinCosOfTurn(double high, double low) {
  // pi/2 as three parts, the first two of 32 significant bits, so that k
  // times either is exact for any k below 2^21 (these angles need 2^17), and
  // so is the first difference. The rest rounds: the reduced angle is good
  // to a few units in its last place, far inside the vertices' margins.
  constexpr double kHalfPi1 = 0x1.921fb544p+0;
  constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
  constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
  constexpr double kTwoOverPi = 0.636619772367581343075535053490057448;
  const long k = std::lrint(high * kTwoOverPi);
  const double quarters = static_cast<double>(k);
  const double reduced =
      ((high - quarters * kHalfPi1) - quarters * kHalfPi2) + (low - quarters * kHalfPi3);
  // Below pi/4 double precision is ample: the vertices round the same by a
  // wide margin (the test says how wide).
  const double s = std::sin(reduced), c = std::cos(reduced);
  switch (k & 3) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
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
  screen.FrameBuffer = &DepthTable;
  int passes = 0;
  for (; radius < end_radius; ++passes) {
    // Near the centre 2300 / R exceeds 255 and only its low byte is kept.
    line.LineColour = static_cast<uint8_t>(Nearest(2300 / FpuReal{radius}));
    const Vertex p1 = VertexAt(radius, advance());
    const Vertex p2 = VertexAt(radius, advance());
    DrawSide(p1, p2);
    const Vertex p3 = VertexAt(radius, advance());
    DrawSide(p2, p3);
    // The closing vertex's angle is not stored; the next triangle's first
    // step reaches it again.
    const FpuReal closing = angle + step;
    const double closing_high = static_cast<double>(closing);
    DrawSide(p3, VertexAt(radius, closing_high, static_cast<double>(closing - closing_high)));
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
