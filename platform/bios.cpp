// The machine's BIOS: the boot, the video mode set, the console's teletype
// output, the timer tick and the keyboard buffer.
#include <cstring>

#include "platform/machine.h"
#include "platform/pc.h"

namespace vk {

namespace {

constexpr uint32_t kBiosTickCount = 0x46C;
constexpr uint32_t kBiosMidnight = 0x470;
constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint32_t kKeyBufferHead = 0x41A;
constexpr uint32_t kKeyBufferTail = 0x41C;
constexpr uint16_t kKeyBufferStart = 0x1E;
constexpr uint16_t kKeyBufferEnd = 0x3E;
constexpr uint8_t kTextAttribute = 0x07;  // light grey on black

}  // namespace

// Power-on: the BIOS timer handler in INT 8, an empty keyboard buffer, text mode.
void Machine::BiosBoot() {
  state_.handlers.push_back({kBiosTimerHandler, &Machine::BiosTimerInterrupt});
  SetVector(kPicVectorBase, kBiosTimerHandler);
  Poke16(kKeyBufferHead, kKeyBufferStart);
  Poke16(kKeyBufferTail, kKeyBufferStart);
  BiosSetMode(pc::kModeText);
}

void Machine::BiosSetMode(uint8_t mode) {
  if (mode == pc::kModeGraphics) {
    state_.vga.SetMode(VideoMode::kGraphics320x200);
    std::memset(screen(), 0, kScreenBytes);
  } else {
    state_.vga.SetMode(VideoMode::kText80x25);
    uint8_t* text = text_screen();
    for (int i = 0; i < kTextColumns * kTextRows; ++i) {
      text[i * 2] = ' ';
      text[i * 2 + 1] = kTextAttribute;
    }
    state_.cursor_row = state_.cursor_column = 0;
  }
}

void Machine::Scroll() {
  uint8_t* text = text_screen();
  std::memmove(text, text + kTextColumns * 2, (kTextRows - 1) * kTextColumns * 2);
  for (int i = 0; i < kTextColumns; ++i) {
    text[(kTextRows - 1) * kTextColumns * 2 + i * 2] = ' ';
    text[(kTextRows - 1) * kTextColumns * 2 + i * 2 + 1] = kTextAttribute;
  }
}

// INT 10h function 0Eh: one character at the cursor, which moves on; the
// screen scrolls at its foot.
void Machine::BiosTeletype(uint8_t c) {
  switch (c) {
    case '\r':
      state_.cursor_column = 0;
      return;
    case '\n':
      if (++state_.cursor_row == kTextRows) {
        Scroll();
        state_.cursor_row = kTextRows - 1;
      }
      return;
    case 7:  // bell
      return;
    case 8:  // backspace moves the cursor only
      if (state_.cursor_column > 0) --state_.cursor_column;
      return;
    default:
      break;
  }
  uint8_t* cell = text_screen() + (state_.cursor_row * kTextColumns + state_.cursor_column) * 2;
  cell[0] = c;
  cell[1] = kTextAttribute;
  if (++state_.cursor_column == kTextColumns) {
    state_.cursor_column = 0;
    if (++state_.cursor_row == kTextRows) {
      Scroll();
      state_.cursor_row = kTextRows - 1;
    }
  }
}

uint32_t Machine::bios_ticks() const {
  return static_cast<uint32_t>(Peek16(kBiosTickCount) |
                               (uint32_t{Peek16(kBiosTickCount + 2)} << 16));
}

// INT 8 as the BIOS has it: count the tick (wrapping at midnight), then
// acknowledge the interrupt controller.
void Machine::BiosTimerInterrupt() {
  Machine& m = CurrentMachine();
  uint32_t ticks = m.bios_ticks() + 1;
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    m.Poke8(kBiosMidnight, 1);
  }
  m.Poke16(kBiosTickCount, static_cast<uint16_t>(ticks));
  m.Poke16(kBiosTickCount + 2, static_cast<uint16_t>(ticks >> 16));
  m.Out8(kPicCommandPort, kPicNonSpecificEoi);
}

bool Machine::BiosKeyWaiting() const {
  return Peek16(kKeyBufferHead) != Peek16(kKeyBufferTail);
}

// INT 16h function 00h, once a key is waiting: takes it from the buffer.
uint8_t Machine::BiosTakeKey() {
  const uint16_t head = Peek16(kKeyBufferHead);
  const uint8_t character = Peek8(0x400 + head);
  uint16_t next = static_cast<uint16_t>(head + 2);
  if (next >= kKeyBufferEnd) next = kKeyBufferStart;
  Poke16(kKeyBufferHead, next);
  return character;
}

bool Machine::BiosBufferKey(uint8_t character, uint8_t scan_code) {
  const uint16_t tail = Peek16(kKeyBufferTail);
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= kKeyBufferEnd) next = kKeyBufferStart;
  if (next == Peek16(kKeyBufferHead)) return false;  // full: the BIOS would beep
  Poke8(0x400 + tail, character);
  Poke8(0x400 + tail + 1, scan_code);
  Poke16(kKeyBufferTail, next);
  return true;
}

void Machine::TypeKeys(const std::string& characters) {
  state_.typed += characters;
  FeedTypedKeys();
}

void Machine::FeedTypedKeys() {
  while (state_.typed_next < state_.typed.size()) {
    const uint8_t c = static_cast<uint8_t>(state_.typed[state_.typed_next]);
    if (!BiosBufferKey(c, ScanCodeForCharacter(c))) break;
    ++state_.typed_next;
  }
}

void Machine::KeyNow(uint8_t scan_code, bool down, uint8_t character) {
  state_.keyboard.Latch(scan_code, down);
  if (!down) return;
  if (character == 0) character = CharacterForScanCode(scan_code);
  if (character != 0) BiosBufferKey(character, scan_code);
}

}  // namespace vk
