// What the window's on-screen display and its key help say, as text (the
// window draws them over the picture, 39 characters a line).
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace vk {

// The characters a line of the display holds.
inline constexpr int kOsdColumns = 39;

// "part 3/7 scene        pos 12  row 34": the running-order entry (0:
// before the show) and the song's order position and row.
std::string OsdPartLine(int entry, int64_t order, int64_t row);
// "0:13.2 / 1:05.9   paused, recording": the show's time of the picture
// shown and its whole length (0: not known), and what the window is doing.
std::string OsdTimeLine(Nanos shown, Nanos length, bool paused, bool recording);

// One line of the key help (F1 or H): the keys, and what they do.
struct KeyHelp {
  const char* keys;
  const char* does;
};
inline constexpr KeyHelp kWindowKeys[] = {
    {"Esc", "the show's own key"},
    {"Page Down, Up", "the next, previous part"},
    {"Home", "this part from its start"},
    {"Left, Right", "5 s back, 5 s on"},
    {"click the bar", "there (display on)"},
    {"Pause or P", "pause, and go on"},
    {"+ and -, M", "louder, softer; mute"},
    {"O", "the on-screen display"},
    {"F9", "start, stop a recording"},
    {"F12", "a screenshot"},
    {"F11, Alt+Enter", "fullscreen"},
    {"F1 or H", "this help"},
    {"Q or Ctrl+Q", "quit"},
    {"drop a module", "play it with the show"},
};
// A line of the key help: the keys in a column of their own.
std::string KeyHelpLine(const KeyHelp& key);

}  // namespace vk
