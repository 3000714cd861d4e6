#include "gfx/screen.h"

#include <cstring>

#include "platform/pc.h"

namespace show {

ScreenState screen;

void WaitRetrace() {
  // Out of any retrace in progress first, so a call during one waits for the next.
  pc::WaitPort(pc::kInputStatus1Port, pc::kStatusVerticalRetrace, 0);
  pc::WaitPort(pc::kInputStatus1Port, pc::kStatusVerticalRetrace, pc::kStatusVerticalRetrace);
}

void SetPalette(const Palette& palette) {
  pc::Out8(pc::kDacWriteIndexPort, 0);
  for (uint8_t component : palette) pc::Out8(pc::kDacDataPort, component);
}

void ShowFrame(const WorkBuffer& frame) {
  pc::CopyToScreen(frame.data());
}

void ClearFrame(WorkBuffer& frame) {
  std::memset(frame.data(), 0, kFrameBytes);
}

bool EscHeld() {
  return pc::In8(pc::kKeyboardDataPort) == pc::kScanEsc;
}

}  // namespace show
