#include "effects/track_curve.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "effects/fpu.h"
#include "platform/pc.h"
#include "platform/pc_study.h"

namespace show {

TrackCurveState trackCurve;

namespace {

using Real = FpuReal;

constexpr int kLookAhead = 8;
constexpr float kRailDrop = 72;
constexpr float kGround = -1000;
// The view's bounds: nearer than this is behind the camera, and a point
// further out than 25 times its depth is beside it.
constexpr double kNearestDepth = 0.01;
constexpr Real kSideBound = 25;

// One plane turn in three products: a c - b s and a s + b c, the second
// formed as (a + b)(c + s) - a c - b s.
struct Turned {
  Real first, second;
};
inline Turned Turn(Real a, Real b, Real c, Real s) {
  const Real ac = a * c, bs = b * s;
  return {ac - bs, (a + b) * (c + s) - ac - bs};
}

}  // namespace

void BuildTrackCurve() {
  TrackCurveState& c = trackCurve;
  // pi / 128 as a 64-bit constant; t accumulates in 32 bits and so drifts a
  // little from i * pi / 128. The arrays follow the accumulated t.
  const Real step = 0.02454369260617026;
  float t = 0;
  for (int i = 0; i < kTrackSamples; ++i) {
    const Real tx = t;
    c.GaugeX[i] = static_cast<float>(72 * std::cos(3 * tx));
    c.GaugeY[i] = static_cast<float>(24 * std::sin(tx));
    c.CurveX[i] = static_cast<float>(2400 * std::cos(tx));
    c.CurveY[i] = static_cast<float>(800 * std::sin(3 * tx));
    c.CurveZ[i] = static_cast<float>(240 * std::sin(5 * tx));
    t = static_cast<float>(t + step);
  }
  pc::PublishTable("GaugeX", c.GaugeX, "x of the offset from the track's centre line to rail 1");
  pc::PublishTable("GaugeY", c.GaugeY, "y of the offset from the track's centre line to rail 1");
  pc::PublishTable("CurveX", c.CurveX, "x of the track's centre line");
  pc::PublishTable("CurveY", c.CurveY, "y of the track's centre line");
  pc::PublishTable("CurveZ", c.CurveZ, "height of the track's centre line");
}

void SetTrackCamera(uint16_t index) {
  TrackCurveState& c = trackCurve;
  TrackCameraRecord& camera = c.TrackCamera;
  const int i = index % kTrackSamples;
  const int j = (i + kLookAhead) % kTrackSamples;
  camera.X = c.CurveX[i];
  camera.Y = c.CurveY[i];
  camera.Z = c.CurveZ[i];
  const Real dx = Real{c.CurveX[j]} - camera.X;
  const Real dy = Real{c.CurveY[j]} - camera.Y;
  const Real dz = Real{c.CurveZ[j]} - camera.Z;
  const Real alpha = std::atan2(dy, dx);
  camera.YawCosine = static_cast<float>(std::cos(-alpha));
  camera.YawSine = static_cast<float>(std::sin(-alpha));
  const Real beta = std::atan2(std::sqrt(dx * dx + dy * dy), dz);
  camera.PitchCosine = static_cast<float>(std::cos(beta));
  camera.PitchSine = static_cast<float>(std::sin(beta));
}

uint16_t ProjectPoint() {
  TrackCurveState& c = trackCurve;
  const TrackCameraRecord& camera = c.TrackCamera;
  const Real dx = Real{c.PointX} - camera.X;
  const Real dy = Real{c.PointY} - camera.Y;
  const Real dz = Real{c.PointZ} - camera.Z;
  // The pitch turn acts on world x and z first, whatever the heading.
  const Turned pitched = Turn(dx, dz, camera.PitchCosine, camera.PitchSine);
  const float v = static_cast<float>(pitched.first);
  const Real u = pitched.second;
  const Turned yawed = Turn(u, dy, camera.YawCosine, camera.YawSine);
  const Real depth = yawed.first;
  const float h = static_cast<float>(yawed.second);
  if (depth <= kNearestDepth) return 0;
  // The bounds compare the rounded magnitudes with the unrounded 25 depth.
  const Real bound = kSideBound * depth;
  if (std::labs(Nearest(v)) > bound || std::labs(Nearest(h)) > bound) return 0;
  const Real stored_depth = static_cast<float>(depth);
  const int16_t point[2] = {static_cast<int16_t>(Nearest(160 + 160 * h / stored_depth)),
                            static_cast<int16_t>(Nearest(100 + 100 * v / stored_depth))};
  // ScreenX and ScreenY in one store: a caller reads the pair back at once,
  // with one load, which could not take its value from two narrower stores.
  static_assert(offsetof(TrackCurveState, ScreenY) == offsetof(TrackCurveState, ScreenX) + 2);
  std::memcpy(&c.ScreenX, point, sizeof point);
  return 1;
}

namespace {

// The point of one rail (side +1 for rail 1, -1 for rail 2) and then the
// ground below it; the result is the rail point's.
uint16_t ProjectRail(int k, int side, int16_t& rail_x, int16_t& rail_y, int16_t& ground_x,
                     int16_t& ground_y) {
  TrackCurveState& c = trackCurve;
  c.PointX = static_cast<float>(Real{c.CurveX[k]} + side * Real{c.GaugeX[k]});
  c.PointY = static_cast<float>(Real{c.CurveY[k]} + side * Real{c.GaugeY[k]});
  c.PointZ = static_cast<float>(Real{c.CurveZ[k]} - kRailDrop);
  const uint16_t visible = ProjectPoint();
  rail_x = c.ScreenX, rail_y = c.ScreenY;
  c.PointZ = kGround;
  ProjectPoint();  // the ground point's result is not kept
  ground_x = c.ScreenX, ground_y = c.ScreenY;
  return visible;
}

}  // namespace

void ProjectSection(uint16_t index) {
  const int k = index % kTrackSamples;
  SectionRecord& s = trackCurve.CurrentSection;
  s.Rail1Visible = ProjectRail(k, +1, s.Rail1X, s.Rail1Y, s.Ground1X, s.Ground1Y);
  s.Rail2Visible = ProjectRail(k, -1, s.Rail2X, s.Rail2Y, s.Ground2X, s.Ground2Y);
}

}  // namespace show
