// Not built yet: the start-up passes over it. Delete this file when the
// routine exists.
#include "music/timer.h"

namespace show {

void RemoveTimer() {}

}  // namespace show
