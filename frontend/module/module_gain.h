// The gain after the card for a user's module (--module): the show's top
// channel volume suits its own 8 channels, so a 4-channel module comes out
// about 10 dB quieter than the carried song. The gain brings a module to the
// carried song's loudness, never so far that its loudest sample would clip.
// It acts on what the card hands the host, never inside the card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/host.h"

namespace vk {

struct Options;

// The carried song's integrated loudness through the card, as LoudnessMeter
// measures the whole unattended show (checked by a test).
inline constexpr double kCarriedSongLufs = -16.8;
// The most a module is raised: a nearly silent one is not made a noise floor.
inline constexpr double kMostGainDb = 24.0;

struct ModuleLoudness {
  double lufs = 0;
  int peak = 0;  // the largest |sample| of the card's output
};

// The gain in dB for a module of this loudness: to kCarriedSongLufs, no
// more than its peak allows without clipping and no more than kMostGainDb.
double GainDbFor(const ModuleLoudness& m);

// The most of the song the measure hears, in timer ticks (about 1 ms): its
// first 20 seconds, which sets the level of what follows in nearly every
// song (the show plays about a minute of it).
inline constexpr uint32_t kMeasuredTicks = 20'000;

// Plays the module once through the card alone, without the show, in this
// process on a machine of its own (the module player, startup/module_player.h),
// up to its end or kMeasuredTicks, and measures what the card gives. Nothing
// when it cannot (no card).
std::optional<ModuleLoudness> MeasureModule(std::span<const uint8_t> module,
                                            const Options& options);

// Scales 16-bit samples by a gain (saturating, though the gain is chosen so
// that the measured run never reaches the limits) and passes everything else
// through to the host it wraps.
class GainHost final : public Host {
 public:
  GainHost(Host& inner, double gain_db);
  void OnPicture(const Picture& p) override { inner_.OnPicture(p); }
  void OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) override;
  void OnConsole(uint8_t c) override { inner_.OnConsole(c); }
  void OnTable(const TableInfo& t) override { inner_.OnTable(t); }
  void OnStartupComplete() override { inner_.OnStartupComplete(); }
  bool WantsTrace(const char* stream) const override { return inner_.WantsTrace(stream); }
  void OnTraceRow(const char* stream, const TraceField* fields, size_t count) override {
    inner_.OnTraceRow(stream, fields, count);
  }
  bool WaitForKey(Machine& machine) override { return inner_.WaitForKey(machine); }

 private:
  Host& inner_;
  float gain_;
  std::vector<int16_t> scaled_;
};

}  // namespace vk
