// Not built yet: the start-up passes over it. Delete this file when the
// routine exists.
#include "effects/track_curve.h"

namespace show {

void BuildTrackCurve() {}

}  // namespace show
