// The replay fed arbitrary module bytes (see module_rig.h): rows, effects,
// order jumps, pattern breaks and loops over eight hundred module ticks. The
// replay keeps its channels and touches no port; the voice stages that take
// them to the card are module_card's. Samples are cut short first, so that
// the upload costs little and the input's bytes go to its patterns.
#include "fuzz/module_rig.h"

namespace {

constexpr uint16_t kMostSampleWords = 4;  // long enough to be loaded and played
constexpr int kTicks = 800;  // 16 s of song at the default tempo, four patterns at speed 3

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::SetModuleMaxLen(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto in = fuzz::ReadModuleInput(data, size);
  if (!in) return 0;
  fuzz::ClampSamples(in->module, kMostSampleWords);
  fuzz::LoadOnFreshMachine(fuzz::Rig::Once(fuzz::kModuleCardBase), *in);
  for (int tick = 0; tick < kTicks; ++tick) fuzz::ReplayTick();
  return 0;
}
