// What a picture of each running-order entry costs the native program over a
// whole show (headless, no outputs): the time from one picture to the next,
// by the entry the later picture belongs to. bench/web_bench.sh sets the
// page's own figures against these.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

#include "frontend/options.h"
#include "frontend/session.h"
#include "platform/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

struct EntryCost {
  int64_t nanos = 0;
  int64_t pictures = 0;
};

class TimingHost final : public vk::Host {
 public:
  explicit TimingHost(std::map<int64_t, EntryCost>& costs) : costs_(costs) {}

  void OnPicture(const vk::Picture& /*picture*/) override {
    const Clock::time_point now = Clock::now();
    if (!entry_)
      for (const vk::Machine::Watch& w : vk::CurrentMachine().watches())
        if (w.name == "entry") entry_ = &w;
    if (started_ && entry_) {
      EntryCost& c = costs_[vk::Machine::ReadWatch(*entry_)];
      c.nanos += std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count();
      ++c.pictures;
    }
    started_ = true;
    last_ = now;
  }
  bool WaitForKey(vk::Machine& /*machine*/) override { return false; }

 private:
  std::map<int64_t, EntryCost>& costs_;
  const vk::Machine::Watch* entry_ = nullptr;
  Clock::time_point last_;
  bool started_ = false;
};

void BM_WholeShowPictureCostByEntry(benchmark::State& state) {
  std::map<int64_t, EntryCost> costs;
  vk::Options options;
  options.type_keys = "y";
  for (auto _ : state) {
    vk::Session session(options);
    TimingHost host(costs);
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
BENCHMARK(BM_WholeShowPictureCostByEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
