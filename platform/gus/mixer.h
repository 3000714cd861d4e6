// The GF1's output stage: every output sample it visits each active voice
// once and sums them into one stereo sample.
//
// Level and headroom: a voice's contribution is its interpolated 8-bit sample
// times its side's gain (volume law and pan law in volume.h). Scaled to
// 16 bits, a full-scale sample at volume FFFh, panned hard to one side, would
// fill the whole 16-bit range; the mix is taken 6 dB (one bit) below that, so
// such a voice peaks at half scale and two of them in phase just reach full
// scale. Eight voices at DF80h (-12 dB), four at pan 6 and four at pan 9,
// peak together at 70% of full scale without clipping. A mix beyond the
// 16-bit range saturates at -32768 / 32767 and never wraps round.
#pragma once

#include <cstdint>

namespace vk::gf1 {

// The accumulator holds sample (units of 2^-9) times gain (units of 2^-24);
// this shift takes it to 16-bit output: 9 + 24 - 8 (8-bit to 16-bit) + 1 (headroom).
inline constexpr int kMixShift = 26;

constexpr int16_t Saturate(int64_t mixed) {
  const int64_t s = mixed >> kMixShift;  // floors, like the chip's arithmetic shift
  return static_cast<int16_t>(s > INT16_MAX ? INT16_MAX : (s < INT16_MIN ? INT16_MIN : s));
}

// Saturate on each of `samples` accumulated samples.
void SaturateBlock(const int64_t* mix, int16_t* out, int samples);

}  // namespace vk::gf1
