// What a picture of each running-order entry costs the native program over a
// whole show (headless, no outputs): the time from one picture to the next,
// by the entry the later picture belongs to, less any time the host slept.
// Flat out, the pictures follow one another at once. Paced, the host sleeps
// at each picture until it is due in real time (50 ms ahead, as a live host
// keeps its sound), so the show runs in short bursts between sleeps, as in
// the window and the page: a burst after a sleep finds the caches and the
// processor colder and costs more. bench/web_bench.sh sets the page's own
// figures against both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <thread>

#include "frontend/options.h"
#include "frontend/session.h"
#include "platform/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

struct EntryCost {
  int64_t nanos = 0;
  int64_t pictures = 0;
};

// How far ahead of real time a paced run keeps the show (the live hosts' sound queue).
constexpr std::chrono::milliseconds kPacedAhead{50};

class TimingHost final : public vk::Host {
 public:
  TimingHost(std::map<int64_t, EntryCost>& costs, bool paced) : costs_(costs), paced_(paced) {}

  void OnPicture(const vk::Picture& picture) override {
    const Clock::time_point now = Clock::now();
    if (!entry_)
      for (const vk::Machine::Watch& w : vk::CurrentMachine().watches())
        if (w.name == "entry") entry_ = &w;
    if (started_ && entry_) {
      EntryCost& c = costs_[vk::Machine::ReadWatch(*entry_)];
      c.nanos += std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count();
      ++c.pictures;
    }
    if (!started_) origin_ = now - std::chrono::nanoseconds(picture.time);
    started_ = true;
    if (paced_) std::this_thread::sleep_until(origin_ + std::chrono::nanoseconds(picture.time) - kPacedAhead);
    last_ = Clock::now();
  }
  bool WaitForKey(vk::Machine& /*machine*/) override { return false; }

 private:
  std::map<int64_t, EntryCost>& costs_;
  const bool paced_;
  const vk::Machine::Watch* entry_ = nullptr;
  Clock::time_point origin_, last_;
  bool started_ = false;
};

void WholeShowPictureCostByEntry(benchmark::State& state, bool paced) {
  std::map<int64_t, EntryCost> costs;
  vk::Options options;
  options.type_keys = "y";
  for (auto _ : state) {
    vk::Session session(options);
    TimingHost host(costs, paced);
    session.Run(host);
  }
  for (const auto& [entry, cost] : costs) {
    const std::string name = "entry" + std::to_string(entry);
    state.counters[name + "_us"] =
        static_cast<double>(cost.nanos) / static_cast<double>(cost.pictures) / 1000.0;
    state.counters[name + "_pictures"] =
        static_cast<double>(cost.pictures) / static_cast<double>(state.iterations());
  }
}
void BM_WholeShowPictureCostByEntry(benchmark::State& state) {
  WholeShowPictureCostByEntry(state, /*paced=*/false);
}
BENCHMARK(BM_WholeShowPictureCostByEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

// In real time: about as long as the show (66 s).
void BM_PacedShowPictureCostByEntry(benchmark::State& state) {
  WholeShowPictureCostByEntry(state, /*paced=*/true);
}
BENCHMARK(BM_PacedShowPictureCostByEntry)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
