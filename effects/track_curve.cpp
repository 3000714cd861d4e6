#include "effects/track_curve.h"

#include <cmath>
#include <cstdlib>

#include "effects/fpu.h"
#include "platform/pc.h"
#include "platform/pc_study.h"

namespace show {

float GaugeX[kTrackSamples];
float GaugeY[kTrackSamples];
float CurveX[kTrackSamples];
float CurveY[kTrackSamples];
float CurveZ[kTrackSamples];

SectionRecord PreviousSection;
SectionRecord CurrentSection;
TrackCameraRecord TrackCamera;
float PointX = 0, PointY = 0, PointZ = 0;
int16_t ScreenX = 0, ScreenY = 0;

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
  // pi / 128 as a 64-bit constant; t accumulates in 32 bits and so drifts a
  // little from i * pi / 128. The arrays follow the accumulated t.
  const Real step = 0.02454369260617026;
  float t = 0;
  for (int i = 0; i < kTrackSamples; ++i) {
    const Real tx = t;
    GaugeX[i] = static_cast<float>(72 * std::cos(3 * tx));
    GaugeY[i] = static_cast<float>(24 * std::sin(tx));
    CurveX[i] = static_cast<float>(2400 * std::cos(tx));
    CurveY[i] = static_cast<float>(800 * std::sin(3 * tx));
    CurveZ[i] = static_cast<float>(240 * std::sin(5 * tx));
    t = static_cast<float>(t + step);
  }
  pc::PublishTable("GaugeX", GaugeX, "x of the offset from the track's centre line to rail 1");
  pc::PublishTable("GaugeY", GaugeY, "y of the offset from the track's centre line to rail 1");
  pc::PublishTable("CurveX", CurveX, "x of the track's centre line");
  pc::PublishTable("CurveY", CurveY, "y of the track's centre line");
  pc::PublishTable("CurveZ", CurveZ, "height of the track's centre line");
}

void SetTrackCamera(uint16_t index) {
  const int i = index % kTrackSamples;
  const int j = (i + kLookAhead) % kTrackSamples;
  TrackCamera.X = CurveX[i];
  TrackCamera.Y = CurveY[i];
  TrackCamera.Z = CurveZ[i];
  const Real dx = Real{CurveX[j]} - TrackCamera.X;
  const Real dy = Real{CurveY[j]} - TrackCamera.Y;
  const Real dz = Real{CurveZ[j]} - TrackCamera.Z;
  const Real alpha = std::atan2(dy, dx);
  TrackCamera.YawCosine = static_cast<float>(std::cos(-alpha));
  TrackCamera.YawSine = static_cast<float>(std::sin(-alpha));
  const Real beta = std::atan2(std::sqrt(dx * dx + dy * dy), dz);
  TrackCamera.PitchCosine = static_cast<float>(std::cos(beta));
  TrackCamera.PitchSine = static_cast<float>(std::sin(beta));
}

uint16_t ProjectPoint() {
  const Real dx = Real{PointX} - TrackCamera.X;
  const Real dy = Real{PointY} - TrackCamera.Y;
  const Real dz = Real{PointZ} - TrackCamera.Z;
  // The pitch turn acts on world x and z first, whatever the heading.
  const Turned pitched = Turn(dx, dz, TrackCamera.PitchCosine, TrackCamera.PitchSine);
  const float v = static_cast<float>(pitched.first);
  const Real u = pitched.second;
  const Turned yawed = Turn(u, dy, TrackCamera.YawCosine, TrackCamera.YawSine);
  const Real depth = yawed.first;
  const float h = static_cast<float>(yawed.second);
  if (depth <= kNearestDepth) return 0;
  // The bounds compare the rounded magnitudes with the unrounded 25 depth.
  const Real bound = kSideBound * depth;
  if (std::labs(Nearest(v)) > bound || std::labs(Nearest(h)) > bound) return 0;
  const Real stored_depth = static_cast<float>(depth);
  ScreenX = static_cast<int16_t>(Nearest(160 + 160 * h / stored_depth));
  ScreenY = static_cast<int16_t>(Nearest(100 + 100 * v / stored_depth));
  return 1;
}

namespace {

// The point of one rail (side +1 for rail 1, -1 for rail 2) and then the
// ground below it; the result is the rail point's.
uint16_t ProjectRail(int k, int side, int16_t& rail_x, int16_t& rail_y, int16_t& ground_x,
                     int16_t& ground_y) {
  PointX = static_cast<float>(Real{CurveX[k]} + side * Real{GaugeX[k]});
  PointY = static_cast<float>(Real{CurveY[k]} + side * Real{GaugeY[k]});
  PointZ = static_cast<float>(Real{CurveZ[k]} - kRailDrop);
  const uint16_t visible = ProjectPoint();
  rail_x = ScreenX, rail_y = ScreenY;
  PointZ = kGround;
  ProjectPoint();  // the ground point's result is not kept
  ground_x = ScreenX, ground_y = ScreenY;
  return visible;
}

}  // namespace

void ProjectSection(uint16_t index) {
  const int k = index % kTrackSamples;
  SectionRecord& s = CurrentSection;
  s.Rail1Visible = ProjectRail(k, +1, s.Rail1X, s.Rail1Y, s.Ground1X, s.Ground1Y);
  s.Rail2Visible = ProjectRail(k, -1, s.Rail2X, s.Rail2Y, s.Ground2X, s.Ground2Y);
}

}  // namespace show
