// The track's closed curve, its camera and its projection.
#pragma once

namespace show {

void BuildTrackCurve();

}  // namespace show
