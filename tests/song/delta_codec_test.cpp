// The 4-bit delta coding: the decoder's rules and the packer's search.
#include "tools/modpack/delta_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using modpack::DecodeBody;

std::vector<int8_t> Decode(std::vector<uint8_t> packed) {
  return DecodeBody(packed);
}

TEST(DeltaDecode, ByteHoldsLowNibbleFirstAndValueStartsAtZero) {
  // 0x21: code 1 adds 1, then code 2 adds 2.
  EXPECT_EQ(Decode({0x21}), (std::vector<int8_t>{1, 3}));
}

TEST(DeltaDecode, RunningValueClampsAtTheTop) {
  // Codes 7, 6, 3, 0 bring the value to 100 (code 3 adds 4); then the byte
  // 0x77 adds 64 twice and gives 127 twice.
  EXPECT_EQ(Decode({0x67, 0x03, 0x77}), (std::vector<int8_t>{64, 96, 100, 100, 127, 127}));
}

TEST(DeltaDecode, CodeEightAddsThreeAndTheBottomClamps) {
  EXPECT_EQ(Decode({0x88, 0x99, 0x99, 0x09}),
            (std::vector<int8_t>{3, 6, -58, -122, -128, -128, -128, -128}));
}

// Every sequence of four codes, to check the search against brute force.
TEST(DeltaSearch, FindsTheLeastSquaredErrorOfAllCodeSequences) {
  const std::vector<std::vector<int8_t>> targets = {
      {10, -7, 100, 127}, {-128, -128, 5, 0}, {3, 3, 3, 3}, {60, -60, 60, -60}};
  for (const auto& target : targets) {
    uint64_t best = UINT64_MAX;
    for (int seq = 0; seq < 65536; ++seq) {
      const std::vector<uint8_t> codes = {uint8_t(seq & 15), uint8_t(seq >> 4 & 15),
                                          uint8_t(seq >> 8 & 15), uint8_t(seq >> 12)};
      best = std::min(best, modpack::SquaredError(target, modpack::RunCodes(codes)));
    }
    const auto found = modpack::RunCodes(modpack::SearchCodes(target));
    EXPECT_EQ(modpack::SquaredError(target, found), best);
  }
}

TEST(DeltaSearch, PackedCodesDecodeToWhatTheSearchPredicted) {
  std::vector<int8_t> wave(1001);  // odd length: the last byte's high nibble is padding
  uint32_t seed = 7;
  for (size_t i = 0; i < wave.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    wave[i] = int8_t(std::lround(90 * std::sin(double(i) * 0.05)) + int(seed >> 28) - 8);
  }
  const std::vector<uint8_t> codes = modpack::SearchCodes(wave);
  const std::vector<int8_t> predicted = modpack::RunCodes(codes);
  std::vector<int8_t> decoded = DecodeBody(modpack::PackCodes(codes));
  ASSERT_EQ(decoded.size(), 1002u);
  decoded.pop_back();
  EXPECT_EQ(decoded, predicted);
  EXPECT_LT(modpack::SquaredError(wave, predicted),
            modpack::SquaredError(wave, modpack::RunCodes(modpack::NearestCodes(wave))));
}

TEST(DeltaSearch, SignalToNoiseOfAnExactCodingIsInfinite) {
  const std::vector<int8_t> steps = {1, 3, 7, 15, 31, 63, 127, 126};
  EXPECT_TRUE(
      std::isinf(modpack::SignalToNoise(steps, modpack::RunCodes(modpack::SearchCodes(steps)))));
}

}  // namespace
