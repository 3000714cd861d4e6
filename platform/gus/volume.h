// Volume, ramps and pan of a GF1 voice (GF1.md "Volume" and "Pan").
//
// Volume law: the 12-bit current volume v (bits 15..4 of register 09h) is the
// chip's own floating-point form, a 4-bit exponent e = v >> 8 over an 8-bit
// mantissa m = v & 0xFF, and the gain is (256 + m) * 2^e / 2^24. That is
// -96 dB at 0, 511/512 at FFFh, 6 dB per exponent step and linear within a
// step. VolumeGain gives it in units of 2^-24.
//
// Pan law: each side is attenuated by the GF1-compatible pan table of the
// InterWave, kPanOffset, in the units of the 12-bit volume (256 to 6 dB):
// position p takes kPanOffset[p] on the left and kPanOffset[15 - p] on the
// right. The card applies the offset as the linear gain 2^(-offset / 256), a
// square law: left^2 + right^2 stays within 0.01 dB of 1 at every position.
// (Subtracting the offset from the volume before the piecewise-linear volume
// law instead would raise the middle positions by up to 0.5 dB.) Position 7
// is 2.7 dB down on the left and 3.3 dB down on the right, just left of
// centre; 0 and 15 are hard left and hard right, the other side silent.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gus/voice.h"

namespace vk::gf1 {

// Current volume (09h), GF1.md "Volume": the 12-bit volume in bits 15..4.
inline constexpr int kVolumeMax = 0xFFF;
inline constexpr int kVolumeShift = 4;

constexpr int64_t VolumeGain(int volume) {
  return int64_t{256 + (volume & 0xFF)} << (volume >> 8 & 0xF);
}

inline constexpr int kPanGainBits = 15;
extern const std::array<int64_t, kPanPositions> kPanGain;

// Recomputes the voice's two gains after its volume or pan changed.
void UpdateGains(Voice& voice);

// One output sample of the voice's volume ramp: every 1, 8, 64 or 512 samples
// (rate bits 7..6) the volume moves by the rate's bits 5..0, up to the ramp
// end or down to the ramp start (07h/08h are the volume's top 8 bits), from
// wherever it stands. At its bound a ramp without loop stops and holds there.
void TickRamp(Voice& voice);
// How many more TickRamp calls only count, the next one excluded: the ramp's
// volume holds for that many samples.
int SamplesBeforeRampStep(const Voice& voice);

}  // namespace vk::gf1
