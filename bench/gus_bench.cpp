// The software GF1: how fast it synthesises, and what one register write costs.
#include <benchmark/benchmark.h>

#include "platform/gus/gf1.h"
#include "platform/machine.h"

namespace {

constexpr uint16_t kBase = 0x240;

struct Rig {
  Rig() : card(machine, kBase) {}

  void Write8(uint8_t reg, uint8_t value) {
    machine.Out8(kBase + 0x103, reg);
    machine.Out8(kBase + 0x105, value);
  }
  void Write16(uint8_t reg, uint16_t value) {
    machine.Out8(kBase + 0x103, reg);
    machine.Out16(kBase + 0x104, value);
  }
  // `voices` looping a 4 KB noise sample at about an A, panned about, fading if `ramping`.
  void Play(int voices, bool ramping) {
    uint32_t x = 1;
    for (uint32_t a = 0; a <= 4096; ++a) {
      x = x * 1103515245 + 12345;
      Write16(0x43, static_cast<uint16_t>(a));
      Write8(0x44, 0);
      machine.Out8(kBase + 0x107, static_cast<uint8_t>(x >> 24));
    }
    Write8(0x4C, 7);
    machine.Out8(kBase, 1);
    for (int v = 0; v < voices; ++v) {
      machine.Out8(kBase + 0x102, static_cast<uint8_t>(v));
      Write16(0x01, static_cast<uint16_t>(200 + 37 * v));
      Write16(0x02, 0);
      Write16(0x03, 0);
      Write16(0x04, 4096 >> 7);
      Write16(0x05, 0);
      Write16(0x09, 0xD000);
      Write8(0x0C, static_cast<uint8_t>(v % 16));
      Write8(0x06, 0xFF);  // one step every 512 samples: a slow fade
      Write8(0x07, 0x10);
      Write8(0x08, 0xF0);
      Write8(0x0D, ramping ? 0x18 : 3);  // looping both ways: it never stops
      Write8(0x00, 8);
    }
  }

  vk::Machine machine;
  vk::Gf1Card card;
};

void BM_VoiceSamples(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  Rig rig;
  rig.Play(voices, state.range(1) != 0);
  vk::Nanos t = rig.machine.now();
  const int64_t first = rig.card.frames_rendered();
  for (auto _ : state) {
    t += state.range(2) * 1000;  // this many microseconds of output
    rig.card.RenderUntil(t);
  }
  const auto voice_samples = static_cast<double>((rig.card.frames_rendered() - first) * voices);
  state.counters["voice_samples_per_s"] =
      benchmark::Counter(voice_samples, benchmark::Counter::kIsRate);
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(rig.card.frames_rendered() - first) / 44100.0,
                         benchmark::Counter::kIsRate);
}
// Active voices, whether every voice ramps, and the microseconds rendered at a time.
BENCHMARK(BM_VoiceSamples)
    ->Args({8, 0, 10'000})
    ->Args({14, 0, 10'000})
    ->Args({14, 1, 10'000})
    ->Args({8, 0, 1'000})  // a timer interrupt's millisecond, as a replay renders
    ->Unit(benchmark::kMicrosecond);

// One 16-bit register write as the show makes it (register select, then the
// data word) through the machine: bus time, the catch-up render it causes
// (14 voices sounding) and the write itself.
void BM_RegisterWrite(benchmark::State& state) {
  Rig rig;
  rig.Play(14, false);
  rig.machine.Out8(kBase + 0x102, 0);
  uint16_t f = 0;
  for (auto _ : state) rig.Write16(0x01, static_cast<uint16_t>(300 + (++f & 0xFF)));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegisterWrite);

// The same write with the card alone: no bus time passes, so no audio is due.
void BM_RegisterWriteCardOnly(benchmark::State& state) {
  Rig rig;
  rig.Play(14, false);
  uint16_t f = 0;
  for (auto _ : state) {
    rig.card.Out8(kBase + 0x103, 0x01);
    rig.card.Out16(kBase + 0x104, static_cast<uint16_t>(300 + (++f & 0xFF)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegisterWriteCardOnly);

// One byte of a sample upload as the show makes it (the DRAM address, 16
// and 8 bits, then the byte) through the machine, every voice stopped: four
// accesses of bus time and what the card does with them.
void BM_UploadByte(benchmark::State& state) {
  Rig rig;
  rig.Write8(0x4C, 7);
  uint32_t address = 0;
  for (auto _ : state) {
    rig.Write16(0x43, static_cast<uint16_t>(address));
    rig.Write8(0x44, static_cast<uint8_t>(address >> 16));
    rig.machine.Out8(kBase + 0x107, static_cast<uint8_t>(address));
    address = (address + 1) & 0xFFFFF;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UploadByte);

}  // namespace
