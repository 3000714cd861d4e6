// The trail: each frame is shown, then averaged with a turned and enlarged
// copy of itself, and the result is the next frame's background.
#pragma once

#include <cstdint>

namespace show {

// The zoom's coefficients for one angle, 8.8.
struct WarpCoefficients {
  int32_t a;   // about 226.8 * cos
  int32_t b;   // about 226.8 * sin
  int32_t u0;  // source of pixel (0, 0)
  int32_t v0;
};
WarpCoefficients WarpCoefficientsFor(int16_t angle);

// WarpTable from WarpAngle: high bytes into WorkBuffer1, low into WorkBuffer2.
void BuildWarpTable();
// Snapshot, blend the frame with the warped snapshot, show the snapshot.
void FeedbackOutput();

}  // namespace show
