// Each frame is built from scratch: a cleared buffer, the script's live text,
// the grain, then one copy to the screen after retrace begins.
#include "effects/text_screens.h"

#include <cstring>

#include "gfx/noise.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "music/clocks.h"

namespace show {

namespace {

// 16 000 32-bit zero stores from offset 63 996 down to 0.
void ClearFrameDownward(WorkBuffer& frame) {
  constexpr uint32_t kZero = 0;
  for (int offset = kFrameBytes - 4; offset >= 0; offset -= 4)
    std::memcpy(frame.data() + offset, &kZero, 4);
}

void DrawTextAndGrain(WorkBuffer& frame) {
  screen.FrameBuffer = &frame;
  RunTextScript();
  AddNoise();
  WaitRetrace();
}

}  // namespace

void TextScreenFrame() {
  for (;;) {
    ClearFrameDownward(screen.WorkBuffer1);
    DrawTextAndGrain(screen.WorkBuffer1);
    ShowFrame(screen.WorkBuffer1);  // the screen takes the whole frame at once
    if (EscHeld()) return;
    if (PartOver()) return;
  }
}

void ClosingTextFrame() {
  for (;;) {
    ClearFrame(screen.WorkBuffer0);  // from offset 0 upward
    DrawTextAndGrain(screen.WorkBuffer0);
    ShowFrame(screen.WorkBuffer0);
    if (PartOver()) return;
  }
}

}  // namespace show
