#include "platform/pc.h"

#include <cstring>

namespace pc {

void CopyToScreen(const uint8_t* frame) {
  vk::Machine& m = vk::CurrentMachine();
  std::memcpy(m.screen(), frame, vk::kScreenBytes);
  m.Advance(m.config().frame_copy_ns);
}

uint8_t WaitPort(uint16_t port, uint8_t mask, uint8_t want) {
  vk::Machine& m = vk::CurrentMachine();
  for (;;) {
    const uint8_t v = m.In8(port);
    if ((v & mask) == want) return v;
    m.SkipIdleTurns(m.config().bus_access_ns);
  }
}

}  // namespace pc
