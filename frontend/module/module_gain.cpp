#include "frontend/module/module_gain.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontend/module/loudness.h"
#include "frontend/cli/options.h"
#include "frontend/hosts/session.h"
#include "platform/gus/gf1.h"

namespace vk {

namespace {

// Hears the card and nothing else; answers the dialogue's question once
// with "y", as the person at the keyboard would to hear the module.
class MeasureHost final : public Host {
 public:
  void OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) override {
    if (!meter_) meter_.emplace(rate_hz);
    meter_->Add(samples, frames);
  }
  bool WaitForKey(Machine& machine) override {
    if (answered_) return false;
    answered_ = true;
    machine.TypeKeys("y");
    return true;
  }
  const std::optional<LoudnessMeter>& meter() const { return meter_; }

 private:
  std::optional<LoudnessMeter> meter_;
  bool answered_ = false;
};

struct Reply {
  int ok = 0;
  ModuleLoudness loudness;
};

Reply MeasureHere(const Options& options) {
  Options quiet = options;
  quiet.gus_trace_path.clear();  // the session's only output of its own; the hosts hold the rest
  Session session(quiet, /*measured=*/false);
  MeasureHost host;
  try {
    session.Run(host);
  } catch (...) {
    return {};  // a dialogue that wanted more, or anything else: no measurement
  }
  if (!host.meter()) return {};
  return {1, {host.meter()->Integrated(), host.meter()->peak()}};
}

}  // namespace

double GainDbFor(const ModuleLoudness& m) {
  if (!std::isfinite(m.lufs) || m.peak == 0) return 0;
  const double headroom = 20.0 * std::log10(32767.0 / m.peak);
  return std::min({kCarriedSongLufs - m.lufs, headroom, kMostGainDb});
}

std::optional<ModuleLoudness> MeasureModule(const Options& options) {
  if (!options.gus_port) return std::nullopt;
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    close(fds[0]);
    const Reply reply = MeasureHere(options);
    const ssize_t written = write(fds[1], &reply, sizeof reply);
    _exit(written == static_cast<ssize_t>(sizeof reply) ? 0 : 1);
  }
  close(fds[1]);
  Reply reply;
  const ssize_t got = read(fds[0], &reply, sizeof reply);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != static_cast<ssize_t>(sizeof reply) || !reply.ok) return std::nullopt;
  return reply.loudness;
}

GainHost::GainHost(Host& inner, double gain_db)
    : inner_(inner),
      gain_q16_(static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, gain_db / 20.0)))) {}

void GainHost::OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) {
  scaled_.resize(2 * frames);
  for (size_t i = 0; i < 2 * frames; ++i) {
    const int64_t v = (int64_t{samples[i]} * gain_q16_ + 0x8000) >> 16;
    scaled_[i] = static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
  }
  inner_.OnAudio(scaled_.data(), frames, rate_hz);
}

}  // namespace vk
