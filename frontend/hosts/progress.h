// The line a headless render keeps on standard error while it works: how
// far through the show it is, how fast against real time, how long is left.
// Only for a person at a terminal: never in a pipe or a file, nor with --quiet.
#pragma once

#include <string>

#include "platform/clock.h"

namespace vk {

struct Options;

// True when a run with `options` shows the line, its standard error being a
// terminal or not.
bool WantsProgress(const Options& options, bool stderr_is_terminal);

// The line itself: `fraction` of the show done, of which all but `start`
// (where the render began: --start-entry) in `wall` nanoseconds of real
// time, `show` nanoseconds of the show's own.
std::string ProgressText(double fraction, double start, Nanos show, Nanos wall);

class ProgressLine {
 public:
  explicit ProgressLine(bool enabled) : enabled_(enabled) {}
  // At each picture, with the host's monotonic time; redrawn a few times a second.
  // `below_text`: the console's last line is unfinished on the terminal,
  // so the line starts on the next one.
  void Update(double fraction, Nanos show, Nanos now, bool below_text);
  // Takes the line off the terminal (before the console writes, at the end).
  void Clear();
  // Says what is being done now in place of the figures ("finishing show.mp4").
  void Say(const std::string& text);

 private:
  void Put(const std::string& text);

  bool enabled_;
  bool shown_ = false;
  bool started_ = false;
  double first_fraction_ = 0;
  Nanos first_show_ = 0, first_wall_ = 0, drawn_at_ = 0;
};

}  // namespace vk
