// Not built yet: the start-up passes over it. Delete this file when the
// routine exists.
#include "gfx/shade.h"

namespace show {

void BuildShadeTable() {}

}  // namespace show
