// One of the GF1's 32 voices: its register set and how it plays.
//
// Addresses (GF1.md "Addresses and frequency") are 20.9 fixed point in bytes of DRAM, held as the
// chip's own register pair makes them: bits 28..9 the byte address, bits 8..0 the fraction. The
// high register (02h, 04h, 0Ah) carries address bits 19..7 in its bits 12..0, the low register
// (03h, 05h, 0Bh) address bits 6..0 in bits 15..9 and the fraction in bits 8..0; so the position is
// simply (high & 0x1FFF) << 16 | low.
#pragma once

#include <cstdint>

#include "platform/gus/dram.h"
#include "platform/gus/registers.h"

namespace vk::gf1 {

inline constexpr uint32_t kAddressMask = 0x1FFFFFFF;  // 20 address bits and 9 fraction bits
inline constexpr uint32_t kFractionBits = 9;
inline constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1;
// GF1.md "Addresses and frequency": loop start and end keep only the top 4
// fraction bits of their low register; the position keeps all 9.
inline constexpr uint16_t kBoundaryLowMask = 0xFFE0;

// Frequency control (01h), GF1.md "Addresses and frequency": bits 15..1 are
// the step in 1/512 of a byte per output sample (register / 1024 samples);
// bit 0 is unused.
constexpr uint32_t FrequencyStep(uint16_t frequency) {
  return frequency >> 1;
}

struct Voice {
  bool Playing() const { return control.running(); }
  bool Ramping() const { return ramp_control.running(); }

  VoiceControl control;      // 00h, stopped
  uint16_t frequency = 0;    // 01h
  uint32_t loop_start = 0;   // 02h, 03h
  uint32_t end = 0;          // 04h, 05h
  uint32_t position = 0;     // 0Ah, 0Bh
  RampRate ramp_rate;        // 06h
  uint8_t ramp_start = 0;    // 07h
  uint8_t ramp_end = 0;      // 08h
  uint16_t volume = 0;       // 09h bits 15..4: the 12-bit log volume
  uint8_t pan = 7;           // 0Ch
  RampControl ramp_control;  // 0Dh, stopped
  uint16_t ramp_count = 0;   // output samples since the ramp last moved
  // The linear gains of the two sides, from the volume and the pan (UpdateGains).
  int64_t gain_left = 0;
  int64_t gain_right = 0;
};

// Replaces the high or low half of a 20.9 address register.
constexpr uint32_t WithHigh(uint32_t address, uint16_t high) {
  return (address & 0xFFFF) | (uint32_t{high} & 0x1FFF) << 16;
}
constexpr uint32_t WithLow(uint32_t address, uint16_t low) {
  return (address & 0x1FFF0000) | low;
}
constexpr uint16_t HighOf(uint32_t address) {
  return static_cast<uint16_t>(address >> 16 & 0x1FFF);
}
constexpr uint16_t LowOf(uint32_t address) {
  return static_cast<uint16_t>(address);
}

// Plays `frames` output samples of the voice, adding each side's product of
// interpolated sample and gain into mix (interleaved, left first), and moves
// its position and its volume ramp as the chip does once per output sample.
// RenderVoice plays the stretches in which only the position moves in a
// shortcut; every other sample, and the tests' reference, by this full rule.
void RenderVoice(Voice& voice, const Dram& dram, int64_t* mix, int frames);
void RenderVoiceSample(Voice& voice, const Dram& dram, int64_t* mix);

}  // namespace vk::gf1
