// One frame of the morphing part, split into its stages: the object (blend,
// turn, project, sort, fill), the warp table and the feedback pass.
#include <benchmark/benchmark.h>

#include "bench/frame_copy.h"
#include "morph/feedback.h"
#include "morph/fill.h"
#include "morph/morph_data.h"
#include "morph/morph_part.h"
#include "morph/transform.h"
#include "platform/machine.h"

namespace {

struct MorphBench {
  MorphBench() {
    vk::BindMachine(&machine);
    show::MorphInit();
  }
  vk::Machine machine;
};

MorphBench& Bench() {
  static MorphBench bench;
  return bench;
}

// Phase walks through the cycle so every shape and attitude is measured.
void PlaceAt(uint16_t& free_ticks) {
  show::PositionObject(free_ticks);
  show::MorphData.WarpAngle = static_cast<int16_t>(free_ticks & 0x0FFF) - 2048;
  free_ticks = static_cast<uint16_t>(free_ticks + 14);
}

void BM_DrawObject(benchmark::State& state) {
  Bench();
  uint16_t ticks = 0xE890;
  for (auto _ : state) {
    PlaceAt(ticks);
    show::DrawObject();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawObject);

// The object's two halves: blend, turn and project; then sort and fill.
void BM_ObjectTransform(benchmark::State& state) {
  Bench();
  uint16_t ticks = 0xE890;
  for (auto _ : state) {
    PlaceAt(ticks);
    show::MorphShapes();
    show::BuildRotation();
    show::RotateRecords();
    show::ProjectVertices();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ObjectTransform);

void BM_ObjectSortAndFill(benchmark::State& state) {
  Bench();
  uint16_t ticks = 0xE890;
  PlaceAt(ticks);
  show::DrawObject();
  for (auto _ : state) {
    show::SortFaces();
    show::DrawFaces();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ObjectSortAndFill);

void BM_BuildWarpTable(benchmark::State& state) {
  Bench();
  uint16_t ticks = 0xE890;
  for (auto _ : state) {
    PlaceAt(ticks);
    show::BuildWarpTable();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildWarpTable);

void BM_FeedbackOutput(benchmark::State& state) {
  Bench();
  show::BuildWarpTable();
  for (auto _ : state) {
    show::FeedbackOutput();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FeedbackOutput);

// The whole frame as MorphFrame runs it, without its three clock loads and
// the Esc and end tests.
void BM_MorphFrame(benchmark::State& state) {
  Bench();
  uint16_t ticks = 0xE890;
  for (auto _ : state) {
    PlaceAt(ticks);
    show::DrawObject();
    show::BuildWarpTable();
    show::FeedbackOutput();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MorphFrame);

}  // namespace
