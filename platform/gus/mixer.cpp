#include "platform/gus/mixer.h"

#include <algorithm>

#include "platform/gus/avx2.h"
#include "platform/gus/chip.h"

namespace vk::gf1 {

#if VK_GUS_AVX2
namespace {

// Saturate on the first samples, eight at a time; returns how many. Clamped
// first, the sum lies within 42 bits, so a logical shift leaves the same low
// 32 bits as the arithmetic one, and those already hold the 16-bit sample.
[[gnu::target("avx2")]] int SaturateEights(int16_t* out, const int64_t* mix, int samples) {
  const __m256i low = _mm256_set1_epi64x(int64_t{INT16_MIN} * (int64_t{1} << kMixShift));
  const __m256i high =
      _mm256_set1_epi64x((int64_t{INT16_MAX} << kMixShift) | ((int64_t{1} << kMixShift) - 1));
  const __m256i even_words = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  int i = 0;
  for (; i + 8 <= samples; i += 8) {
    __m128i halves[2];
    for (int h = 0; h < 2; ++h) {
      __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + i + 4 * h));
      m = _mm256_blendv_epi8(m, low, _mm256_cmpgt_epi64(low, m));
      m = _mm256_blendv_epi8(m, high, _mm256_cmpgt_epi64(m, high));
      m = _mm256_srli_epi64(m, kMixShift);
      halves[h] = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(m, even_words));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(halves[0], halves[1]));
  }
  return i;
}

}  // namespace
#endif

void SaturateBlock(const int64_t* mix, int16_t* out, int samples) {
  int i = 0;
#if VK_GUS_AVX2
  if (HasAvx2()) i = SaturateEights(out, mix, samples);
#endif
  for (; i < samples; ++i) out[i] = Saturate(mix[i]);
}

// Voices run while the chip runs, whether or not the output is on: turning
// the line output on later does not restart them.
void Chip::Render(int16_t* out, int64_t* mix, int frames) {
  const int samples = 2 * frames;
  if (!running()) {
    std::fill(out, out + samples, int16_t{0});
    return;
  }
  std::fill(mix, mix + samples, int64_t{0});
  // A stopped voice whose ramp is stopped too adds nothing and nothing of it moves.
  for (int n = 0; n < active_voices_; ++n)
    if (voices[n].Playing() || voices[n].Ramping()) RenderVoice(voices[n], dram, mix, frames);
  NoteVoicesPlaying();  // a voice that came to its end stopped
  if (!output_enabled()) {
    std::fill(out, out + samples, int16_t{0});
    return;
  }
  SaturateBlock(mix, out, samples);
}

}  // namespace vk::gf1
