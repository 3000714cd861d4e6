// The module loader fed arbitrary module bytes (see module_rig.h): the
// header, the sample table and the upload of every sample to the card.
// Every table it fills holds up: loops inside their samples, a known channel
// count.
#include "fuzz/module_rig.h"

namespace {

// The loader uploads what the headers declare, one byte at a time through
// the card's ports (a few accesses each), past the module's end too (as
// zeros). Every length takes the same path; only the time grows with it.
constexpr uint64_t kMostUploadBytes = 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::SetModuleMaxLen(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto in = fuzz::ReadModuleInput(data, size);
  if (!in || fuzz::DeclaredSampleBytes(in->module) > kMostUploadBytes) return 0;
  fuzz::LoadOnFreshMachine(fuzz::Rig::Once(fuzz::kModuleCardBase), *in);
  if (show::replay.ChannelCount != 4 && show::replay.ChannelCount != 6 &&
      show::replay.ChannelCount != 8)
    __builtin_trap();
  for (int i = 0; i < show::kMaxSamples; ++i) {
    if (show::replay.SampleLoopStart[i] + show::replay.SampleLoopLength[i] >
            show::replay.SampleLength[i] &&
        show::replay.SampleLoopLength[i] != 0)
      __builtin_trap();
  }
  return 0;
}
