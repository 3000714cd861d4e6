// One frame of the track flight as it is drawn, without its waits: 1028
// projections and up to 704 lines, the credits, the grain, the blur into the
// display buffer and the trail's fade.
#include <benchmark/benchmark.h>

#include "bench/frame_copy.h"
#include "effects/track.h"
#include "effects/track_curve.h"
#include "gfx/noise.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "music/clocks.h"
#include "platform/machine.h"

namespace {

void SetUpFlight() {
  static vk::Machine machine;
  vk::BindMachine(&machine);
  show::BuildTrackCurve();
  show::ClearFrame(show::screen.WorkBuffer0);
  show::screen.FrameBuffer = &show::screen.WorkBuffer0;
  show::text.CurrentScript = &show::CreditsScript;
}

void BM_FlightFrame(benchmark::State& state) {
  SetUpFlight();
  for (auto _ : state) {
    show::track.TrackPosition = static_cast<uint16_t>((show::track.TrackPosition + 1) % 256);
    show::DrawTrack();
    show::clocks.PartClock =
        static_cast<uint16_t>(show::track.TrackPosition * 4);  // the credits come and go
    show::RunTextScript();
    show::AddNoise();
    show::BlurTrail();
    show::FadeTrail();
    benchmark::DoNotOptimize(show::screen.WorkBuffer2.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FlightFrame);

// The projection and the lines alone.
void BM_FlightLines(benchmark::State& state) {
  SetUpFlight();
  for (auto _ : state) {
    show::track.TrackPosition = static_cast<uint16_t>((show::track.TrackPosition + 1) % 256);
    show::DrawTrack();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FlightLines);

}  // namespace
