#include "startup/run_state.h"

#include "music/clocks.h"
#include "music/gus.h"
#include "music/replay.h"
#include "music/timer.h"
#include "startup/program_entry.h"
#include "startup/running_order.h"

namespace show {

void ResetRunState() {
  clocks = {};
  gus = {};
  replay = {};
  timer = {};
  musicTrace = {};
  dialogue = {};
  runningOrder = {};
}

}  // namespace show
