// The song's synthesiser: the two ways it shapes a sound for the 4-bit deltas.
#include "tools/song/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tools/modpack/delta_codec.h"

namespace {

std::vector<int8_t> Make(const song::Params& params, size_t bytes) {
  song::SampleRecipe recipe;
  recipe.bytes = bytes;
  recipe.params = params;
  std::vector<int8_t> out;
  std::string error;
  EXPECT_TRUE(song::Synthesise(recipe, out, error)) << error;
  return out;
}

double PackingSnr(const std::vector<int8_t>& body) {
  return modpack::SignalToNoise(body, modpack::RunCodes(modpack::SearchCodes(body)));
}

// The share of the energy above a quarter of the rate (a plain DFT: the
// bodies are short).
double TopShare(const std::vector<int8_t>& x) {
  const size_t n = x.size();
  double top = 0, all = 0;
  for (size_t k = 1; k < n / 2; ++k) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * double(k * i % n) / double(n);
      re += x[i] * std::cos(a);
      im -= x[i] * std::sin(a);
    }
    const double p = re * re + im * im;
    all += p;
    if (k > n / 4) top += p;
  }
  return top / all;
}

// A hat's noise, high-passed near a fifth of its rate: plainly quantised it
// moves too far per byte for the deltas (well under 20 dB), made in the
// decoder's steps it packs exactly and keeps its top end.
TEST(Synth, ANoiseMadeInTheDecodersStepsPacksExactlyAndKeepsItsTopEnd) {
  const song::Params hat = {{"rate", "31697.5"}, {"noise", "1"},     {"filter", "hp"},
                            {"poles", "4"},      {"cutoff", "6500"}, {"decay", "0.03"},
                            {"seed", "5"}};
  song::Params stepped = hat;
  stepped.emplace("steps", "1");
  const std::vector<int8_t> plain = Make(hat, 1800), made = Make(stepped, 1800);
  EXPECT_LT(PackingSnr(plain), 15.0);
  EXPECT_TRUE(std::isinf(PackingSnr(made)));
  EXPECT_GT(TopShare(plain), 0.8);
  EXPECT_GT(TopShare(made), 0.8);
}

// A saw driven hard into a square packs badly at its edges; the low-pass
// after the drive rounds them and wins back more than 3 dB.
TEST(Synth, ALowPassAfterTheDriveRoundsTheEdgesForTheDeltas) {
  const song::Params driven = {{"rate", "16489"}, {"wave", "saw"},    {"freq", "261.63"},
                               {"filter", "lp"},  {"cutoff", "3000"}, {"drive", "10"}};
  song::Params rounded = driven;
  rounded.emplace("post_cutoff", "3000");
  EXPECT_GT(PackingSnr(Make(rounded, 4000)), PackingSnr(Make(driven, 4000)) + 3.0);
}

// The share of the energy that lies off the harmonics of a tone with
// `period` samples a cycle, `cycles` cycles long (half-integer periods: what
// folds back from above the rate lands between the harmonics).
double OffHarmonics(const std::vector<int8_t>& x, size_t from, int cycles, double period) {
  const size_t n = size_t(cycles * period);
  double off = 0, all = 0;
  for (size_t k = 1; k < n / 2; ++k) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * double(k * i % n) / double(n);
      re += x[from + i] * std::cos(a);
      im -= x[from + i] * std::sin(a);
    }
    const double p = re * re + im * im;
    all += p;
    if (k % size_t(cycles) != 0) off += p;
  }
  return off / all;
}

// Driven hard, a saw grows harmonics far above the rate; the drive runs
// oversampled, so they do not fold back as inharmonic partials.
TEST(Synth, AHardDriveFoldsNothingBackBetweenTheHarmonics) {
  const double period = 64.5;  // samples a cycle
  const song::Params driven = {{"rate", "16384"},
                               {"wave", "saw"},
                               {"freq", std::to_string(16384 / period)},
                               {"drive", "14"}};
  const std::vector<int8_t> x = Make(driven, 6000);
  EXPECT_LT(10 * std::log10(OffHarmonics(x, 1000, 64, period)), -40.0);
}

TEST(Synth, AnUnknownKeyIsAnError) {
  song::SampleRecipe recipe;
  recipe.bytes = 100;
  recipe.params = {{"step", "1"}};
  std::vector<int8_t> out;
  std::string error;
  EXPECT_FALSE(song::Synthesise(recipe, out, error));
  EXPECT_EQ(error, "unknown instrument key step");
}

}  // namespace
