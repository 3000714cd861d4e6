#include "platform/gus/voice.h"

#include <algorithm>
#include <cstring>

#include "platform/gus/avx2.h"
#include "platform/gus/volume.h"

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

// The position moves on by frequency / 1024 samples (FrequencyStep). Past the end a looping voice
// goes on from the loop start plus the overshoot; any other stops and holds at the end.
void Advance(Voice& v) {
  const uint32_t next = (v.position + FrequencyStep(v.frequency)) & kAddressMask;
  if (next < v.end) {
    v.position = next;
    return;
  }
  if (v.control.irq_enable) v.control.irq_pending = true;
  if (v.control.loop) {
    v.position = (v.loop_start + (next - v.end)) & kAddressMask;
  } else {
    v.position = v.end;
    v.control.stopped = true;
  }
}

// Samples from here in which nothing but the position moves: the position
// stays short of the end and the ramp's volume holds, so the gains are fixed
// and the position needs no check.
int QuietRun(const Voice& v, int left) {
  int64_t run = left;
  if (v.Playing()) {
    if (v.position >= v.end) return 0;
    const uint32_t step = FrequencyStep(v.frequency);
    if (step != 0) run = std::min<int64_t>(run, (v.end - 1 - v.position) / step);
  }
  if (v.Ramping()) run = std::min<int64_t>(run, SamplesBeforeRampStep(v));
  return static_cast<int>(run);
}

#if VK_GUS_AVX2
// The first `count` samples of a quiet run (a multiple of 8), eight at a
// time: the same interpolation and products as the one-sample loop in
// RenderVoice, which plays the rest of the run and every run on a processor
// without AVX2. Each lane's pair comes by one 16-bit load (faster here than
// the AVX2 gather); the gains fit in 31 bits, so the signed 32 x 32-bit
// multiply gives the exact 64-bit products.
[[gnu::target("avx2")]] void MixEights(const Dram& dram, uint32_t position, uint32_t step,
                                       int64_t left, int64_t right, int64_t* out, int count) {
  const __m256i steps = _mm256_set1_epi32(static_cast<int>(step));
  __m256i at =
      _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(position)),
                       _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), steps));
  const __m256i advance = _mm256_slli_epi32(steps, 3);
  const __m256i fraction = _mm256_set1_epi32(static_cast<int>(kFractionMask));
  const __m256i gains = _mm256_setr_epi64x(left, right, left, right);
  // Sample pairs 2j and 2j + 1 spread over (left, right, left, right).
  const __m256i spread[4] = {
      _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3),
      _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5), _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7)};
  for (int k = 0; k < count; k += 8, out += 16) {
    int32_t pairs[8];
    for (int j = 0; j < 8; ++j) {
      uint16_t pair;
      std::memcpy(&pair,
                  dram.Pair((position + static_cast<uint32_t>(k + j) * step) >> kFractionBits), 2);
      pairs[j] = pair;
    }
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs));
    const __m256i s0 = _mm256_srai_epi32(_mm256_slli_epi32(words, 24), 24);
    const __m256i s1 = _mm256_srai_epi32(_mm256_slli_epi32(words, 16), 24);
    const __m256i s = _mm256_add_epi32(
        _mm256_slli_epi32(s0, kFractionBits),
        _mm256_mullo_epi32(_mm256_sub_epi32(s1, s0), _mm256_and_si256(at, fraction)));
    at = _mm256_add_epi32(at, advance);
    for (int j = 0; j < 4; ++j) {
      __m256i* mix = reinterpret_cast<__m256i*>(out + 4 * j);
      const __m256i products = _mm256_mul_epi32(_mm256_permutevar8x32_epi32(s, spread[j]), gains);
      _mm256_storeu_si256(mix, _mm256_add_epi64(_mm256_loadu_si256(mix), products));
    }
  }
}
#endif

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
      const uint32_t step = FrequencyStep(v.frequency);
      const int64_t left = v.gain_left, right = v.gain_right;
      uint32_t position = v.position;
      int64_t* out = mix + 2 * i;
      int k = 0;
#if VK_GUS_AVX2
      if (HasAvx2()) {
        k = run & ~7;
        MixEights(dram, position, step, left, right, out, k);
        position += static_cast<uint32_t>(k) * step;
        out += 2 * k;
      }
#endif
      for (; k < run; ++k, position += step, out += 2) {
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
