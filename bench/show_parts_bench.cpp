// The native program's picture cost by running-order entry, flat out and
// paced (see show_parts.h), as Google Benchmark counters.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/show_parts.h"

namespace {

void ShowPartsCounters(benchmark::State& state, bool paced) {
  vk::bench::EntryCosts costs;
  for (auto _ : state) vk::bench::TimeShowParts(costs, paced);
  for (const auto& [entry, cost] : costs) {
    const std::string name = "entry" + std::to_string(entry);
    state.counters[name + "_us"] = cost.Micros();
    state.counters[name + "_pictures"] =
        static_cast<double>(cost.pictures) / static_cast<double>(state.iterations());
  }
}

void BM_WholeShowPictureCostByEntry(benchmark::State& state) {
  ShowPartsCounters(state, /*paced=*/false);
}
BENCHMARK(BM_WholeShowPictureCostByEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

// In real time: about as long as the show (66 s).
void BM_PacedShowPictureCostByEntry(benchmark::State& state) {
  ShowPartsCounters(state, /*paced=*/true);
}
BENCHMARK(BM_PacedShowPictureCostByEntry)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
