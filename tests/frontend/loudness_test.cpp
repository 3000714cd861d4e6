// Integrated loudness as BS.1770 measures it, and the gain a module gets from it.
#include "frontend/module/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "frontend/module/module_gain.h"

namespace {

// Stereo: the same sine in both channels, `seconds` long, then as long silent.
std::vector<int16_t> Sine(uint32_t rate, double hz, double peak_dbfs, double seconds,
                          double silent) {
  const double amplitude = 32768.0 * std::pow(10.0, peak_dbfs / 20.0);
  std::vector<int16_t> v;
  for (uint32_t i = 0; i < rate * (seconds + silent); ++i) {
    const double s =
        i < rate * seconds ? amplitude * std::sin(2 * std::numbers::pi * hz * i / rate) : 0;
    v.push_back(static_cast<int16_t>(std::lround(s)));
    v.push_back(v.back());
  }
  return v;
}

double Measure(uint32_t rate, const std::vector<int16_t>& v) {
  vk::LoudnessMeter m(rate);
  m.Add(v.data(), v.size() / 2);
  return m.Integrated();
}

TEST(Loudness, TheReferenceSineMeasuresItsLevelAndSilenceIsGatedOut) {
  for (uint32_t rate : {44100u, 48000u}) {
    // A 1 kHz sine at -23 dBFS in both channels is -23 LUFS (EBU Tech 3341, case 1).
    EXPECT_NEAR(Measure(rate, Sine(rate, 1000, -23, 20, 0)), -23.0, 0.1) << rate;
    EXPECT_NEAR(Measure(rate, Sine(rate, 1000, -33, 20, 0)), -33.0, 0.1) << rate;
    EXPECT_NEAR(Measure(rate, Sine(rate, 1000, -23, 10, 10)), -23.0, 0.1) << rate;
  }
  // The K-weighting: 100 Hz counts less than 1 kHz, 4 kHz more.
  EXPECT_LT(Measure(44100, Sine(44100, 100, -23, 5, 0)), -23.5);
  EXPECT_GT(Measure(44100, Sine(44100, 4000, -23, 5, 0)), -21.0);
  EXPECT_TRUE(std::isinf(Measure(44100, Sine(44100, 1000, -90, 5, 0))));
}

TEST(ModuleGain, ToTheSongsLoudnessNoFurtherThanThePeakAllows) {
  struct Case {
    double lufs;
    int peak;
    double gain_db;
  };
  for (const Case& c :
       {Case{vk::kCarriedSongLufs - 10, 8000, 10.0},  // a quiet 4-channel module
        Case{vk::kCarriedSongLufs + 3, 30000, -3.0},  // louder than the song
        Case{vk::kCarriedSongLufs - 10, 16384, 20 * std::log10(32767.0 / 16384)},
        Case{vk::kCarriedSongLufs - 40, 10, vk::kMostGainDb}, Case{-INFINITY, 0, 0.0}}) {
    EXPECT_NEAR(vk::GainDbFor({c.lufs, c.peak}), c.gain_db, 1e-9) << c.lufs << " " << c.peak;
  }
}

}  // namespace
