#include "platform/gus/voice.h"

#include "platform/gus/volume.h"

namespace vk::gf1 {

namespace {

// The sample at a 20.9 position: the byte there and the next byte in DRAM
// (not the loop start: the chip simply reads on), mixed by the fraction. In
// units of 1/512 of a sample step.
int64_t Interpolate(const Dram& dram, uint32_t position) {
  const uint32_t address = position >> kFractionBits;
  const int s0 = static_cast<int8_t>(dram.Read(address));
  const int s1 = static_cast<int8_t>(dram.Read(address + 1));
  return s0 * (1 << kFractionBits) + (s1 - s0) * static_cast<int>(position & kFractionMask);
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

}  // namespace

// Each output sample the voice sounds at its current position and volume;
// then the position and the ramp move on for the next one. A stopped voice
// adds nothing to the mix (no held level), while its volume ramp runs on.
// Only 8-bit forward play is built: the 16-bit, bidirectional and decreasing
// bits are kept in the register but do not change how the voice plays.
void RenderVoice(Voice& v, const Dram& dram, int64_t* mix, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (!v.Playing() && !v.Ramping()) return;
    if (v.Playing()) {
      const int64_t s = Interpolate(dram, v.position);
      mix[2 * i] += s * v.gain_left;
      mix[2 * i + 1] += s * v.gain_right;
      Advance(v);
    }
    if (v.Ramping()) TickRamp(v);
  }
}

}  // namespace vk::gf1
