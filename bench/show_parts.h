// What a picture of each running-order entry costs over a whole show
// (headless, no outputs): the time from one picture to the next, by the
// entry the later picture belongs to, less any time the host slept. Flat
// out, the pictures follow one another at once. Paced, the host sleeps at
// each picture until it is due in real time (50 ms ahead, as a live host
// keeps its sound), so the show runs in short bursts between sleeps, as in
// the window and the page: a burst after a sleep finds the caches and the
// processor colder and costs more. Shared by the native benchmark
// (show_parts_bench) and the same measure of the web build under node
// (show_parts_node); bench/web_bench.sh sets the page's figures against them.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <thread>

#include "frontend/cli/options.h"
#include "frontend/hosts/session.h"
#include "platform/machine.h"

namespace vk::bench {

struct EntryCost {
  int64_t nanos = 0;
  int64_t pictures = 0;
  double Micros() const { return static_cast<double>(nanos) / static_cast<double>(pictures) / 1e3; }
};
using EntryCosts = std::map<int64_t, EntryCost>;

// How far ahead of real time a paced run keeps the show (the live hosts' sound queue).
inline constexpr std::chrono::milliseconds kPacedAhead{50};

class TimingHost final : public Host {
 public:
  using Clock = std::chrono::steady_clock;
  TimingHost(EntryCosts& costs, bool paced) : costs_(costs), paced_(paced) {}

  void OnPicture(const Picture& picture) override {
    const Clock::time_point now = Clock::now();
    if (!entry_)
      for (const Machine::Watch& w : CurrentMachine().watches())
        if (w.name == "entry") entry_ = &w;
    if (started_ && entry_) {
      EntryCost& c = costs_[Machine::ReadWatch(*entry_)];
      c.nanos += std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count();
      ++c.pictures;
    }
    if (!started_) origin_ = now - std::chrono::nanoseconds(picture.time);
    started_ = true;
    if (paced_)
      std::this_thread::sleep_until(origin_ + std::chrono::nanoseconds(picture.time) - kPacedAhead);
    last_ = Clock::now();
  }
  bool WaitForKey(Machine& /*machine*/) override { return false; }

 private:
  EntryCosts& costs_;
  const bool paced_;
  const Machine::Watch* entry_ = nullptr;
  Clock::time_point origin_, last_;
  bool started_ = false;
};

// One whole show (the dialogue answered y), its pictures' costs added to `costs`.
inline void TimeShowParts(EntryCosts& costs, bool paced) {
  Options options;
  options.type_keys = "y";
  Session session(options);
  TimingHost host(costs, paced);
  session.Run(host);
}

}  // namespace vk::bench
