// Channel 0 of the 8253/8254 interval timer, the one wired to IRQ 0.
// Input clock 1 193 182 Hz; in mode 3 the output rises (and IRQ 0 is raised)
// once per divisor input clocks. A divisor of 0 means 65 536.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/port_bus.h"

namespace vk {

using pc::kPitChannel0Port;
using pc::kPitControlPort;
using pc::kPitInputHz;

class Pit final : public PortDevice {
 public:
  // Power-on: mode 3, divisor 65 536, counting from time 0.
  Pit();

  // Asked at every bus access, so kept from one change to the next.
  Nanos NextEvent() const { return next_event_; }
  // Called by the machine at NextEvent(); returns true when IRQ 0 rises.
  bool Fire();

  uint32_t divisor() const { return divisor_; }
  uint8_t mode() const { return mode_; }
  uint64_t interrupts() const { return interrupts_; }
  void set_clock(const Nanos* now) { now_ = now; }

  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;

 private:
  void Restart(uint32_t divisor);
  uint16_t CurrentCount() const;

  const Nanos* now_ = nullptr;
  RationalSchedule schedule_;
  int64_t next_ = 1;
  Nanos next_event_ = 0;  // schedule_.TimeOf(next_)
  uint32_t divisor_ = 65536;
  uint8_t mode_ = 3;
  uint8_t access_ = 3;  // 1 low byte, 2 high byte, 3 low then high
  bool write_high_next_ = false;
  uint8_t pending_low_ = 0;
  bool latched_ = false;
  uint16_t latch_ = 0;
  bool read_high_next_ = false;
  uint64_t interrupts_ = 0;
};

}  // namespace vk
