// The cost of the replay's work inside the timer interrupt: one row tick, one
// effect tick and one voice stage, on the carried song with every channel busy.
#include <benchmark/benchmark.h>

#include <memory>

#include "music/clocks.h"
#include "music/gus.h"
#include "music/module_data.h"
#include "music/replay.h"
#include "music/voices.h"
#include "platform/machine.h"

namespace {

struct Replay {
  Replay() : machine(std::make_unique<vk::Machine>()) {
    vk::BindMachine(machine.get());
    show::clocks.SoundFlags = 0;
    show::GusInit();
    show::ResetReplay();
    show::LoadModule(show::CarriedModule());
  }
  ~Replay() { vk::BindMachine(nullptr); }
  std::unique_ptr<vk::Machine> machine;
};

void BM_RowTick(benchmark::State& state) {
  Replay replay;
  for (auto _ : state) {
    show::ProcessRow();
    benchmark::DoNotOptimize(show::replay.Channels);
  }
}
BENCHMARK(BM_RowTick);

void BM_EffectTick(benchmark::State& state) {
  Replay replay;
  show::ProcessRow();
  for (auto _ : state) {
    show::ProcessEffectTick();
    benchmark::DoNotOptimize(show::replay.Channels);
  }
}
BENCHMARK(BM_EffectTick);

void BM_UpdateVoices(benchmark::State& state) {
  Replay replay;
  show::ProcessRow();
  for (auto _ : state) {
    for (show::ChannelState& ch : show::replay.Channels) ch.Action = show::ActionStart;
    show::UpdateVoices();
  }
}
BENCHMARK(BM_UpdateVoices);

}  // namespace
