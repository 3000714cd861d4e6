// Where the presentation begins: at power-on, at a running-order entry
// (--start-entry, Page Up and Down, Home), at a row of an entry (a click on
// the display's bar) or at a time of the show (--start-time, the arrow
// keys). Before it the host shows, plays and keeps nothing; the show runs
// there at full speed, unseen and unheard.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/cli/options.h"
#include "platform/clock.h"
#include "platform/machine.h"

namespace vk {

class StartPoint {
 public:
  // From power-on.
  StartPoint() = default;
  // At the first picture for which the show's running entry is `entry` or
  // later (0: from power-on), and, within `entry`, its part clock `row` or later.
  explicit StartPoint(int entry, int64_t row = 0)
      : entry_(entry), row_(row), reached_(entry == 0 && row == 0) {}
  // At the first picture whose time in the show is `show_time` or later.
  static StartPoint AtTime(Nanos show_time) {
    StartPoint s;
    s.time_ = show_time;
    s.reached_ = show_time <= 0;
    return s;
  }

  // True from the picture at which the start is reached on. `waited`: the
  // virtual time the dialogue spent waiting for the person's keys, which
  // the show's time leaves out.
  bool Reached(const Machine& machine, Nanos waited = 0);
  bool reached() const { return reached_; }
  // The presentation begins with the machine, the sound before the first picture.
  bool from_power_on() const { return entry_ == 0 && row_ == 0 && time_ <= 0; }
  int entry() const { return entry_; }
  bool by_time() const { return time_ >= 0; }
  Nanos time() const { return time_; }
  // "entry 3, scene", "0:42.0": for the title and messages.
  std::string Describe() const;

 private:
  int entry_ = 0;
  int64_t row_ = 0;
  Nanos time_ = -1;  // -1: by entry
  bool reached_ = true;
  const Machine::Watch* entry_watch_ = nullptr;
  const Machine::Watch* row_watch_ = nullptr;
};

// Where the options say the presentation begins.
StartPoint StartOf(const Options& options);

// A time of the show as the display writes it: M:SS.s.
std::string ShowClock(Nanos t);

}  // namespace vk
