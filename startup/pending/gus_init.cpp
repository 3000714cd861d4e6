// Not built yet: the start-up passes over it. Delete this file when the
// routine exists.
#include "music/gus.h"

namespace show {

void GusInit() {}

}  // namespace show

namespace show {

uint16_t GusBase = 0x220;

}  // namespace show
