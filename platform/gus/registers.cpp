// The GF1's register file: what a write through the data ports does, and
// what a read returns.
#include <algorithm>

#include "platform/gus/chip.h"
#include "platform/gus/volume.h"

namespace vk::gf1 {

namespace {

constexpr uint8_t kVoiceSelectMask = kVoices - 1;
constexpr uint8_t kActiveVoicesMask = 0x1F;
constexpr uint8_t kPanMask = kPanPositions - 1;
constexpr uint8_t kIrqSourceVoiceFixed = 0x20;
// Read back from 8Fh: bits 7 and 6 are clear while a wave or a ramp interrupt is pending.
constexpr uint8_t kIrqSourceNoWave = 0x80;
constexpr uint8_t kIrqSourceNoRamp = 0x40;
constexpr uint8_t kIrqSourceNone = 0xFF;

}  // namespace

Chip::Chip() {
  Reset();
}

// Reset restores only the voices and the active-voice count, so the DRAM, the port latches, the
// DRAM address and the plain stored registers have to be cleared here.
void Chip::PowerOn() {
  dram.Clear();
  voice_select = 0;
  register_select = 0;
  data_low = 0;
  mix_control = 0x03;
  dram_address = 0;
  reset_ = 0;
  other_.fill(0);
  Reset();
}

void Chip::Reset() {
  for (Voice& v : voices) {
    v = Voice{};
    // A fresh Voice has both gains at 0, but volume 0 still maps to a gain of 256 in units of
    // 2^-24. Without this call the gains would disagree with the volume and pan until one of them
    // is written.
    UpdateGains(v);
  }
  active_voices_ = kMinActiveVoices;
  active_voices_register_ = 0xC0 | (kMinActiveVoices - 1);
}

void Chip::WriteRegister(uint8_t reg, uint16_t value) {
  const auto byte = static_cast<uint8_t>(value);
  switch (reg) {
    case kRegActiveVoices:
      active_voices_register_ = byte;
      // Bits 4..0 hold the count less one, so DFh asks for 1Fh + 1 = 32 voices. A count below the
      // minimum is raised to it, while a read of 8Eh still returns the byte as written.
      active_voices_ = std::max((byte & kActiveVoicesMask) + 1, kMinActiveVoices);
      return;
    case kRegDramAddressLow:
      // Each half replaces only its own bits: with the address at 012345h, writing FF00h here
      // gives 01FF00h.
      dram_address = (dram_address & 0xFF0000) | value;
      return;
    case kRegDramAddressHigh:
      dram_address = (dram_address & 0xFFFF) | uint32_t{byte} << 16;
      return;
    case kRegReset:
      reset_ = byte;
      // Writing with bit 0 clear resets the voices at once. Reset leaves reset_ alone, so the
      // written byte still reads back.
      if (!(byte & kResetRun)) Reset();
      return;
    default:
      break;
  }
  // Register numbers below 0Eh act on the selected voice. The mask keeps the index inside the
  // array: a select of 21h reaches voice 1.
  if (reg < kRegActiveVoices)
    WriteVoiceRegister(voices[voice_select & kVoiceSelectMask], reg, value);
  else
    other_[reg] = value;
}

void Chip::WriteVoiceRegister(Voice& v, uint8_t reg, uint16_t value) {
  const auto byte = static_cast<uint8_t>(value);
  switch (reg) {
    case kRegVoiceControl:
      v.control = byte;
      break;
    case kRegFrequency:
      v.frequency = value;
      break;
    case kRegLoopStartHigh:
      v.loop_start = WithHigh(v.loop_start, value);
      break;
    case kRegLoopStartLow:
      // Boundaries drop the low five fraction bits, so 1234h is kept, and reads back, as 1220h.
      // The position below keeps all nine.
      v.loop_start = WithLow(v.loop_start, value & kBoundaryLowMask);
      break;
    case kRegEndHigh:
      v.end = WithHigh(v.end, value);
      break;
    case kRegEndLow:
      v.end = WithLow(v.end, value & kBoundaryLowMask);
      break;
    case kRegRampRate:
      v.ramp_rate = byte;
      break;
    case kRegRampStart:
      v.ramp_start = byte;
      break;
    case kRegRampEnd:
      v.ramp_end = byte;
      break;
    case kRegVolume:
      // The low four bits are lost: FFF5h is held as FFFh and reads back as FFF0h. The renderer
      // uses the cached gains, so they must follow every change of volume or pan.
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
      // The mask keeps both pan and 15 - pan valid as indices into kPanGain.
      v.pan = byte & kPanMask;
      UpdateGains(v);
      break;
    case kRegRampControl:
      v.ramp_control = byte;
      // Restarting the count gives the ramp a whole period before its first step: at rate bits
      // 7..6 = 01, the eighth tick moves the volume.
      v.ramp_count = 0;
      break;
    default:
      break;
  }
}

uint16_t Chip::ReadRegister(uint8_t reg) {
  switch (reg) {
    case kRegReadActiveVoices:
      return active_voices_register_;
    case kRegReadIrqSource:
      return TakeIrqSource();
    case kRegDramAddressLow:
      return static_cast<uint16_t>(dram_address);
    case kRegDramAddressHigh:
      return static_cast<uint16_t>(dram_address >> 16 & 0xFF);
    case kRegReset:
      return reset_;
    default:
      break;
  }
  // DMA control (41h) and sampling control (49h) are "read to clear": their
  // pending bits are never set here, so a read returns what was written.
  if (reg >= kRegReadBase && reg < kRegReadBase + kRegActiveVoices)
    return ReadVoiceRegister(voices[voice_select & kVoiceSelectMask],
                             static_cast<uint8_t>(reg - kRegReadBase));
  return other_[reg];
}

uint16_t Chip::ReadVoiceRegister(const Voice& v, uint8_t reg) {
  switch (reg) {
    case kRegVoiceControl:
      // Includes the stopped and pending bits set during playback; unlike a read of 8Fh, this
      // leaves the pending bit set.
      return v.control;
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
      return v.ramp_rate;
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
    default:
      // The caller passes only 00h to 0Dh, so what remains here is 0Dh.
      return v.ramp_control;
  }
}

// 8Fh: the lowest voice with an interrupt pending, in bits 4..0, and which
// kinds are pending (bits 7 and 6, active low); reading clears that voice's.
uint8_t Chip::TakeIrqSource() {
  for (int n = 0; n < kVoices; ++n) {
    Voice& v = voices[n];
    const bool wave = v.control & kVoiceIrqPending, ramp = v.ramp_control & kRampIrqPending;
    if (!wave && !ramp) continue;
    // One result reports both kinds, so both flags go together. For voice 5, a wave interrupt
    // alone returns 65h, a ramp alone A5h and both 25h. Further voices wait for later reads, until
    // FFh says none is left.
    v.control &= static_cast<uint8_t>(~kVoiceIrqPending);
    v.ramp_control &= static_cast<uint8_t>(~kRampIrqPending);
    return static_cast<uint8_t>(kIrqSourceVoiceFixed | n | (wave ? 0 : kIrqSourceNoWave) |
                                (ramp ? 0 : kIrqSourceNoRamp));
  }
  return kIrqSourceNone;
}

// Merges the pending flags of all 32 voices without clearing them, so a bit stays set until
// TakeIrqSource or a control write has cleared the last voice holding it.
uint8_t Chip::IrqStatus() const {
  uint8_t status = 0;
  for (const Voice& v : voices) {
    if (v.control & kVoiceIrqPending) status |= kIrqStatusWave;
    if (v.ramp_control & kRampIrqPending) status |= kIrqStatusRamp;
  }
  return status;
}

}  // namespace vk::gf1
