#include "startup/run_state.h"

#include <memory>

#include "effects/track.h"
#include "effects/track_curve.h"
#include "effects/tunnel.h"
#include "gfx/line.h"
#include "gfx/noise.h"
#include "gfx/screen.h"
#include "gfx/shade.h"
#include "gfx/text.h"
#include "morph/morph_data.h"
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
  tunnel = {};
  track = {};
  trackCurve = {};
  // In place: assigning {} would build these values on the stack first.
  std::construct_at(&screen);
  std::construct_at(&shade);
  std::construct_at(&MorphData);
  dialogue = {};
  runningOrder = {};
}

}  // namespace show
