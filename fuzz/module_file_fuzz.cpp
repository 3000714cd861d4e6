// The --module path from a file's bytes on: the host's check (a refusal or
// the conservative reading), then, for what it accepts, the program's plain
// upload into the card and a thousand module ticks under ProTracker rules,
// both voice stages after every 32nd. The work an input can ask for is
// capped (8 KB of input, so of samples to upload; the voice stages, whose
// port accesses cost the most, on one tick in 32), to run about a thousand
// inputs a second.
#include <cstdint>
#include <vector>

#include "frontend/hosts/host_error.h"
#include "frontend/module/module_file.h"
#include "fuzz/module_rig.h"

namespace {

constexpr size_t kMostFileBytes = 8 * 1024;
constexpr int kTicks = 1000;
constexpr int kTicksPerVoiceStages = 32;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::SetMaxLen(argc, argv, kMostFileBytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMostFileBytes) return 0;
  fuzz::ModuleInput in;
  try {
    in.module = vk::CheckModule(std::vector<uint8_t>(data, data + size), "fuzz.mod", 640);
  } catch (const vk::HostError&) {
    return 0;  // refused with its one line
  }
  in.plain = true;
  in.protracker = true;
  fuzz::LoadOnFreshMachine(fuzz::Rig::Once(fuzz::kModuleCardBase), in);
  for (int tick = 1; tick <= kTicks; ++tick) {
    if (tick % kTicksPerVoiceStages == 0) {
      fuzz::ModuleTick();
    } else {
      fuzz::ReplayTick();
    }
  }
  return 0;
}
