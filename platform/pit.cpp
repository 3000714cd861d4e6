#include "platform/pit.h"

namespace vk {

Pit::Pit() {
  Restart(65536);
}

void Pit::Restart(uint32_t divisor) {
  divisor_ = divisor;
  schedule_.origin = now_ ? *now_ : 0;
  schedule_.period_num = divisor;
  schedule_.period_den = kPitInputHz;
  next_ = 1;  // the output rises one whole period after the count is loaded
  next_event_ = schedule_.TimeOf(next_);
}

bool Pit::Fire() {
  ++next_;
  next_event_ = schedule_.TimeOf(next_);
  ++interrupts_;
  return true;
}

uint16_t Pit::CurrentCount() const {
  const Nanos now = now_ ? *now_ : 0;
  const __int128 clocks =
      static_cast<__int128>(now - schedule_.origin) * kPitInputHz / kNanosPerSecond;
  // Mode 3 counts down by two twice per period; a reader sees the count fall
  // from the divisor to 0 once per half period.
  const int64_t half = divisor_ / 2 ? divisor_ / 2 : 1;
  const int64_t into = static_cast<int64_t>(clocks % half);
  return static_cast<uint16_t>(divisor_ - 2 * into);
}

uint8_t Pit::In8(uint16_t port) {
  if (port != kPitChannel0Port) return 0xFF;
  const uint16_t value = latched_ ? latch_ : CurrentCount();
  const bool high = read_high_next_;
  if (access_ == 3) read_high_next_ = !read_high_next_;
  if (access_ != 3 || high) latched_ = false;
  if (access_ == 2 || (access_ == 3 && high)) return static_cast<uint8_t>(value >> 8);
  return static_cast<uint8_t>(value);
}

void Pit::Out8(uint16_t port, uint8_t value) {
  if (port == kPitControlPort) {
    if ((value >> 6) != 0) return;  // only channel 0 is wired to anything here
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // counter latch command
      latch_ = CurrentCount();
      latched_ = true;
      read_high_next_ = false;
      return;
    }
    access_ = access;
    mode_ = (value >> 1) & 7;
    write_high_next_ = false;
    read_high_next_ = false;
    return;
  }
  if (port != kPitChannel0Port) return;
  uint32_t count = 0;
  if (access_ == 3) {
    if (!write_high_next_) {
      pending_low_ = value;
      write_high_next_ = true;
      return;
    }
    write_high_next_ = false;
    count = static_cast<uint32_t>(pending_low_ | (value << 8));
  } else if (access_ == 1) {
    count = value;
  } else {
    count = static_cast<uint32_t>(value << 8);
  }
  Restart(count == 0 ? 65536 : count);
}

}  // namespace vk
