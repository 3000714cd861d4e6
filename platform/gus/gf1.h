// The Gravis Ultrasound's GF1 as a device of the emulated PC: 32 voices
// playing 8-bit samples from 1 MB of DRAM, mixed to 16-bit stereo at
// 617 400 / active voices Hz (44 100 Hz for 14 voices).
//
// The card decodes base+0..base+0xF and base+0x100..base+0x10F. Before any
// access it renders its output up to the present, so every register write
// takes effect at the output sample where it happens in virtual time. It
// hands its output to the machine's host in blocks (Host::OnAudio), and from
// power-on it produces a sample at every tick of its clock, silent while its
// line output is off, so the audio's timeline is virtual time itself.
//
// A 16-bit access to the data port +104h is its two bytes, +104h then +105h:
// a 16-bit register takes the whole word when its high byte arrives, and an
// 8-bit register takes the high byte (see Gf1Card::Out8). The card flags its
// voice and ramp interrupts (IRQ status port, register 8Fh) but raises no
// interrupt line on the machine; DMA goes into DRAM only, from an 8-bit
// channel, at once; MIDI, timers and sampling are not built and their
// registers are stored and ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/gus/registers.h"
#include "platform/machine.h"
#include "platform/port_bus.h"

namespace vk {

namespace gf1 {
class Chip;
}

class Gf1Card final : public PortDevice, public AudioDevice {
 public:
  // Maps the card's ports on the machine's bus; attaching it as the
  // machine's audio device (Machine::AttachAudio) is the owner's part.
  Gf1Card(Machine& machine, uint16_t base);
  ~Gf1Card() override;
  Gf1Card(const Gf1Card&) = delete;
  Gf1Card& operator=(const Gf1Card&) = delete;

  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  // The two bytes, low port first, as PortDevice's; here without a virtual
  // call each, and the data port's low byte (a latch) without a call at all.
  void Out16(uint16_t port, uint16_t value) override;
  // Renders every output sample due before `now` and hands the host all
  // that is finished.
  void RenderUntil(Nanos now) override;

  // Power-on again: the chip, its DRAM and the output clock as the
  // constructor leaves them, at the machine's time 0 (after Machine::Reset).
  void PowerOn();

  // The card as a value (its chip, DRAM, output clock and the block not
  // yet handed over), for a saved run; Restore puts it back in a card at
  // the same base, which then renders on exactly as this one did.
  class Snapshot;
  std::shared_ptr<const Snapshot> Save() const;
  void Restore(const Snapshot& snapshot);

  uint16_t base() const { return base_; }
  // The output rate, rounded down to whole hertz as hosts take it.
  uint32_t rate_hz() const;
  // The card's 1 MB of sample memory (gf1::kDramBytes), as it stands.
  const uint8_t* dram() const;
  // Output samples produced since power-on.
  int64_t frames_rendered() const { return frames_rendered_; }

 private:
  static constexpr int kBlockFrames = 512;

  void CatchUp(Nanos now);
  void RestartClock();
  void Emit();
  void TakeDma(uint8_t control);

  Machine& machine_;
  uint16_t base_;
  std::unique_ptr<gf1::Chip> chip_;
  RationalSchedule clock_;   // output sample m of the present rate falls at TimeOf(m)
  int64_t next_sample_ = 0;  // the first sample not yet rendered
  Nanos next_time_ = 0;      // its time
  int64_t frames_rendered_ = 0;
  int block_fill_ = 0;          // frames in block_ not yet handed to the host
  uint32_t block_rate_hz_ = 0;  // the rate they were rendered at
  std::unique_ptr<int16_t[]> block_;
  std::unique_ptr<int64_t[]> mix_;
  std::vector<uint8_t> dma_bytes_;  // a transfer's bytes, on their way to DRAM
};

}  // namespace vk
