#include "platform/gus/mixer.h"

#include <algorithm>

#include "platform/gus/chip.h"

namespace vk::gf1 {

// Voices run while the chip runs, whether or not the output is on: turning
// the line output on later does not restart them.
void Chip::Render(int16_t* out, int64_t* mix, int frames) {
  const int samples = 2 * frames;
  if (!running()) {
    std::fill(out, out + samples, int16_t{0});
    return;
  }
  std::fill(mix, mix + samples, int64_t{0});
  for (int n = 0; n < active_voices_; ++n) RenderVoice(voices[n], dram, mix, frames);
  if (!output_enabled()) {
    std::fill(out, out + samples, int16_t{0});
    return;
  }
  for (int i = 0; i < samples; ++i) out[i] = Saturate(mix[i]);
}

}  // namespace vk::gf1
