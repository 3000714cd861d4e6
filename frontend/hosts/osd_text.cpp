/*
 * Builds the display's lines as plain strings and draws nothing. The part and time lines are each
 * made as a left and a right piece, which Spread pads apart to the full width, while the key help
 * keeps a fixed column of its own. No state is held between calls.
 */
#include "frontend/hosts/osd_text.h"

#include <cinttypes>
#include <cstdio>

#include "frontend/hosts/parts.h"
#include "frontend/hosts/start_point.h"

namespace vk {

namespace {

// `left`, and `right` against the line's right edge when both fit.
std::string Spread(const std::string& left, const std::string& right) {
  const size_t room = kOsdColumns;
  if (right.empty()) return left;
  // Pieces too long to fit are joined by one space and not cut, so the result can exceed the
  // width. Returning here also keeps the unsigned subtraction below from wrapping. Two pieces of
  // 14 characters get 39 - 28 = 11 spaces.
  if (left.size() + 1 + right.size() > room) return left + " " + right;
  return left + std::string(room - left.size() - right.size(), ' ') + right;
}

}  // namespace

std::string OsdPartLine(int entry, int64_t order, int64_t row) {
  char left[40], right[40];
  if (entry >= 1 && entry <= kPartCount)
    std::snprintf(left, sizeof left, "part %d/%d %s", entry, kPartCount, NameOfEntry(entry));
  else
    std::snprintf(left, sizeof left, "part -/%d %s", kPartCount, NameOfEntry(entry));
  std::snprintf(right, sizeof right, "pos %" PRId64 "  row %02" PRId64, order, row);
  return Spread(left, right);
}

std::string OsdTimeLine(Nanos shown, Nanos length, bool paused, bool recording) {
  const std::string time =
      ShowClock(shown) + " / " + (length > 0 ? ShowClock(length) : std::string("-:--.-"));
  std::string state = paused ? "paused" : "";
  if (recording) state += state.empty() ? "recording" : ", recording";
  return Spread(time, state);
}

std::string KeyHelpLine(const KeyHelp& key) {
  char line[64];
  std::snprintf(line, sizeof line, "%-14s %s", key.keys, key.does);
  return line;
}

}  // namespace vk
