// The machine's BIOS: the video mode set, the timer tick, the keyboard buffer.
#include <cstring>

#include "platform/machine.h"

namespace vk {

namespace {

constexpr uint32_t kBiosTickCount = 0x46C;
constexpr uint32_t kBiosMidnight = 0x470;
constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint32_t kKeyBufferHead = 0x41A;
constexpr uint32_t kKeyBufferTail = 0x41C;
constexpr uint16_t kKeyBufferStart = 0x1E;
constexpr uint16_t kKeyBufferEnd = 0x3E;
constexpr uint8_t kTextAttribute = 0x07;

}  // namespace

void Machine::BiosSetMode(uint8_t mode) {
  if (mode == 0x13) {
    vga_.SetMode(VideoMode::kGraphics320x200);
    std::memset(screen(), 0, kScreenBytes);
  } else {
    vga_.SetMode(VideoMode::kText80x25);
    uint8_t* text = text_screen();
    for (int i = 0; i < kTextColumns * kTextRows; ++i) {
      text[i * 2] = ' ';
      text[i * 2 + 1] = kTextAttribute;
    }
    cursor_row_ = cursor_column_ = 0;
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
  typed_ += characters;
  FeedTypedKeys();
}

void Machine::FeedTypedKeys() {
  while (typed_next_ < typed_.size()) {
    const uint8_t c = static_cast<uint8_t>(typed_[typed_next_]);
    if (!BiosBufferKey(c, ScanCodeForCharacter(c))) break;
    ++typed_next_;
  }
}

void Machine::KeyNow(uint8_t scan_code, bool down, uint8_t character) {
  keyboard_.Latch(scan_code, down);
  if (!down) return;
  if (character == 0) character = CharacterForScanCode(scan_code);
  if (character != 0) BiosBufferKey(character, scan_code);
}

// ---------------------------------------------------------------- the rest

void Machine::FlushAudio() {
  for (AudioDevice* d : audio_) d->RenderUntil(now_);
}

void Machine::AddWatch(std::string name, const void* address, int bytes, bool is_signed) {
  for (Watch& w : watches_) {
    if (w.name == name) {
      w = {std::move(name), address, bytes, is_signed};
      return;
    }
  }
  watches_.push_back({std::move(name), address, bytes, is_signed});
}

int64_t Machine::ReadWatch(const Watch& w) {
  switch (w.bytes) {
    case 1: {
      uint8_t v;
      std::memcpy(&v, w.address, 1);
      return w.is_signed ? int64_t{static_cast<int8_t>(v)} : int64_t{v};
    }
    case 2: {
      uint16_t v;
      std::memcpy(&v, w.address, 2);
      return w.is_signed ? int64_t{static_cast<int16_t>(v)} : int64_t{v};
    }
    case 4: {
      uint32_t v;
      std::memcpy(&v, w.address, 4);
      return w.is_signed ? int64_t{static_cast<int32_t>(v)} : int64_t{v};
    }
    default: {
      int64_t v;
      std::memcpy(&v, w.address, 8);
      return v;
    }
  }
}

Picture Machine::CurrentPicture() const {
  Picture p;
  p.number = vga_.retraces() - 1;
  p.time = now_;
  p.mode = vga_.mode();
  const uint32_t segment = p.mode == VideoMode::kGraphics320x200 ? kGraphicsSegment : kTextSegment;
  p.pixels = memory_.data() + segment * 16;
  p.dac = vga_.dac().data();
  p.cursor_row = cursor_row_;
  p.cursor_column = cursor_column_;
  return p;
}

}  // namespace vk
