// Not built yet: the start-up passes over it. Delete this file when the
// routine exists.
#include "music/replay.h"

namespace show {

void LoadModule() {}

}  // namespace show
