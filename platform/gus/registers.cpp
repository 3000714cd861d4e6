// The GF1's register file: what a write through the data ports does, and
// what a read returns.
#include <algorithm>
#include <utility>

#include "platform/gus/chip.h"
#include "platform/gus/volume.h"

namespace vk::gf1 {

namespace {

// Both counts are powers of two, so count minus one masks any written byte to a valid index: a
// voice select of 25h picks voice 5, a pan of 1Ah becomes 0Ah.
constexpr uint8_t kVoiceSelectMask = kVoices - 1;
constexpr uint8_t kPanMask = kPanPositions - 1;

// Every register type gives back the byte it was made from.
constexpr bool RoundTrips() {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    if (MixControl::From(byte).raw() != byte || ResetRegister::From(byte).raw() != byte ||
        ActiveVoicesRegister::From(byte).raw() != byte || VoiceControl::From(byte).raw() != byte ||
        RampRate::From(byte).raw() != byte || RampControl::From(byte).raw() != byte)
      return false;
  }
  return true;
}
static_assert(RoundTrips());
// 03h sets both the stopped and the stop bit, so a default voice or ramp does not run until a
// program writes its control register.
static_assert(VoiceControl{}.raw() == 0x03 && RampControl{}.raw() == 0x03 &&
              MixControl{}.raw() == 0x03);

}  // namespace

Chip::Chip() {
  Reset();
}

// Reset leaves DRAM, the port latches, mix control, reset_ and other_ alone, so they are cleared
// here.
void Chip::PowerOn() {
  dram.Clear();
  voice_select = 0;
  register_select = 0;
  data_low = 0;
  mix_control = {};
  dram_address = 0;
  reset_ = {};
  other_.fill(0);
  Reset();
}

// Also runs on a 4Ch write with bit 0 clear, so samples already in DRAM outlive it.
void Chip::Reset() {
  for (Voice& v : voices) {
    v = Voice{};
    UpdateGains(v);
  }
  active_voices_ = kMinActiveVoices;
  active_voices_register_ = kActiveVoicesAtReset;
  NoteVoicesPlaying();
}

// Caches whether an active voice plays. Call it after any change to a voice's control or to the
// active count; a running voice 20 does not count while 14 are active.
void Chip::NoteVoicesPlaying() {
  any_voice_playing_ = false;
  for (int n = 0; n < active_voices_; ++n) any_voice_playing_ |= voices[n].Playing();
}

void Chip::WriteRegister(uint8_t reg, uint16_t value) {
  const auto byte = static_cast<uint8_t>(value);
  switch (reg) {
    case kRegActiveVoices:
      active_voices_register_ = ActiveVoicesRegister::From(byte);
      // The register keeps the byte as written and only the count is raised: CDh gives 13 + 1 = 14
      // voices, while 05h also plays 14 yet reads back as 05h.
      active_voices_ = std::max(active_voices_register_.voices_minus_one + 1, kMinActiveVoices);
      NoteVoicesPlaying();
      return;
    case kRegDramAddressLow:
      // Each half leaves the other in place, so the two may come in either order: 03h to 44h and
      // 1234h to 43h make 031234h.
      dram_address = (dram_address & 0xFF0000) | value;
      return;
    case kRegDramAddressHigh:
      dram_address = (dram_address & 0xFFFF) | uint32_t{byte} << 16;
      return;
    case kRegReset:
      reset_ = ResetRegister::From(byte);
      if (!reset_.run) Reset();
      return;
    default:
      break;
  }
  // 0Eh is one past the last voice register; anything else not handled above is only stored.
  if (reg < kRegActiveVoices)
    WriteVoiceRegister(voices[voice_select & kVoiceSelectMask], reg, value);
  else
    other_[reg] = value;
}

void Chip::WriteVoiceRegister(Voice& v, uint8_t reg, uint16_t value) {
  const auto byte = static_cast<uint8_t>(value);
  switch (reg) {
    case kRegVoiceControl:
      // The pending bit comes from the written byte too, so a write with bit 7 clear drops a
      // pending wave interrupt.
      v.control = VoiceControl::From(byte);
      NoteVoicesPlaying();
      break;
    case kRegFrequency:
      v.frequency = value;
      break;
    case kRegLoopStartHigh:
      v.loop_start = WithHigh(v.loop_start, value);
      break;
    case kRegLoopStartLow:
      v.loop_start = WithLow(v.loop_start, value & kBoundaryLowMask);
      break;
    case kRegEndHigh:
      v.end = WithHigh(v.end, value);
      break;
    case kRegEndLow:
      v.end = WithLow(v.end, value & kBoundaryLowMask);
      break;
    case kRegRampRate:
      v.ramp_rate = RampRate::From(byte);
      break;
    case kRegRampStart:
      v.ramp_start = byte;
      break;
    case kRegRampEnd:
      v.ramp_end = byte;
      break;
    case kRegVolume:
      // The bits shifted out are lost and read back as zero. The gains depend on volume and pan,
      // so both writes refresh them.
      v.volume = static_cast<uint16_t>(value >> kVolumeShift);
      UpdateGains(v);
      break;
    case kRegPositionHigh:
      v.position = WithHigh(v.position, value);
      break;
    case kRegPositionLow:
      v.position = WithLow(v.position, value);
      break;
    case kRegPan:
      v.pan = byte & kPanMask;
      UpdateGains(v);
      break;
    case kRegRampControl:
      v.ramp_control = RampControl::From(byte);
      // The count restarts on every control write, even one repeating the same byte.
      v.ramp_count = 0;
      break;
    default:
      break;
  }
}

// Not const, because reading 8Fh or 41h changes what the next read returns.
uint16_t Chip::ReadRegister(uint8_t reg) {
  switch (reg) {
    case kRegReadActiveVoices:
      return active_voices_register_.raw();
    case kRegReadIrqSource:
      return TakeIrqSource();
    case kRegDramAddressLow:
      return static_cast<uint16_t>(dram_address);
    case kRegDramAddressHigh:
      return static_cast<uint16_t>(dram_address >> 16 & 0xFF);
    case kRegReset:
      return reset_.raw();
    default:
      break;
  }
  // DMA control (41h) reads its transfer's end once (bit 6); sampling
  // control (49h) is "read to clear" too, but its pending bit is never set
  // here, so a read returns what was written.
  if (reg == kRegDmaControl) {
    // With 21h stored and a transfer ended, the first read gives 61h and the next 21h; a bit 6 the
    // program wrote itself is masked out.
    const uint16_t done = std::exchange(dma_done, false) ? kDmaDone : 0;
    return static_cast<uint16_t>((other_[reg] & ~kDmaDone) | done);
  }
  // Covers 80h to 8Dh. Reading 00h to 0Dh falls through to other_, not to the voice.
  if (reg >= kRegReadBase && reg < kRegReadBase + kRegActiveVoices)
    return ReadVoiceRegister(voices[voice_select & kVoiceSelectMask],
                             static_cast<uint8_t>(reg - kRegReadBase));
  return other_[reg];
}

uint16_t Chip::ReadVoiceRegister(const Voice& v, uint8_t reg) {
  switch (reg) {
    case kRegVoiceControl:
      return v.control.raw();
    case kRegFrequency:
      return v.frequency;
    case kRegLoopStartHigh:
      return HighOf(v.loop_start);
    case kRegLoopStartLow:
      return LowOf(v.loop_start);
    case kRegEndHigh:
      return HighOf(v.end);
    case kRegEndLow:
      return LowOf(v.end);
    case kRegRampRate:
      return v.ramp_rate.raw();
    case kRegRampStart:
      return v.ramp_start;
    case kRegRampEnd:
      return v.ramp_end;
    case kRegVolume:
      return static_cast<uint16_t>(v.volume << kVolumeShift);
    case kRegPositionHigh:
      return HighOf(v.position);
    case kRegPositionLow:
      return LowOf(v.position);
    case kRegPan:
      return v.pan;
    // Only ramp control (0Dh) gets here, as ReadRegister passes no number above it.
    default:
      return v.ramp_control.raw();
  }
}

// 8Fh: the lowest voice with an interrupt pending and which kinds are;
// reading clears that voice's.
uint8_t Chip::TakeIrqSource() {
  // Scans all 32 voices, active or not. Voice 3 with only a wave interrupt returns 63h; repeated
  // reads work through the remaining voices until FFh.
  for (int n = 0; n < kVoices; ++n) {
    Voice& v = voices[n];
    const bool wave = v.control.irq_pending, ramp = v.ramp_control.irq_pending;
    if (!wave && !ramp) continue;
    v.control.irq_pending = false;
    v.ramp_control.irq_pending = false;
    return IrqSource{.voice = static_cast<uint8_t>(n), .wave = wave, .ramp = ramp}.raw();
  }
  return IrqSource::kNone;
}

uint8_t Chip::IrqStatus() const {
  // Qualified because this method's own name hides the type. Unlike 8Fh, this clears nothing; both
  // kinds pending give 60h.
  gf1::IrqStatus status;
  for (const Voice& v : voices) {
    status.wave = status.wave || v.control.irq_pending;
    status.ramp = status.ramp || v.ramp_control.irq_pending;
  }
  return status.raw();
}

}  // namespace vk::gf1
