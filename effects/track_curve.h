// The track's closed curve, its camera and its projection.
//
// World space: x and y span the ground, z is the height; the ground plane
// lies at z = -1000. All of it is the FPU's arithmetic: intermediates at
// extended precision, stored fields as 32-bit floats, every conversion to an
// integer to nearest, ties to even.
#pragma once

#include <cstdint>

namespace show {

inline constexpr int kTrackSamples = 256;

// One cross-section on the screen. Ground points have no flag of their own.
struct SectionRecord {
  int16_t Rail1X, Rail1Y;
  int16_t Ground1X, Ground1Y;
  int16_t Rail2X, Rail2Y;
  int16_t Ground2X, Ground2Y;
  uint16_t Rail1Visible;
  uint16_t Rail2Visible;
};

// The camera on the curve, looking ahead along it.
struct TrackCameraRecord {
  float X, Y, Z;      // position
  float YawCosine;    // cos(-alpha), alpha the heading
  float PitchCosine;  // cos(beta), beta from straight up: 90 degrees on level track
  float YawSine;      // sin(-alpha)
  float PitchSine;    // sin(beta)
};

struct TrackCurveState {
  // The curve sampled at 256 points of one closed loop (parameter t close to
  // i * pi / 128), filled once at start-up.
  float GaugeX[kTrackSamples]{};  // offset from the centre line to rail 1: 72 cos 3t
  float GaugeY[kTrackSamples]{};  // 24 sin t; rail 2 takes the negated offset
  float CurveX[kTrackSamples]{};  // centre line: 2400 cos t
  float CurveY[kTrackSamples]{};  // 800 sin 3t
  float CurveZ[kTrackSamples]{};  // 240 sin 5t: the camera's height; the rails ride 72 below

  SectionRecord PreviousSection{};  // the section drawn before the current one
  SectionRecord CurrentSection{};   // filled by ProjectSection
  TrackCameraRecord TrackCamera{};
  float PointX = 0, PointY = 0, PointZ = 0;  // the world point ProjectPoint projects
  // The screen point of the last point that passed ProjectPoint (0, 0 at
  // the start); a point that fails leaves them as they are.
  int16_t ScreenX = 0, ScreenY = 0;
};
extern TrackCurveState trackCurve;

void BuildTrackCurve();
// Puts the camera at curve sample `index` (0..255), looking at sample index + 8.
void SetTrackCamera(uint16_t index);
// Projects (PointX, PointY, PointZ): 1 with ScreenX and ScreenY set, or 0
// (behind or beside the view) with both unchanged.
uint16_t ProjectPoint();
// Projects the rail and ground points of section `index` into CurrentSection;
// a point that fails takes the coordinates of the last point that passed.
void ProjectSection(uint16_t index);

}  // namespace show
