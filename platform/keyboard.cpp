/*
 * Translates between characters, key names and set 1 scan codes, and keeps the keyboard's timed
 * script and its two readable ports. One table serves both directions of the translation, with 0
 * meaning no match. Scheduled events stay sorted by time from next_ onwards, and next_event_
 * mirrors the time of the first one still to come.
 */
#include "platform/keyboard.h"

#include <algorithm>

namespace vk {

namespace {

// Set 1 make codes of the main block, by the character they type unshifted.
struct KeyName {
  uint8_t character;
  uint8_t scan_code;
};
constexpr KeyName kKeys[] = {
    {'1', 0x02},    {'2', 0x03}, {'3', 0x04},  {'4', 0x05},  {'5', 0x06}, {'6', 0x07}, {'7', 0x08},
    {'8', 0x09},    {'9', 0x0A}, {'0', 0x0B},  {'-', 0x0C},  {'=', 0x0D}, {'q', 0x10}, {'w', 0x11},
    {'e', 0x12},    {'r', 0x13}, {'t', 0x14},  {'y', 0x15},  {'u', 0x16}, {'i', 0x17}, {'o', 0x18},
    {'p', 0x19},    {'[', 0x1A}, {']', 0x1B},  {'\r', 0x1C}, {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20},
    {'f', 0x21},    {'g', 0x22}, {'h', 0x23},  {'j', 0x24},  {'k', 0x25}, {'l', 0x26}, {';', 0x27},
    {'\'', 0x28},   {'`', 0x29}, {'\\', 0x2B}, {'z', 0x2C},  {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F},
    {'b', 0x30},    {'n', 0x31}, {'m', 0x32},  {',', 0x33},  {'.', 0x34}, {'/', 0x35}, {' ', 0x39},
    {27, kScanEsc}, {8, 0x0E},   {'\t', 0x0F}};

}  // namespace

std::optional<uint8_t> ScanCodeForName(std::string_view name) {
  if (name == "esc" || name == "escape") return kScanEsc;
  if (name == "enter" || name == "return") return uint8_t{0x1C};
  if (name == "space") return uint8_t{0x39};
  if (name == "backspace") return uint8_t{0x0E};
  if (name == "tab") return uint8_t{0x0F};
  if (name.size() == 1) {
    uint8_t c = static_cast<uint8_t>(name[0]);
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c | 0x20);
    // A code of 0 means the table has no such key, which becomes nullopt here.
    if (const uint8_t code = ScanCodeForCharacter(c)) return code;
  }
  return std::nullopt;
}

uint8_t ScanCodeForCharacter(uint8_t character) {
  // Setting bit 5 turns 'A' (41h) into 'a' (61h). Shift is not reported, and shifted symbols such
  // as '!' find no entry.
  if (character >= 'A' && character <= 'Z') character = static_cast<uint8_t>(character | 0x20);
  for (const KeyName& k : kKeys)
    if (k.character == character) return k.scan_code;
  return 0;
}

uint8_t CharacterForScanCode(uint8_t scan_code) {
  for (const KeyName& k : kKeys)
    if (k.scan_code == scan_code) return k.character;
  return 0;
}

void Keyboard::Schedule(const KeyEvent& event) {
  // The search starts at next_, so entries before it are never disturbed. upper_bound puts an
  // event after those of equal time, which keeps simultaneous keys in the order they were
  // scheduled.
  auto at = std::upper_bound(script_.begin() + static_cast<std::ptrdiff_t>(next_), script_.end(),
                             event.time, [](Nanos t, const KeyEvent& e) { return t < e.time; });
  script_.insert(at, event);
  // The new event may have landed in front of all the waiting ones, so the cached time is read
  // again.
  next_event_ = script_[next_].time;
}

uint8_t Keyboard::In8(uint16_t port) {
  if (port == kKeyboardDataPort) {
    // Reading the data empties the buffer but keeps the byte, so another read returns it again; a
    // status read changes nothing.
    full_ = false;
    return data_;
  }
  if (port == kKeyboardStatusPort) return full_ ? 0x1D : 0x1C;  // bit 0: output buffer full
  return 0xFF;
}

}  // namespace vk
