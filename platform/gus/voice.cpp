#include "platform/gus/voice.h"

#include "platform/gus/volume.h"

#include <algorithm>

namespace vk::gf1 {

namespace {

// The sample at a 20.9 position: the byte there and the next byte in DRAM
// (not the loop start: the chip simply reads on), mixed by the fraction. In
// units of 1/512 of a sample step. The position's address is at most FFFFFh,
// so the pair is read through Dram::Pair without a wrap.
int64_t Interpolate(const Dram& dram, uint32_t position) {
  const int8_t* pair = dram.Pair(position >> kFractionBits);
  const int64_t s0 = pair[0];
  return s0 * (1 << kFractionBits) + (pair[1] - s0) * int64_t{position & kFractionMask};
}

// The position moves on by frequency / 1024 samples (bits 15..1 are the
// step in 1/512 of a byte). Past the end a looping voice goes on from the
// loop start plus the overshoot; any other stops and holds at the end.
void Advance(Voice& v) {
  const uint32_t next = (v.position + (v.frequency >> 1)) & kAddressMask;
  if (next < v.end) {
    v.position = next;
    return;
  }
  if (v.control & kVoiceIrqEnable) v.control |= kVoiceIrqPending;
  if (v.control & kVoiceLoop) {
    v.position = (v.loop_start + (next - v.end)) & kAddressMask;
  } else {
    v.position = v.end;
    v.control |= kVoiceStopped;
  }
}

// Samples from here in which nothing but the position moves: the position
// stays short of the end and the ramp's volume holds, so the gains are fixed
// and the position needs no check.
int QuietRun(const Voice& v, int left) {
  int64_t run = left;
  if (v.Playing()) {
    if (v.position >= v.end) return 0;
    const uint32_t step = v.frequency >> 1;
    if (step != 0) run = std::min<int64_t>(run, (v.end - 1 - v.position) / step);
  }
  if (v.Ramping()) run = std::min<int64_t>(run, SamplesBeforeRampStep(v));
  return static_cast<int>(run);
}

}  // namespace

// Each output sample the voice sounds at its current position and volume;
// then the position and the ramp move on for the next one. A stopped voice
// adds nothing to the mix (no held level), while its volume ramp runs on.
// Only 8-bit forward play is built: the 16-bit, bidirectional and decreasing
// bits are kept in the register but do not change how the voice plays.
void RenderVoiceSample(Voice& v, const Dram& dram, int64_t* mix) {
  if (v.Playing()) {
    const int64_t s = Interpolate(dram, v.position);
    mix[0] += s * v.gain_left;
    mix[1] += s * v.gain_right;
    Advance(v);
  }
  if (v.Ramping()) TickRamp(v);
}

// Stretches where nothing but the position moves are played in a plain
// loop; the sample at which the end or a ramp step comes takes the full rule.
void RenderVoice(Voice& v, const Dram& dram, int64_t* mix, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (!v.Playing() && !v.Ramping()) return;
    const int run = QuietRun(v, frames - i);
    if (v.Playing()) {
      const uint32_t step = v.frequency >> 1;
      const int64_t left = v.gain_left, right = v.gain_right;
      uint32_t position = v.position;
      int64_t* out = mix + 2 * i;
      for (int k = 0; k < run; ++k, position += step, out += 2) {
        const int64_t s = Interpolate(dram, position);
        out[0] += s * left;
        out[1] += s * right;
      }
      v.position = position;
    }
    if (v.Ramping()) v.ramp_count = static_cast<uint16_t>(v.ramp_count + run);
    i += run;
    if (i < frames) RenderVoiceSample(v, dram, mix + 2 * i);
  }
}

}  // namespace vk::gf1
