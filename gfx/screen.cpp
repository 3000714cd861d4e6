#include "gfx/screen.h"

#include <cstring>

#include "platform/pc.h"

namespace show {

ScreenState screen;

void WaitRetrace() {
  // Out of any retrace in progress first, so a call during one waits for the next.
  pc::WaitPort(kInputStatus1, kVerticalRetrace, 0);
  pc::WaitPort(kInputStatus1, kVerticalRetrace, kVerticalRetrace);
}

void SetPalette(const Palette& palette) {
  pc::Out8(kDacWriteIndex, 0);
  for (uint8_t component : palette) pc::Out8(kDacData, component);
}

void ShowFrame(const WorkBuffer& frame) {
  pc::CopyToScreen(frame.data());
}

void ClearFrame(WorkBuffer& frame) {
  std::memset(frame.data(), 0, kFrameBytes);
}

bool EscHeld() {
  return pc::In8(kKeyboardData) == kEscMakeCode;
}

}  // namespace show
