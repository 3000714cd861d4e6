// The keyboard controller's data port (60h, scan code set 1) and the scripted
// key events that drive it. A make code is the key's code, its break code the
// same with bit 7 set. The port keeps the last code until the next key event.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/port_bus.h"

namespace vk {

using pc::kKeyboardDataPort;
using pc::kScanEsc;
inline constexpr uint16_t kKeyboardStatusPort = 0x64;
inline constexpr uint8_t kScanBreakBit = 0x80;
inline constexpr Nanos kNever = INT64_MAX;

struct KeyEvent {
  Nanos time = 0;
  uint8_t scan_code = 0;  // make code
  bool down = true;
};

// Scan code (set 1) of a key named as in --input ("esc", "enter", "space",
// "a".."z", "0".."9"), or nothing.
std::optional<uint8_t> ScanCodeForName(std::string_view name);
// The scan code of the key that types this character on a US keyboard, or 0.
uint8_t ScanCodeForCharacter(uint8_t character);
// The character a make code types (lower case), or 0.
uint8_t CharacterForScanCode(uint8_t scan_code);

class Keyboard final : public PortDevice {
 public:
  // Events are kept in time order; equal times keep the order given.
  void Schedule(const KeyEvent& event);
  // Asked at every bus access, so kept from one change to the next.
  Nanos NextEvent() const { return next_event_; }
  KeyEvent Fire() {
    const KeyEvent e = script_[next_++];
    next_event_ = next_ < script_.size() ? script_[next_].time : kNever;
    return e;
  }

  // A key event now: the port latches its code.
  void Latch(uint8_t scan_code, bool down) {
    data_ = down ? scan_code : static_cast<uint8_t>(scan_code | kScanBreakBit);
    full_ = true;
  }
  uint8_t data() const { return data_; }

  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t, uint8_t) override {}

 private:
  std::vector<KeyEvent> script_;
  size_t next_ = 0;
  Nanos next_event_ = kNever;  // the time of script_[next_], if any
  uint8_t data_ = 0;
  bool full_ = false;
};

}  // namespace vk
