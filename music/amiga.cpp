#include "music/amiga.h"

#include <cmath>
#include <cstdlib>

namespace show {

namespace {

constexpr uint32_t kHighestStep = 0x7FFF;  // bits 15..1 of the frequency control

// The card's pan law: vk::gf1::kPanOffset (platform/gus/registers.h).
using vk::gf1::kPanOffset;
constexpr int kMiddle = 7;

}  // namespace

uint32_t AmigaStep(uint16_t period) {
  if (period == 0) return 0;
  // clock * 512 / rate samples, 16 bits further down, rounded.
  const uint64_t scaled = (uint64_t{kAmigaClockHz} * 512) << 16;
  const uint64_t divisor = uint64_t{kCardRateHz} * period;
  const uint64_t step = (scaled + divisor / 2) / divisor;
  return step > (uint64_t{kHighestStep} << 16) ? kHighestStep << 16 : static_cast<uint32_t>(step);
}

uint16_t AmigaFrequency(uint16_t period) {
  const uint32_t units = (AmigaStep(period) + 0x8000) >> 16;
  return static_cast<uint16_t>((units > kHighestStep ? kHighestStep : units) << 1);
}

uint16_t NextFrequency(ChannelState& ch) {
  const uint32_t sum = uint32_t{ch.StepRemainder} + (ch.CardStep & 0xFFFF);
  ch.StepRemainder = static_cast<uint16_t>(sum);
  const uint32_t units = (ch.CardStep >> 16) + (sum >> 16);
  return static_cast<uint16_t>((units > kHighestStep ? kHighestStep : units) << 1);
}

uint8_t AmigaPan(int channel, int percent) {
  if (percent <= 0) return kMiddle;
  const bool left = (channel & 3) == 0 || (channel & 3) == 3;
  // At a separation s the side the channel is on is heard at (1 + s) / 2, the
  // other side at (1 - s) / 2, as players mix it; the position whose left to
  // right difference is nearest that, in dB.
  const double s = percent >= 100 ? 1.0 : percent / 100.0;
  const double want_db = s >= 1.0 ? 1e9 : 20.0 * std::log10((1 + s) / (1 - s));
  int best = kMiddle;
  double best_error = 1e18;
  for (int p = 0; p <= kMiddle; ++p) {
    // Position p: the left louder by (offset of the right - offset of the left) units.
    const double db = (kPanOffset[15 - p] - kPanOffset[p]) * 6.0206 / 256.0;
    const double error = std::abs(db - want_db);
    if (error < best_error) {
      best_error = error;
      best = p;
    }
  }
  return static_cast<uint8_t>(left ? best : 15 - best);
}

}  // namespace show
