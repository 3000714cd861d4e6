// Voices as hardware: pitch, loops, one-shots and interpolation.
#include <cmath>

#include "tests/gus/card_fixture.h"

namespace gus_test {
namespace {

constexpr uint32_t kWave = 0x2000;
constexpr int kWaveBytes = 64;

// Frequency of a channel from its rising zero crossings, interpolated between samples.
double MeasureHz(const CaptureHost& host, size_t from) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < host.frames(); ++i) {
    const int a = host.Left(i - 1), b = host.Left(i);
    if (a < 0 && b >= 0) {
      const double t = static_cast<double>(i - 1) + static_cast<double>(-a) / (b - a);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return (crossings - 1) * static_cast<double>(kRate) / (last - first);
}

class Voice : public Card {
 protected:
  // One cycle of a sine at kWave, followed by its first byte again, as drivers
  // lay out a loop so that the interpolation at its end reads the loop start.
  void PokeWave() {
    for (int i = 0; i <= kWaveBytes; ++i) {
      const double phase = 2 * M_PI * ((i % kWaveBytes) + 0.5) / kWaveBytes;
      Poke(kWave + i, static_cast<int8_t>(std::lround(100 * std::sin(phase))));
    }
  }
};

TEST_F(Voice, AKnownWaveAtAKnownFrequencyControlSoundsAtThePitchItGives) {
  // The step is bits 15..1 of the control / 1024 bytes per output sample.
  for (const int fc : {1024, 771, 194, 3000}) {
    PokeWave();
    TurnOn();
    Start(0, {.start = kWave,
              .loop_start = kWave,
              .end = kWave + kWaveBytes,
              .frequency = static_cast<uint16_t>(fc),
              .control = 8});
    const size_t from = static_cast<size_t>(card_.frames_rendered());
    Run(vk::kNanosPerSecond);
    const double want = static_cast<double>(kRate) * (fc & ~1) / 1024 / kWaveBytes;
    EXPECT_NEAR(MeasureHz(host_, from), want, want * 2e-4) << "frequency control " << fc;
  }
}

// Bytes 1..20 at 100..119; in whole-byte steps every output sample is one of them.
class Path : public Card {
 protected:
  void SetUp() override {
    for (int i = 0; i < 20; ++i) Poke(100 + i, static_cast<int8_t>(i + 1));
    Poke(120, 20);  // the repeated last byte
    TurnOn();
  }
  // The bytes the voice played in its first `frames` samples after `from`.
  std::vector<int> Played(size_t from, int frames) {
    std::vector<int> bytes;
    for (int i = 0; i < frames; ++i)
      bytes.push_back(static_cast<int>(std::lround(host_.Left(from + i) / kUnit)));
    return bytes;
  }
};

TEST_F(Path, ALoopingVoiceGoesOnFromTheLoopStartPlusItsOvershoot) {
  struct Case {
    uint16_t frequency;
    std::vector<int> bytes;
  };
  for (const Case& c :
       {Case{1024, {1,  2, 3, 4, 5, 6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                    20, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 6,  7}},
        // three bytes a sample: 118 + 3 = 121 is one past the end, so 105 + 1
        Case{3072, {1, 4, 7, 10, 13, 16, 19, 7, 10, 13, 16, 19, 7, 10}}}) {
    Start(0, {.start = 100, .loop_start = 105, .end = 120, .frequency = c.frequency, .control = 8});
    const size_t from = static_cast<size_t>(card_.frames_rendered());
    Run(2'000'000);
    EXPECT_EQ(Played(from, static_cast<int>(c.bytes.size())), c.bytes) << c.frequency;
    Select(0);
    EXPECT_EQ(Read8(0x80) & 1, 0) << "a looping voice never stops";
  }
}

TEST_F(Path, AOneShotVoiceStopsAtItsEndAndHoldsThere) {
  Start(0, {.start = 100, .end = 120, .control = 0});
  const size_t from = static_cast<size_t>(card_.frames_rendered());
  Run(2'000'000);
  std::vector<int> want;
  for (int i = 1; i <= 20; ++i) want.push_back(i);
  want.resize(40, 0);  // silent once stopped
  EXPECT_EQ(Played(from, 40), want);
  Select(0);
  EXPECT_EQ(Read8(0x80) & 1, 1) << "the stopped bit is set";
  EXPECT_EQ(Read16(0x8A), 120 >> 7);
  EXPECT_EQ(Read16(0x8B), (120 & 0x7F) << 9) << "the position holds at the end address";
}

TEST_F(Path, AStoppedVoiceStartsAgainFromWhereItIsPut) {
  Start(0, {.start = 100, .end = 120, .control = 3});  // programmed but stopped
  const size_t from = static_cast<size_t>(card_.frames_rendered());
  Run(200'000);
  EXPECT_EQ(Played(from, 8), std::vector<int>(8, 0));
  Select(0);
  WriteAddress(0x0A, 110);
  Write8(0x00, 0);
  const size_t go = static_cast<size_t>(card_.frames_rendered());
  Run(200'000);
  EXPECT_EQ(Played(go, 4), (std::vector<int>{11, 12, 13, 14}));
}

TEST_F(Path, BetweenBytesTheVoiceInterpolatesWithTheNextByteInMemory) {
  // Half a byte a step from 118: 19, 19.5, 20, then between 20 (at 119) and
  // the repeated 20 at 120 -- never the loop start's 6.
  Start(0, {.start = 118, .loop_start = 105, .end = 120, .frequency = 512, .control = 8});
  const size_t from = static_cast<size_t>(card_.frames_rendered());
  Run(200'000);
  for (int i = 0; i < 4; ++i) {
    const double want = std::floor(kUnit * (i == 1 ? 19.5 : (i == 0 ? 19 : 20)));
    EXPECT_NEAR(host_.Left(from + i), want, 1) << i;
  }
  EXPECT_NEAR(host_.Left(from + 4), std::floor(kUnit * 6), 1) << "then the loop start";
}

}  // namespace
}  // namespace gus_test
