/*
 * Keeps one status line on standard error, rewritten in place. The first Update records where the
 * render began, and later figures are differences from that point, passed to ProgressText for
 * wording. Put and Clear share a flag telling whether the line is on the terminal.
 */
#include "frontend/hosts/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontend/cli/options.h"
#include "frontend/outputs/capture.h"

namespace vk {

namespace {

// Redrawn at most this often: the terminal's work stays nothing beside the show's.
constexpr Nanos kRedrawNanos = 250'000'000;

}  // namespace

bool WantsProgress(const Options& options, bool stderr_is_terminal) {
  return stderr_is_terminal && options.headless && !options.quiet && !options.list_parts &&
         AsksForFiles(options);
}

std::string ProgressText(double fraction, double start, Nanos show, Nanos wall) {
  char text[96];
  // Rounded down, so 100% appears only once the fraction reaches 1.
  const int percent = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
  // Without progress or elapsed time there is no rate to work from, and the divisions below could
  // be by zero.
  if (wall <= 0 || show <= 0 || fraction <= start) {
    std::snprintf(text, sizeof text, "vornalisk: %3d%% of the show", percent);
    return text;
  }
  const double speed = static_cast<double>(show) / static_cast<double>(wall);
  // Scales the time spent by the share left over the share done in this run: from 0.5 to 0.6 in 10
  // s leaves 10 * 0.4 / 0.1 = 40 s.
  const double left_s =
      static_cast<double>(wall) / kNanosPerSecond * (1 - fraction) / (fraction - start);
  const long left = std::lround(std::max(left_s, 0.0));
  std::snprintf(text, sizeof text, "vornalisk: %3d%% of the show, %.1fx real time, %ld:%02ld left",
                percent, speed, left / 60, left % 60);
  return text;
}

void ProgressLine::Update(double fraction, Nanos show, Nanos now, bool below_text) {
  if (!enabled_) return;
  if (!started_) {
    started_ = true;
    first_fraction_ = fraction;
    first_show_ = show;
    first_wall_ = now;
    // Backdated by one interval so that the first call draws at once.
    drawn_at_ = now - kRedrawNanos;
  }
  if (now - drawn_at_ < kRedrawNanos) return;
  drawn_at_ = now;
  // Needed only when the line is not on the terminal yet, since a redraw would otherwise move down
  // a row each time.
  if (!shown_ && below_text) std::fputc('\n', stderr);
  Put(ProgressText(fraction, first_fraction_, show - first_show_, now - first_wall_));
}

void ProgressLine::Say(const std::string& text) {
  if (enabled_) Put("vornalisk: " + text);
}

void ProgressLine::Put(const std::string& text) {
  // Back to the line's start, the text, the rest of the old line cleared.
  std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace vk
