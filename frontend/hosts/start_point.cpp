/*
 * Decides when the presentation begins, by show time or by running entry and row. The host asks
 * Reached repeatedly; once it has answered true, that answer is latched and the machine is no
 * longer consulted.
 */
#include "frontend/hosts/start_point.h"

#include <cstdio>

#include "frontend/hosts/parts.h"

namespace vk {

bool StartPoint::Reached(const Machine& machine, Nanos waited) {
  if (reached_) return true;
  if (by_time()) {
    reached_ = machine.now() - waited >= time_;
    return reached_;
  }
  if (!entry_watch_) {
    // The addresses found are kept for later calls, so those calls must pass the same machine and
    // its watch list must stay in place.
    for (const Machine::Watch& w : machine.watches()) {
      if (w.name == "entry") entry_watch_ = &w;
      if (w.name == "PartClock") row_watch_ = &w;
    }
    if (!entry_watch_) return false;
  }
  const int64_t entry = static_cast<int64_t>(Machine::ReadWatch(*entry_watch_));
  if (entry < entry_) return false;
  // The part clock counts from the entry's start; a later entry is past any row of it.
  reached_ = entry > entry_ || row_ == 0 ||
             (row_watch_ && static_cast<int64_t>(Machine::ReadWatch(*row_watch_)) >= row_);
  return reached_;
}

std::string StartPoint::Describe() const {
  if (by_time()) return ShowClock(time_);
  std::string s = "entry " + std::to_string(entry_) + ", " + NameOfEntry(entry_);
  if (row_ > 0) s += ", row " + std::to_string(row_);
  return s;
}

StartPoint StartOf(const Options& options) {
  // A start time takes precedence over a start entry.
  if (options.start_time) return StartPoint::AtTime(*options.start_time);
  return StartPoint(options.start_entry);
}

std::string ShowClock(Nanos t) {
  if (t < 0) t = 0;
  // Cut to tenths, not rounded, so no carry into seconds is needed: 65.97 s gives 659 tenths and
  // reads 1:05.9.
  const int64_t tenths = t / (kNanosPerSecond / 10);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d.%d", static_cast<int>(tenths / 600),
                static_cast<int>(tenths / 10 % 60), static_cast<int>(tenths % 10));
  return text;
}

}  // namespace vk
