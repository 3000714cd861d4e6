#include "frontend/module/module_gain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontend/cli/options.h"
#include "frontend/hosts/session.h"
#include "frontend/module/loudness.h"
#include "frontend/module/module_pass.h"
#include "platform/gus/gf1.h"

namespace vk {

namespace {

// A meter for the first kMeasuredSeconds at this rate.
LoudnessMeter MeasuredMeter(uint32_t rate_hz) {
  return LoudnessMeter(rate_hz, uint64_t{kMeasuredSeconds} * rate_hz);
}

// Hears the card and nothing else.
class MeasureHost final : public Host {
 public:
  void OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) override {
    if (!meter_) meter_.emplace(MeasuredMeter(rate_hz));
    meter_->Add(samples, frames);
  }
  bool WaitForKey(Machine&) override { return false; }
  const std::optional<LoudnessMeter>& meter() const { return meter_; }

 private:
  std::optional<LoudnessMeter> meter_;
};

}  // namespace

double GainDbFor(const ModuleLoudness& m) {
  if (!std::isfinite(m.lufs) || m.peak == 0) return 0;
  const double headroom = 20.0 * std::log10(32767.0 / m.peak);
  return std::min({kCarriedSongLufs - m.lufs, headroom, kMostGainDb});
}

std::optional<ModuleLoudness> MeasureModule(std::span<const uint8_t> module,
                                            const Options& options) {
  if (!options.gus_port) return std::nullopt;
  MeasureHost host;
  // A few ticks past the measured time: the card's sound began before the
  // first tick (the upload), so the meter is full by then.
  constexpr uint32_t kTicks = kMeasuredSeconds * 1000 + 100;
  PlaySongAlone(module, options, host, PassSound::kCard, kTicks,
                options.music_only ? static_cast<uint16_t>(options.loops) : 1);
  if (!host.meter()) return std::nullopt;
  return ModuleLoudness{host.meter()->Integrated(), host.meter()->peak()};
}

GainHost::GainHost(Host& inner, double gain_db)
    : inner_(inner), gain_db_(gain_db), gain_(static_cast<float>(std::pow(10.0, gain_db / 20.0))) {}

GainHost::GainHost(Host& inner) : inner_(inner), levelling_(true) {}

void GainHost::OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) {
  if (!levelling_) return Pass(samples, frames, rate_hz);
  if (!meter_) {
    meter_.emplace(MeasuredMeter(rate_hz));
    held_.reserve(2 * (uint64_t{kMeasuredSeconds} * rate_hz + frames));
  }
  meter_->Add(samples, frames);
  held_.insert(held_.end(), samples, samples + 2 * frames);
  held_rate_hz_ = rate_hz;
  if (meter_->full()) Decide();
}

void GainHost::Finish() {
  if (levelling_) Decide();
}

void GainHost::Decide() {
  levelling_ = false;
  if (meter_) {
    measured_ = ModuleLoudness{meter_->Integrated(), meter_->peak()};
    gain_db_ = GainDbFor(*measured_);
    gain_ = static_cast<float>(std::pow(10.0, gain_db_ / 20.0));
  }
  // On in blocks of the card's size.
  constexpr size_t kBlockFrames = 4096;
  for (size_t at = 0; at < held_.size(); at += 2 * kBlockFrames)
    Pass(held_.data() + at, std::min(kBlockFrames, (held_.size() - at) / 2), held_rate_hz_);
  held_ = {};
}

void GainHost::Pass(const int16_t* samples, size_t frames, uint32_t rate_hz) {
  scaled_.resize(2 * frames);
  for (size_t i = 0; i < 2 * frames; ++i) {
    // Rounded to nearest by truncating a value made positive: a loop the
    // compiler keeps in vector registers.
    float v = samples[i] * gain_ + 32768.5f;
    v = std::min(std::max(v, 0.0f), 65535.0f);
    scaled_[i] = static_cast<int16_t>(static_cast<int32_t>(v) - 32768);
  }
  inner_.OnAudio(scaled_.data(), frames, rate_hz);
}

}  // namespace vk
