// The GF1's ports and registers as a program sees them, and the bits of the
// registers the card gives a meaning to. Port offsets are from the card's
// base port (0x2X0); registers are selected through the register-select port.
#pragma once

#include <cstdint>

namespace vk::gf1 {

// ---- ports, relative to the base
inline constexpr uint16_t kMixControlPort = 0x000;  // write: bit 0 line in off, bit 1 line out off
inline constexpr uint16_t kIrqStatusPort = 0x006;   // read: the card's interrupt sources
inline constexpr uint16_t kVoiceSelectPort = 0x102;
inline constexpr uint16_t kRegisterSelectPort = 0x103;
inline constexpr uint16_t kDataLowPort = 0x104;   // low byte of a 16-bit register
inline constexpr uint16_t kDataHighPort = 0x105;  // high byte, or the whole of an 8-bit register
inline constexpr uint16_t kDramDataPort = 0x107;  // the DRAM byte at the DRAM I/O address
// The card decodes base+0..base+0xF and base+0x100..base+0x10F.
inline constexpr uint16_t kRangeOffsets[2] = {0x000, 0x100};
inline constexpr uint16_t kRangePorts = 0x10;

// The card's sample memory: 1 MB, reached through 20 address lines.
inline constexpr uint32_t kDramBytes = 1u << 20;

inline constexpr uint8_t kMixLineOutOff = 0x02;

// ---- voice registers (written at n, read back at 0x80 + n)
inline constexpr uint8_t kRegVoiceControl = 0x00;
inline constexpr uint8_t kRegFrequency = 0x01;
inline constexpr uint8_t kRegLoopStartHigh = 0x02;
inline constexpr uint8_t kRegLoopStartLow = 0x03;
inline constexpr uint8_t kRegEndHigh = 0x04;
inline constexpr uint8_t kRegEndLow = 0x05;
inline constexpr uint8_t kRegRampRate = 0x06;
inline constexpr uint8_t kRegRampStart = 0x07;
inline constexpr uint8_t kRegRampEnd = 0x08;
inline constexpr uint8_t kRegVolume = 0x09;
inline constexpr uint8_t kRegPositionHigh = 0x0A;
inline constexpr uint8_t kRegPositionLow = 0x0B;
inline constexpr uint8_t kRegPan = 0x0C;
inline constexpr uint8_t kRegRampControl = 0x0D;
inline constexpr uint8_t kRegActiveVoices = 0x0E;  // global: (voices - 1) in bits 4..0
inline constexpr uint8_t kRegReadBase = 0x80;      // 0x80 + n reads voice register n
inline constexpr uint8_t kRegReadActiveVoices = 0x8E;
inline constexpr uint8_t kRegReadIrqSource = 0x8F;  // read: the voice interrupt source, clears it

// ---- global registers
inline constexpr uint8_t kRegDmaControl = 0x41;
inline constexpr uint8_t kRegDmaAddress = 0x42;
inline constexpr uint8_t kRegDramAddressLow = 0x43;   // bits 15..0
inline constexpr uint8_t kRegDramAddressHigh = 0x44;  // bits 23..16 (bits 19..16 reach the DRAM)
inline constexpr uint8_t kRegTimerControl = 0x45;
inline constexpr uint8_t kRegSamplingControl = 0x49;
inline constexpr uint8_t kRegReset = 0x4C;

// Reset register bits.
inline constexpr uint8_t kResetRun = 0x01;  // 0 holds the chip in reset
inline constexpr uint8_t kResetDacEnable = 0x02;
inline constexpr uint8_t kResetIrqEnable = 0x04;

// Voice control bits (00h).
inline constexpr uint8_t kVoiceStopped = 0x01;  // status: the voice does not move
inline constexpr uint8_t kVoiceStop = 0x02;     // request: stop the voice
inline constexpr uint8_t kVoice16Bit = 0x04;
inline constexpr uint8_t kVoiceLoop = 0x08;
inline constexpr uint8_t kVoiceBidirectional = 0x10;
inline constexpr uint8_t kVoiceIrqEnable = 0x20;
inline constexpr uint8_t kVoiceDecreasing = 0x40;
inline constexpr uint8_t kVoiceIrqPending = 0x80;

// Ramp control bits (0Dh).
inline constexpr uint8_t kRampStopped = 0x01;
inline constexpr uint8_t kRampStop = 0x02;
inline constexpr uint8_t kRampRollOver = 0x04;
inline constexpr uint8_t kRampLoop = 0x08;
inline constexpr uint8_t kRampBidirectional = 0x10;
inline constexpr uint8_t kRampIrqEnable = 0x20;
inline constexpr uint8_t kRampDecreasing = 0x40;
inline constexpr uint8_t kRampIrqPending = 0x80;

// IRQ status port bits.
inline constexpr uint8_t kIrqStatusWave = 0x20;
inline constexpr uint8_t kIrqStatusRamp = 0x40;

// The registers whose data is a 16-bit word (written through +104h and +105h).
constexpr bool IsWideRegister(uint8_t reg) {
  const uint8_t r = reg < kRegReadBase ? reg : static_cast<uint8_t>(reg - kRegReadBase);
  switch (r) {
    case kRegFrequency:
    case kRegLoopStartHigh:
    case kRegLoopStartLow:
    case kRegEndHigh:
    case kRegEndLow:
    case kRegVolume:
    case kRegPositionHigh:
    case kRegPositionLow:
    case kRegDmaAddress:
    case kRegDramAddressLow:
      return true;
    default:
      return false;
  }
}

}  // namespace vk::gf1
