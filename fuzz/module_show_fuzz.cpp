// The --module path as a person's file takes it, from the file's bytes on,
// through the session as the program makes it: the file read and checked
// (LoadModuleFile), its loudness measured on a card of its own
// (MeasureModule, in this process), the gain that measure gives, and the
// show's first seconds heard through that gain.
//
// What must hold: the gain is a number no larger than kMostGainDb; the
// measure, made again, gives the same (nothing of the runs before stays);
// the show's first seconds come with sound at a rate the card can have.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "frontend/cli/options.h"
#include "frontend/hosts/host_error.h"
#include "frontend/hosts/session.h"
#include "frontend/module/module_file.h"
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

// Answers the dialogue's question once with "y", as a person would to hear
// the module; checks the sound of the first seconds (fuzz::CheckingHost).
struct FirstSecondsHost : fuzz::CheckingHost {
  FirstSecondsHost() { most_time_ns = kFirstSecondsNs; }
  bool WaitForKey(vk::Machine& machine) override {
    if (answered) return false;
    answered = true;
    machine.TypeKeys("y");
    return true;
  }
  bool answered = false;
};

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
    vk::Session show(options);  // reads, checks and measures the module
    const double gain_db = show.gain_db();
    if (!std::isfinite(gain_db) || gain_db > vk::kMostGainDb) __builtin_trap();
    FirstSecondsHost heard;
    try {
      show.Run(heard);
    } catch (const fuzz::OutOfTime&) {
    } catch (const vk::NoKeyAvailable&) {
      return 0;  // the dialogue, which no module changes, wanted more
    }
    if (heard.frames == 0) __builtin_trap();
    // The measure again, on a machine of its own after the show's: the same.
    const auto again =
        vk::MeasureModule(vk::LoadModuleFile(file.path(), options.memory_kb), options);
    if (vk::GainDbFor(again.value_or(vk::ModuleLoudness{})) != gain_db) __builtin_trap();
  } catch (const vk::HostError&) {
    return 0;  // refused with its one line
  }
  return 0;
}
