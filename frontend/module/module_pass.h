// One pass of a song through the module player (startup/module_player.h),
// in this process, on a machine of its own: the loudness measure and the
// length --info prints both come from here.
#pragma once

#include <cstdint>
#include <span>

#include "platform/host.h"
#include "platform/machine.h"

namespace vk {

struct Options;

// Passes everything on to the host it wraps, but no sound before the
// program's start-up is done: the module player's sound begins with the
// song, at the first output sample after the start-up (the card's block in
// progress is flushed there), not with the silence of the card's upload.
class SongStartHost final : public Host {
 public:
  SongStartHost(Host& inner, Machine& machine) : inner_(inner), machine_(machine) {}
  void OnPicture(const Picture& p) override { inner_.OnPicture(p); }
  void OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) override {
    if (started_) inner_.OnAudio(samples, frames, rate_hz);
  }
  void OnConsole(uint8_t c) override { inner_.OnConsole(c); }
  void OnTable(const TableInfo& t) override { inner_.OnTable(t); }
  void OnStartupComplete() override;
  bool WantsTrace(const char* stream) const override { return inner_.WantsTrace(stream); }
  void OnTraceRow(const char* stream, const TraceField* fields, size_t count) override {
    inner_.OnTraceRow(stream, fields, count);
  }
  bool WaitForKey(Machine& machine) override { return inner_.WaitForKey(machine); }
  // The virtual time the start-up ended.
  Nanos started_at() const { return started_at_; }

 private:
  Host& inner_;
  Machine& machine_;
  bool started_ = false;
  Nanos started_at_ = 0;
};

struct SongPass {
  double seconds = 0;       // from the player's first module tick to its end
  bool came_round = false;  // false: stopped by `longest_ticks`
};

// Whether the pass is heard: through the card, or with no card at all (the
// song runs through mute, its timing the same, only faster).
enum class PassSound { kCard, kMute };

// Plays `module` (empty: the carried song) once through on a new machine
// built from `options`, `host` hearing it, for at most `longest_ticks` (or
// `passes` times through).
SongPass PlaySongAlone(std::span<const uint8_t> module, const Options& options, Host& host,
                       PassSound sound, uint32_t longest_ticks, uint16_t passes = 1);

}  // namespace vk
