/*
 * Plays two sides of the display: a retrace clock advanced from outside and a palette reached
 * through ports. The caller waits for NextEvent(), then calls Fire(), which flips the retrace
 * flag, works out the following edge and tells which edge it was. A status read only looks at that
 * flag, so the answer changes when Fire() runs, not as time passes. Palette bytes go through
 * separate read and write cursors.
 */
#include "platform/vga.h"

namespace vk {

namespace {

// The colours the BIOS mode set loads into DAC entries 0..15 (the sixteen
// text colours, also the first sixteen colours of mode 13h); the rest stay
// black. Text attributes name these entries directly.
constexpr uint8_t kDefaultColours[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

}  // namespace

Vga::Vga() {
  frames_.period_num = kVgaClocksPerFrame;
  frames_.period_den = kVgaPixelClockHz;
  // 1600 clocks at 25.175 MHz come to 63 555 ns, the fraction dropped.
  retrace_length_ = static_cast<Nanos>(static_cast<__int128>(kVgaRetraceClocks) * kNanosPerSecond /
                                       kVgaPixelClockHz);
  SetMode(VideoMode::kText80x25);
  next_event_ = ComputeNextEvent();
}

Nanos Vga::ComputeNextEvent() const {
  // Fire() has already moved next_frame_ on while a retrace runs, so its start is one back: after
  // the first edge next_frame_ is 2 and the end is TimeOf(1) plus the length.
  const Nanos start = frames_.TimeOf(next_frame_ - (in_retrace_ ? 1 : 0));
  return in_retrace_ ? start + retrace_length_ : start;
}

Vga::Edge Vga::Fire() {
  if (in_retrace_) {
    in_retrace_ = false;
    next_event_ = ComputeNextEvent();
    return Edge::kRetraceEnd;
  }
  in_retrace_ = true;
  ++next_frame_;
  ++retraces_;
  next_event_ = ComputeNextEvent();
  return Edge::kRetraceStart;
}

void Vga::SetMode(VideoMode mode) {
  mode_ = mode;
  dac_.fill(0);
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) dac_[i * 3 + c] = kDefaultColours[i][c];
  write_index_ = read_index_ = 0;
  // A triple left half done before the mode set must not shift the colours that follow it.
  write_component_ = read_component_ = 0;
}

uint8_t Vga::In8(uint16_t port) {
  switch (port) {
    case kInputStatus1Port:
      return in_retrace_ ? (kStatusVerticalRetrace | kStatusDisplayDisabled) : 0;
    case kDacDataPort: {
      const uint8_t v = dac_[read_index_ * 3 + read_component_];
      if (++read_component_ == 3) {
        read_component_ = 0;
        // The 8-bit index wraps from 255 to 0, so the offset never passes 767.
        ++read_index_;
      }
      return v;
    }
    case kDacWriteIndexPort:
      return write_index_;
    default:
      return 0xFF;
  }
}

void Vga::Out8(uint16_t port, uint8_t value) {
  switch (port) {
    case kDacWriteIndexPort:
      write_index_ = value;
      write_component_ = 0;
      break;
    case kDacReadIndexPort:
      read_index_ = value;
      read_component_ = 0;
      break;
    case kDacDataPort:
      // The DAC keeps six bits; after every third byte the index moves on.
      dac_[write_index_ * 3 + write_component_] = value & 0x3F;
      if (++write_component_ == 3) {
        write_component_ = 0;
        ++write_index_;
      }
      break;
    default:
      break;
  }
}

}  // namespace vk
