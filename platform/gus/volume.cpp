#include "platform/gus/volume.h"

#include <cmath>

namespace vk::gf1 {

namespace {

constexpr int kBoundShift = 4;  // 07h/08h are the top 8 bits of the 12-bit volume

// Output samples between ramp steps for each RampRate::period (GF1.md "Volume").
constexpr std::array<uint16_t, 4> kRampPeriod = {1, 8, 64, 512};

// A ramp has reached a bound: it loops (to the other bound, or turning back
// when bidirectional) or stops there; an enabled interrupt is flagged either way.
void ReachBound(Voice& v, int bound, int other) {
  if (v.ramp_control.irq_enable) v.ramp_control.irq_pending = true;
  if (!v.ramp_control.loop) {
    v.volume = static_cast<uint16_t>(bound);
    v.ramp_control.stopped = true;
  } else if (v.ramp_control.bidirectional) {
    v.volume = static_cast<uint16_t>(bound);
    v.ramp_control.decreasing = !v.ramp_control.decreasing;
  } else {
    v.volume = static_cast<uint16_t>(other);
  }
}

std::array<int64_t, kPanPositions> MakePanGains() {
  std::array<int64_t, kPanPositions> gains{};
  for (int p = 0; p < kPanPositions; ++p)
    gains[p] = kPanOffset[p] >= kPanMute
                   ? 0
                   : std::llround(std::exp2(kPanGainBits - kPanOffset[p] / 256.0));
  return gains;
}

}  // namespace

const std::array<int64_t, kPanPositions> kPanGain = MakePanGains();

static_assert(VolumeGain(0) == 256);
static_assert(VolumeGain(kVolumeMax) == 511 << 15);
static_assert(VolumeGain(0x100) == 2 * VolumeGain(0));

void UpdateGains(Voice& v) {
  const int64_t gain = VolumeGain(v.volume);
  v.gain_left = gain * kPanGain[v.pan] >> kPanGainBits;
  v.gain_right = gain * kPanGain[kPanPositions - 1 - v.pan] >> kPanGainBits;
}

int SamplesBeforeRampStep(const Voice& v) {
  const int period = kRampPeriod[v.ramp_rate.period];
  return v.ramp_count + 1 >= period ? 0 : period - 1 - v.ramp_count;
}

void TickRamp(Voice& v) {
  if (++v.ramp_count < kRampPeriod[v.ramp_rate.period]) return;
  v.ramp_count = 0;
  const int step = v.ramp_rate.step;
  const int low = v.ramp_start << kBoundShift, high = v.ramp_end << kBoundShift;
  if (v.ramp_control.decreasing) {
    const int next = v.volume - step;
    if (next <= low)
      ReachBound(v, low, high);
    else
      v.volume = static_cast<uint16_t>(next);
  } else {
    const int next = v.volume + step;
    if (next >= high)
      ReachBound(v, high, low);
    else
      v.volume = static_cast<uint16_t>(next);
  }
  UpdateGains(v);
}

}  // namespace vk::gf1
