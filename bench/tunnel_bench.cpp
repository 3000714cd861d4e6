// One tunnel picture (the per-pixel loop) against a plain copy of 64 000
// bytes: the loop's cost in units of the frame copy it precedes.
#include <benchmark/benchmark.h>

#include "bench/frame_copy.h"
#include "effects/tunnel.h"
#include "effects/tunnel_tables.h"
#include "gfx/screen.h"
#include "gfx/shade.h"
#include "platform/machine.h"

namespace {

void BuildTables() {
  static bool built = false;
  if (built) return;
  static vk::Machine machine;
  vk::BindMachine(&machine);
  show::BuildShadeTable();
  show::BuildTunnelTables();
  built = true;
}

void BM_TunnelPicture(benchmark::State& state) {
  BuildTables();
  show::TunnelInitDepth();
  uint16_t t = 0;
  for (auto _ : state) {
    show::DrawTunnel(t++);
    benchmark::DoNotOptimize(show::screen.WorkBuffer2.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * show::kFrameBytes);
}
BENCHMARK(BM_TunnelPicture);

// The start-up's build of both tables, and of the triangles alone (the
// depth table's lines), so that the angle table and the vertices' sines
// show as the difference.
void BM_BuildTunnelTables(benchmark::State& state) {
  BuildTables();
  for (auto _ : state) {
    show::BuildTunnelTables();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildTunnelTables)->Unit(benchmark::kMillisecond);

void BM_DrawTunnelTriangles(benchmark::State& state) {
  BuildTables();
  for (auto _ : state) {
    benchmark::DoNotOptimize(show::DrawTunnelTriangles(show::kTunnelOuterRadius));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawTunnelTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
