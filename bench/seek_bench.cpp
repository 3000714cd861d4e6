// Moving in time in the window: a new run of the show in the same process,
// unseen and unheard at full speed, to the point asked for. Each iteration
// makes the session (machine and card) as the window does after Page Up,
// runs the show from power-on (Seek) or from the run the window saved as
// the latest entry before the target began (SeekFromSaved; the window saves
// one at each entry's start as the show passes it), and stops at the first
// picture at or past the target. The aim: any point of the show within 150 ms.
#include <benchmark/benchmark.h>

#include "frontend/cli/options.h"
#include "frontend/hosts/session.h"
#include "frontend/hosts/start_point.h"
#include "platform/machine.h"

namespace {

struct Arrived {};

class SeekHost final : public vk::Host {
 public:
  explicit SeekHost(vk::StartPoint to) : to_(to) {}
  void OnPicture(const vk::Picture&) override {
    if (to_.Reached(vk::CurrentMachine())) throw Arrived{};
  }
  bool WaitForKey(vk::Machine&) override { return false; }

 private:
  vk::StartPoint to_;
};

void Seek(benchmark::State& state) {
  std::string error;
  const auto options = vk::ParseOptions({"--type", "y"}, error);
  const vk::Nanos target = state.range(0) * vk::kNanosPerSecond;
  for (auto _ : state) {
    vk::Session session(*options);
    SeekHost host(vk::StartPoint::AtTime(target));
    try {
      session.Run(host);
    } catch (const Arrived&) {
    }
  }
  state.SetLabel("to " + vk::ShowClock(target));
}
// Seconds of the show; 65 is its last second (the whole show is 65.9 s).
BENCHMARK(Seek)->Arg(5)->Arg(20)->Arg(40)->Arg(52)->Arg(65)->Unit(benchmark::kMillisecond);

void SeekFromSaved(benchmark::State& state) {
  std::string error;
  const auto options = vk::ParseOptions({"--type", "y"}, error);
  const vk::Nanos target = state.range(0) * vk::kNanosPerSecond;
  const vk::StartPoint to = vk::StartPoint::AtTime(target);
  vk::Checkpoints saved([] { return vk::Nanos{0}; });
  {
    vk::Session session(*options);
    session.SaveRunsInto(&saved);
    SeekHost host(vk::StartPoint::AtTime(vk::kNanosPerSecond * 3600));
    session.Run(host);  // the whole show, once, as a viewer watches it
  }
  const vk::Checkpoint* from = saved.Before(to);
  for (auto _ : state) {
    vk::Session session(*options);
    SeekHost host(to);
    try {
      session.Run(host, from);
    } catch (const Arrived&) {
    }
  }
  state.SetLabel("to " + vk::ShowClock(target) + " from entry " +
                 std::to_string(from ? from->entry : 0));
}
BENCHMARK(SeekFromSaved)->Arg(5)->Arg(20)->Arg(40)->Arg(52)->Arg(65)->Unit(benchmark::kMillisecond);

}  // namespace
