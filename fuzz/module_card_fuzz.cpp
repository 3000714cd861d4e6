// The card as the replay drives it, fed arbitrary module bytes (see
// module_rig.h): short samples uploaded, then module ticks a timer's
// interval apart, so that the voices the replay starts, loops and ramps are
// rendered as sound. Every block of sound comes at a rate the card can have.
#include "fuzz/module_rig.h"

namespace {

constexpr uint16_t kMostSampleWords = 8;
constexpr int kTicks = 10;                 // 0.2 s of sound
constexpr vk::Nanos kTickNs = 20'000'000;  // 50 ticks a second

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::SetModuleMaxLen(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto in = fuzz::ReadModuleInput(data, size);
  if (!in) return 0;
  fuzz::ClampSamples(in->module, kMostSampleWords);
  fuzz::Rig& rig = fuzz::Rig::Once(fuzz::kModuleCardBase);
  fuzz::LoadOnFreshMachine(rig, *in);
  for (int tick = 0; tick < kTicks; ++tick) {
    fuzz::ModuleTick();
    rig.machine.Advance(kTickNs);
  }
  rig.card->RenderUntil(rig.machine.now());
  if (rig.host.frames == 0) __builtin_trap();
  return 0;
}
