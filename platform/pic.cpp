/*
 * Moves each interrupt through the controller: Acknowledge turns a request into a level in
 * service, and an end-of-interrupt written to the command port clears it, so that Deliverable can
 * offer that level again.
 */
#include "platform/pic.h"

namespace vk {

void Pic::Acknowledge(int irq) {
  const uint8_t bit = static_cast<uint8_t>(1u << irq);
  request_ = static_cast<uint8_t>(request_ & ~bit);
  in_service_ |= bit;
}

void Pic::EndOfInterrupt() {
  // Non-specific: clears the highest-priority level in service.
  for (int irq = 0; irq < 8; ++irq) {
    // Levels 0 and 2 in service (05h) become 04h; with none in service only the counter changes.
    const uint8_t bit = static_cast<uint8_t>(1u << irq);
    if (in_service_ & bit) {
      in_service_ = static_cast<uint8_t>(in_service_ & ~bit);
      break;
    }
  }
  ++end_of_interrupts_;
}

uint8_t Pic::In8(uint16_t port) {
  if (port == kPicDataPort) return mask_;
  return read_in_service_ ? in_service_ : request_;
}

void Pic::Out8(uint16_t port, uint8_t value) {
  if (port == kPicDataPort) {
    mask_ = value;
    return;
  }
  if (value == kPicNonSpecificEoi) {
    EndOfInterrupt();
  } else if ((value & 0x18) == 0x08) {  // OCW3: bits 1..0 = 10 IRR, 11 ISR
    // 0Ah selects the requests, 0Bh the levels in service; 08h keeps the earlier choice.
    if (value & 0x02) read_in_service_ = (value & 0x01) != 0;
  }
}

}  // namespace vk
