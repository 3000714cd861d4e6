#include "startup/run_state.h"

#include <memory>

#include "gfx/line.h"
#include "gfx/noise.h"
#include "gfx/screen.h"
#include "gfx/shade.h"
#include "gfx/text.h"
#include "music/clocks.h"
#include "music/gus.h"
#include "music/replay.h"
#include "music/song_end.h"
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
  songEnd = {};
  line = {};
  noise = {};
  text = {};
  // In place: assigning {} would build these values on the stack first.
  std::construct_at(&screen);
  std::construct_at(&shade);
  dialogue = {};
  runningOrder = {};
}

}  // namespace show
