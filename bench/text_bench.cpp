// One frame of a words-only screen without its wait and copy: the cleared
// buffer, the script's live text (scaled, wobbling) and the grain.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/frame_copy.h"
#include "gfx/noise.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "music/clocks.h"
#include "platform/machine.h"

namespace {

void TextFrames(benchmark::State& state, const show::TextScript& script) {
  static vk::Machine machine;
  vk::BindMachine(&machine);
  show::text.CurrentScript = &script;
  show::screen.FrameBuffer = &show::screen.WorkBuffer1;
  uint16_t row = 0;
  for (auto _ : state) {
    show::clocks.PartClock = row;
    row = static_cast<uint16_t>((row + 1) % 256);  // every line of the script comes and goes
    std::memset(show::screen.WorkBuffer1.data(), 0, show::kFrameBytes);
    show::RunTextScript();
    show::AddNoise();
    benchmark::DoNotOptimize(show::screen.WorkBuffer1.data());
    benchmark::ClobberMemory();
  }
  show::text.CurrentScript = nullptr;
}

void BM_OpeningTextFrame(benchmark::State& state) {
  TextFrames(state, show::OpeningScript);
}
BENCHMARK(BM_OpeningTextFrame);

void BM_GreetingsTextFrame(benchmark::State& state) {
  TextFrames(state, show::GreetingsScript);
}
BENCHMARK(BM_GreetingsTextFrame);

}  // namespace
