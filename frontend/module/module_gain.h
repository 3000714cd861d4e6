// The gain after the card for a user's module (--module): the show's top
// channel volume suits its own 8 channels, so a 4-channel module comes out
// about 10 dB quieter than the carried song. The gain brings a module to the
// carried song's loudness, never so far that its loudest sample would clip.
// It acts on what the card hands the host, never inside the card.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "frontend/module/loudness.h"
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

// The measure hears the first 20 seconds of what the card gives the module
// player (startup/program_entry.h): they set the level of what follows in
// nearly every song (the show plays about a minute of it).
inline constexpr uint32_t kMeasuredSeconds = 20;

// Plays the module through the card alone, without the show, as
// --music-only plays it, in this process on a machine of its own, and
// measures its first kMeasuredSeconds (all of it when it ends sooner).
// Nothing when it cannot (no card).
std::optional<ModuleLoudness> MeasureModule(std::span<const uint8_t> module,
                                            const Options& options);

struct FreeHeld {
  void operator()(int16_t* p) const { std::free(p); }
};
using HeldSamples = std::unique_ptr<int16_t[], FreeHeld>;

// Scales 16-bit samples by a gain (saturating, though the gain is chosen so
// that the measured run never reaches the limits) and passes everything else
// through to the host it wraps.
class GainHost final : public Host {
 public:
  GainHost(Host& inner, double gain_db);
  // Levels what it is given itself: holds the sound back until it has heard
  // kMeasuredSeconds of it (or Finish), measures that as MeasureModule would,
  // and passes it all on with the gain for it. For a headless --music-only,
  // whose sound is exactly what MeasureModule hears: the same gain without
  // a second pass.
  explicit GainHost(Host& inner);
  ~GainHost() override;
  GainHost(const GainHost&) = delete;
  GainHost& operator=(const GainHost&) = delete;
  // Everything held back goes on now.
  void Finish();
  // What the levelling measured, once it has.
  const std::optional<ModuleLoudness>& measured() const { return measured_; }
  double gain_db() const { return gain_db_; }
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
  void Hold(const int16_t* samples, size_t frames);
  void Decide();
  void Pass(const int16_t* samples, size_t frames, uint32_t rate_hz);
  // The meter's thread: hears the held blocks in the order they came.
  void Measure();
  // Hands the meter the blocks held since the last time.
  void Hand();
  // Waits until the meter has heard every block handed to it, and (closing)
  // ends its thread.
  void Drain(bool closing);

  Host& inner_;
  double gain_db_ = 0;
  float gain_ = 1;
  std::vector<int16_t> scaled_;
  // Levelling: the sound held back (held_frames_ of held_room_ frames) and
  // its rate, and the meter. The meter runs in a thread of its own beside
  // the card, as the hold-back can wait for it; it is fed the blocks just
  // as OnAudio was given them, so it measures what a meter fed here would,
  // to the last bit. held_ moves only when the meter has heard all of it.
  bool levelling_ = false;
  HeldSamples held_;
  size_t held_frames_ = 0, held_room_ = 0;
  uint64_t measured_frames_ = 0;  // what the meter hears: kMeasuredSeconds
  uint32_t held_rate_hz_ = 0;
  std::optional<LoudnessMeter> meter_;
  std::optional<ModuleLoudness> measured_;
  std::mutex mutex_;
  std::condition_variable wake_, heard_;
  using Block = std::pair<const int16_t*, size_t>;  // samples, frames
  std::vector<Block> unhanded_;                     // held since the last Hand
  std::vector<Block> blocks_;                       // handed over, not yet taken to be heard
  bool hearing_ = false;                            // the meter has blocks it is hearing
  bool closing_ = false;
  std::thread meter_thread_;
};

}  // namespace vk
