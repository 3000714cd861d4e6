// The --module path as a person's file takes it, from the file's bytes on:
// the file read and checked (LoadModuleFile, through the session), its
// loudness measured on the card over the show's first seconds, the gain that
// measure gives, and the same first seconds of the show heard through that
// gain. Both runs are sessions of their own, as the program makes them; the
// measure looks at the first seconds only, so that an input costs a tenth of
// a second rather than the whole show.
//
// What must hold: the gain is a number no larger than kMostGainDb; the
// second run gives the first one's sound (nothing of an earlier run stays);
// through the gain that sound never clips (its loudest sample had the room)
// and is raised no louder than the carried song.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "frontend/cli/options.h"
#include "frontend/hosts/host_error.h"
#include "frontend/hosts/session.h"
#include "frontend/module/loudness.h"
#include "frontend/module/module_gain.h"
#include "fuzz/rig.h"
#include "platform/machine.h"

namespace {

// Room for 31 short samples and a few patterns; a longer file takes the
// same path with more to upload.
constexpr size_t kMostFileBytes = 64 * 1024;
// The dialogue, the start-up and the upload end at about 0.5 s; then two
// seconds of the module.
constexpr vk::Nanos kFirstSecondsNs = 2'500'000'000;
// A little over the measure's own rounding: the gain is applied in 16.16
// fixed point.
constexpr double kLoudnessMarginLu = 0.05;

// The file the session reads: in memory, named by its descriptor.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("module", 0)), path_("/proc/self/fd/" + std::to_string(fd_)) {
    if (fd_ < 0) __builtin_trap();
  }
  void Hold(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size))
      __builtin_trap();
  }
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// Answers the dialogue's question once with "y", as the measure's own host
// does; hears the sound of the first seconds.
struct FirstSecondsHost : fuzz::CheckingHost {
  FirstSecondsHost() { most_time_ns = kFirstSecondsNs; }
  void OnAudio(const int16_t* samples, size_t n, uint32_t rate_hz) override {
    CheckingHost::OnAudio(samples, n, rate_hz);
    if (!meter) meter.emplace(rate_hz);
    meter->Add(samples, n);
  }
  bool WaitForKey(vk::Machine& machine) override {
    if (answered) return false;
    answered = true;
    machine.TypeKeys("y");
    return true;
  }
  std::optional<vk::LoudnessMeter> meter;
  bool answered = false;
};

// Runs a session of the first seconds; false when the program stopped
// before them for want of a key.
bool RunFirstSeconds(vk::Session& session, vk::Host& host) {
  try {
    session.Run(host);
  } catch (const fuzz::OutOfTime&) {
  } catch (const vk::NoKeyAvailable&) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::SetMaxLen(argc, argv, kMostFileBytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMostFileBytes) return 0;
  static MemoryFile file;
  file.Hold(data, size);
  vk::Options options;
  options.headless = true;
  options.module_path = file.path();
  try {
    vk::Session measure(options, /*measured=*/false);
    FirstSecondsHost measured;
    if (!RunFirstSeconds(measure, measured) || !measured.meter) return 0;
    const vk::ModuleLoudness loudness{measured.meter->Integrated(), measured.meter->peak()};
    const double gain_db = vk::GainDbFor(loudness);
    if (!std::isfinite(gain_db) || gain_db > vk::kMostGainDb) __builtin_trap();

    vk::Session show(options, /*measured=*/false);
    FirstSecondsHost heard;
    vk::GainHost gained(heard, gain_db);
    if (!RunFirstSeconds(show, gained)) __builtin_trap();  // the measure's run got past it
    // The same run again: the same sound, through the gain.
    if (!heard.meter || heard.frames != measured.frames) __builtin_trap();
    const double loudest = loudness.peak * std::pow(10.0, gain_db / 20.0);
    if (loudest > 32768.0 || std::abs(heard.meter->peak() - loudest) > 1.5) __builtin_trap();
    // Raised no further than the carried song's loudness (a raise can only
    // let quieter blocks past the measure's gate, never make it louder).
    const double lufs = heard.meter->Integrated();
    if (gain_db > 0 && lufs > vk::kCarriedSongLufs + kLoudnessMarginLu) __builtin_trap();
  } catch (const vk::HostError&) {
    return 0;  // refused with its one line
  }
  return 0;
}
