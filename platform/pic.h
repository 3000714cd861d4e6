// The master 8259 interrupt controller, as far as a DOS program sees it:
// request latches, an in-service register cleared by end-of-interrupt, a mask.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/pc.h"
#include "platform/port_bus.h"

namespace vk {

using pc::kPicCommandPort;
using pc::kPicNonSpecificEoi;
inline constexpr uint16_t kPicDataPort = 0x21;
inline constexpr uint8_t kPicVectorBase = 0x08;  // IRQ 0 is INT 8

class Pic final : public PortDevice {
 public:
  void Raise(int irq) { request_ |= static_cast<uint8_t>(1u << irq); }
  // The highest-priority request that may interrupt now, or -1: the highest
  // priority (lowest number) among the pending requests and the levels in
  // service; a request there is delivered, a level in service there holds
  // back every request of its priority and below.
  int Deliverable() const {
    const unsigned pending = request_ & ~mask_ & 0xFFu;
    const unsigned both = pending | in_service_;
    if (both == 0) return -1;
    const int irq = std::countr_zero(both);
    return in_service_ >> irq & 1 ? -1 : irq;
  }
  // The CPU takes the interrupt: the request moves into service.
  void Acknowledge(int irq);
  void EndOfInterrupt();

  uint8_t in_service() const { return in_service_; }
  uint8_t requests() const { return request_; }
  uint64_t end_of_interrupts() const { return end_of_interrupts_; }

  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;

 private:
  uint8_t request_ = 0;
  uint8_t in_service_ = 0;
  uint8_t mask_ = 0;
  bool read_in_service_ = false;  // OCW3 chooses which register port 20h reads
  uint64_t end_of_interrupts_ = 0;
};

}  // namespace vk
