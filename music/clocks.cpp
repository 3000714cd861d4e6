#include "music/clocks.h"

namespace show {

ClocksState clocks;

}  // namespace show
