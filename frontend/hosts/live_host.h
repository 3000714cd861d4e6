// What the hosts that show the show as it plays (the window, the page) share:
// the pictures kept until their sound is heard, and keys that are down long
// enough for the program to see them.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace vk {

// Finished pictures kept for the moment their sound is heard (about 170 ms:
// the page keeps 100 ms of sound ahead, the window 50).
inline constexpr size_t kKeptPictures = 12;

// A finished picture, copied out of the machine.
struct KeptPicture {
  uint64_t number = 0;
  Nanos time = 0;
  VideoMode mode = VideoMode::kText80x25;
  std::array<uint8_t, kScreenBytes> pixels{};
  std::array<uint8_t, kDacBytes> dac{};
  uint8_t cursor_row = 0, cursor_column = 0;
  bool valid = false;

  void Keep(const Picture& p) {
    number = p.number;
    time = p.time;
    mode = p.mode;
    std::memcpy(pixels.data(), p.pixels,
                p.mode == VideoMode::kGraphics320x200 ? kScreenBytes : kTextBytes);
    std::memcpy(dac.data(), p.dac, kDacBytes);
    cursor_row = p.cursor_row;
    cursor_column = p.cursor_column;
    valid = true;
  }
  Picture View() const {
    Picture p;
    p.number = number;
    p.time = time;
    p.mode = mode;
    p.pixels = pixels.data();
    p.dac = dac.data();
    p.cursor_row = cursor_row;
    p.cursor_column = cursor_column;
    return p;
  }
};

using KeptPictures = std::array<KeptPicture, kKeptPictures>;

// The newest kept picture whose time has been heard, the oldest kept one
// when none has, or none when nothing is kept yet.
inline const KeptPicture* NewestHeard(const KeptPictures& kept, Nanos heard) {
  const KeptPicture* best = nullptr;
  const KeptPicture* oldest = nullptr;
  for (const KeptPicture& k : kept) {
    if (!k.valid) continue;
    if (!oldest || k.time < oldest->time) oldest = &k;
    if (k.time <= heard && (!best || k.time > best->time)) best = &k;
  }
  return best ? best : oldest;
}

// A quick tap (or a synthetic one) may go down and up before any virtual
// time passes; its release waits until the key has been down for
// kShortestPress, so that a program polling port 60h once a frame sees the
// make code.
class KeyPresses {
 public:
  // The shortest time a key is down for the machine: three pictures.
  static constexpr Nanos kShortestPress = 43'000'000;

  void Key(Machine& machine, uint8_t code, bool down, uint8_t character) {
    const Nanos due = pressed_at_[code & 0x7F] + kShortestPress;
    if (!down && due > machine.now()) {
      held_releases_.push_back({due, code, false});
      return;
    }
    if (down) pressed_at_[code & 0x7F] = machine.now();
    machine.KeyNow(code, down, down ? character : 0);
  }
  // Releases held back reach the machine once their key has been down long enough.
  void ReleaseDue(Machine& machine) {
    std::erase_if(held_releases_, [&](const KeyEvent& k) {
      if (k.time > machine.now()) return false;
      machine.KeyNow(k.scan_code, false);
      return true;
    });
  }

 private:
  std::array<Nanos, 128> pressed_at_{};
  std::vector<KeyEvent> held_releases_;
};

}  // namespace vk
