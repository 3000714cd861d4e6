// The card on the PC's bus: port decoding, and the clock that decides which
// output samples are due before each access.
#include "platform/gus/gf1.h"

#include <algorithm>
#include <vector>

#include "platform/gus/chip.h"
#include "platform/gus/registers.h"

namespace vk {

using namespace gf1;

Gf1Card::Gf1Card(Machine& machine, uint16_t base)
    : machine_(machine),
      base_(base),
      chip_(std::make_unique<Chip>()),
      block_(std::make_unique<int16_t[]>(2 * kBlockFrames)),
      mix_(std::make_unique<int64_t[]>(2 * kBlockFrames)) {
  for (uint16_t offset : kRangeOffsets)
    machine_.bus().Map(static_cast<uint16_t>(base_ + offset), kRangePorts, this);
  RestartClock();
}

Gf1Card::~Gf1Card() {
  for (uint16_t offset : kRangeOffsets)
    machine_.bus().Unmap(static_cast<uint16_t>(base_ + offset), kRangePorts);
}

void Gf1Card::PowerOn() {
  chip_->PowerOn();
  next_sample_ = 0;
  next_time_ = 0;
  frames_rendered_ = 0;
  block_fill_ = 0;
  RestartClock();
}

class Gf1Card::Snapshot {
 public:
  Chip chip;
  RationalSchedule clock;
  int64_t next_sample = 0;
  Nanos next_time = 0;
  int64_t frames_rendered = 0;
  int block_fill = 0;
  uint32_t block_rate_hz = 0;
  std::vector<int16_t> block;
};

std::shared_ptr<const Gf1Card::Snapshot> Gf1Card::Save() const {
  auto s = std::make_shared<Snapshot>();
  s->chip = *chip_;
  s->clock = clock_;
  s->next_sample = next_sample_;
  s->next_time = next_time_;
  s->frames_rendered = frames_rendered_;
  s->block_fill = block_fill_;
  s->block_rate_hz = block_rate_hz_;
  s->block.assign(block_.get(), block_.get() + 2 * block_fill_);
  return s;
}

void Gf1Card::Restore(const Snapshot& s) {
  *chip_ = s.chip;
  clock_ = s.clock;
  next_sample_ = s.next_sample;
  next_time_ = s.next_time;
  frames_rendered_ = s.frames_rendered;
  block_fill_ = s.block_fill;
  block_rate_hz_ = s.block_rate_hz;
  std::copy(s.block.begin(), s.block.end(), block_.get());
}

// Into DRAM from the PC's memory on the card's 8-bit DMA channel, at
// 42h's address times 16, all of it at once: the transfer's end is there to
// read at the next look at 41h. Out of DRAM and 16-bit transfers are not built.
void Gf1Card::TakeDma(uint8_t control) {
  if (control & (kDmaFromDram | kDmaWideChannel)) return;
  dma_bytes_.clear();
  machine_.dma().Read(gf1::kDmaChannel, machine_.memory(), dma_bytes_);
  if (dma_bytes_.empty()) return;
  Chip& chip = *chip_;
  const uint8_t flip = control & kDmaInvertTopBit ? 0x80 : 0;
  uint32_t address = uint32_t{chip.ReadRegister(kRegDmaAddress)} << 4;
  for (const uint8_t b : dma_bytes_) chip.dram.Write(address++, static_cast<uint8_t>(b ^ flip));
  chip.dma_done = true;
}

uint32_t Gf1Card::rate_hz() const {
  return static_cast<uint32_t>(kVoiceClockHz / chip_->active_voices());
}

// Output sample m of the present rate falls at exactly origin + m * voices /
// 617 400 s. A new voice count starts a new schedule at the next sample due.
void Gf1Card::RestartClock() {
  Emit();  // a block holds samples of one rate
  clock_ = {next_time_, chip_->active_voices(), kVoiceClockHz};
  next_sample_ = 0;
  block_rate_hz_ = rate_hz();
}

void Gf1Card::CatchUp(Nanos now) {
  if (now <= next_time_) return;  // the sample at `now` itself already sees this access
  // Accesses come a microsecond apart and samples 22.7 us apart: most often
  // the one sample after next_time_ is the first at or after `now`, which
  // one time's division shows without the search's.
  const Nanos after = clock_.TimeOf(next_sample_ + 1);
  int64_t due = after >= now ? 1 : clock_.FirstAtOrAfter(now) - next_sample_;
  const bool due_was_one = due == 1;
  while (due > 0) {
    const int frames = static_cast<int>(std::min<int64_t>(due, kBlockFrames - block_fill_));
    chip_->Render(block_.get() + 2 * block_fill_, mix_.get(), frames);
    block_fill_ += frames;
    next_sample_ += frames;
    frames_rendered_ += frames;
    due -= frames;
    if (block_fill_ == kBlockFrames) Emit();
  }
  next_time_ = due_was_one ? after : clock_.TimeOf(next_sample_);
}

void Gf1Card::Emit() {
  if (block_fill_ > 0 && machine_.host())
    machine_.host()->OnAudio(block_.get(), static_cast<size_t>(block_fill_), block_rate_hz_);
  block_fill_ = 0;
}

void Gf1Card::RenderUntil(Nanos now) {
  CatchUp(now);
  Emit();
}

// A 16-bit access to +104h reaches the card as its two bytes, +104h then
// +105h (the PortDevice default). For a 16-bit register the low byte waits in
// a latch and the register takes the whole word when the high byte comes;
// for an 8-bit register the high byte is the write (so writing a volume word
// to the ramp bounds 07h/08h stores its high byte) and the low byte is lost.
//
// The output is rendered up to the present before a write that changes what
// it is made of: the voices, the chip's run and output state, or DRAM a voice
// may read. A write that only latches (the selects, the data port's low
// byte, the DRAM address) leaves the samples due so far as they are, so they
// wait for the next write that matters: the same samples, made in longer
// runs (an upload's five accesses a byte would otherwise render one sample
// every few bytes).
void Gf1Card::Out8(uint16_t port, uint8_t value) {
  Chip& chip = *chip_;
  switch (static_cast<uint16_t>(port - base_)) {
    case kMixControlPort:
      CatchUp(machine_.now());
      chip.mix_control = MixControl::From(value);
      break;
    case kVoiceSelectPort:
      chip.voice_select = value;
      break;
    case kRegisterSelectPort:
      chip.register_select = value;
      break;
    case kDataLowPort:
      chip.data_low = value;
      break;
    case kDataHighPort: {
      const uint8_t reg = chip.register_select;
      if (reg != kRegDramAddressLow && reg != kRegDramAddressHigh) CatchUp(machine_.now());
      const int voices = chip.active_voices();
      chip.WriteRegister(
          reg, IsWideRegister(reg) ? static_cast<uint16_t>(chip.data_low | value << 8) : value);
      if (chip.active_voices() != voices) RestartClock();
      if (reg == kRegDmaControl && (value & kDmaStart)) TakeDma(value);
      break;
    }
    case kDramDataPort:
      // With every voice stopped no sample due reads DRAM (a voice starts
      // only by a register write, which renders first).
      if (chip.any_voice_playing()) CatchUp(machine_.now());
      chip.dram.Write(chip.dram_address, value);
      break;
    default:
      break;  // MIDI, timers and the rest: not built
  }
}

void Gf1Card::Out16(uint16_t port, uint16_t value) {
  if (static_cast<uint16_t>(port - base_) == kDataLowPort)
    chip_->data_low = static_cast<uint8_t>(value);
  else
    Out8(port, static_cast<uint8_t>(value));
  Out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

// Reads of +104h give the low byte of a 16-bit register (0 for an 8-bit
// one), +105h its high byte or the 8-bit register itself.
uint8_t Gf1Card::In8(uint16_t port) {
  CatchUp(machine_.now());
  Chip& chip = *chip_;
  const uint8_t reg = chip.register_select;
  switch (static_cast<uint16_t>(port - base_)) {
    case kIrqStatusPort:
      return chip.IrqStatus();
    case kVoiceSelectPort:
      return chip.voice_select;
    case kRegisterSelectPort:
      return reg;
    case kDataLowPort:
      return IsWideRegister(reg) ? static_cast<uint8_t>(chip.ReadRegister(reg)) : 0;
    case kDataHighPort: {
      const uint16_t v = chip.ReadRegister(reg);
      return static_cast<uint8_t>(IsWideRegister(reg) ? v >> 8 : v);
    }
    case kDramDataPort:
      return chip.dram.Read(chip.dram_address);
    default:
      return PortBus::kOpenBus8;  // write-only or not built (the mix control among them)
  }
}

const uint8_t* Gf1Card::dram() const {
  return chip_->dram.bytes.get();
}

}  // namespace vk
