// The VGA as a DOS program sees it: the DAC (256 colours of 6-bit red, green,
// blue), input status register 1 with its vertical-retrace bit, and the frame
// timing of mode 13h: 25.175 MHz pixel clock, 800 clocks a line, 449 lines a
// frame (70.086 Hz), the vertical sync pulse two lines long.
#pragma once

#include <array>
#include <cstdint>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "platform/port_bus.h"

namespace vk {

using pc::kDacDataPort;
using pc::kDacWriteIndexPort;
using pc::kInputStatus1Port;
using pc::kStatusVerticalRetrace;
inline constexpr uint16_t kDacReadIndexPort = 0x3C7;
inline constexpr uint8_t kStatusDisplayDisabled = 0x01;

inline constexpr int64_t kVgaPixelClockHz = 25'175'000;
inline constexpr int64_t kVgaClocksPerFrame = 800 * 449;
inline constexpr int64_t kVgaRetraceClocks = 800 * 2;

class Vga final : public PortDevice {
 public:
  Vga();

  enum class Edge { kRetraceStart, kRetraceEnd };
  // Asked at every bus access, so kept from one edge to the next.
  Nanos NextEvent() const { return next_event_; }
  Edge Fire();  // at NextEvent()

  bool in_retrace() const { return in_retrace_; }
  uint64_t retraces() const { return retraces_; }
  const std::array<uint8_t, kDacBytes>& dac() const { return dac_; }
  VideoMode mode() const { return mode_; }
  // The BIOS mode set: the mode changes and the DAC takes its default colours.
  void SetMode(VideoMode mode);
  Nanos FrameTime(int64_t frame) const { return frames_.TimeOf(frame); }

  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;

 private:
  Nanos ComputeNextEvent() const;

  RationalSchedule frames_;  // frame k's retrace starts at TimeOf(k), k >= 1
  Nanos retrace_length_ = 0;
  int64_t next_frame_ = 1;
  bool in_retrace_ = false;
  Nanos next_event_ = 0;  // ComputeNextEvent() of the state above
  uint64_t retraces_ = 0;
  VideoMode mode_ = VideoMode::kText80x25;
  std::array<uint8_t, kDacBytes> dac_{};
  uint8_t write_index_ = 0;
  uint8_t read_index_ = 0;
  uint8_t write_component_ = 0;
  uint8_t read_component_ = 0;
};

}  // namespace vk
