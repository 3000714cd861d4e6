// A plain 64 000-byte copy, the unit every part's frame is measured in.
// Each benchmark program includes it, so that a frame and the copy it is
// compared with are measured in the same process, one after the other.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>

#include "gfx/screen.h"

namespace bench {

inline void BM_PlainFrameCopy(benchmark::State& state) {
  for (auto _ : state) {
    std::memcpy(show::screen.WorkBuffer2.data(), show::screen.WorkBuffer0.data(),
                show::kFrameBytes);
    benchmark::DoNotOptimize(show::screen.WorkBuffer2.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * show::kFrameBytes);
}
BENCHMARK(BM_PlainFrameCopy);

}  // namespace bench
