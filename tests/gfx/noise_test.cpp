// The grain: its generator from the program's starting state, and where it goes.
#include "gfx/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "gfx/screen.h"

namespace {

class Noise : public ::testing::Test {
 protected:
  void SetUp() override {
    show::noise.NoiseStateA = 0x5555;
    show::noise.NoiseStateB = 0xAAAA;
    frame_.fill(0);
    show::screen.FrameBuffer = &frame_;
  }
  uint16_t Word(int offset) const {
    return static_cast<uint16_t>(frame_[offset] | frame_[offset + 1] << 8);
  }

  show::WorkBuffer frame_;
};

TEST_F(Noise, TheFirstCallFromTheStartingState) {
  show::AddNoise();
  EXPECT_EQ(Word(640), 0x0809);
  EXPECT_EQ(Word(642), 0x0907);
  EXPECT_EQ(Word(644), 0x0908);
  EXPECT_EQ(Word(646), 0x0907);
  EXPECT_EQ(show::noise.NoiseStateA, 0x1E2D);
  EXPECT_EQ(show::noise.NoiseStateB, 0xC2A0);
}

TEST_F(Noise, OnlyRows2To197GetGrainAndEveryPixelThereGets0To10) {
  frame_.fill(0);
  show::AddNoise();
  for (int i = 0; i < show::kWorkBufferBytes; ++i) {
    const int row = i / 320;
    if (row >= 2 && row <= 197) {
      EXPECT_LE(frame_[i], 10) << i;
    } else {
      EXPECT_EQ(frame_[i], 0) << "row " << row;
    }
  }
  // Each row has its own base of 0..7 under a 0..3 per pixel: rows differ.
  int lowest = 255, highest = 0;
  for (int i = 640; i < 640 + 320 * 196; ++i)
    lowest = std::min<int>(lowest, frame_[i]), highest = std::max<int>(highest, frame_[i]);
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 10);
}

TEST_F(Noise, GrainKeepsEverySetBitAndChangesFromFrameToFrame) {
  frame_.fill(0x30);
  show::AddNoise();
  const show::WorkBuffer first = frame_;
  EXPECT_TRUE(
      std::all_of(first.begin(), first.end(), [](uint8_t v) { return (v & 0x30) == 0x30; }));
  frame_.fill(0x30);
  show::AddNoise();
  EXPECT_NE(first, frame_);
}

// The grains are kept by the words they start from; that they are few rests
// on the words coming back to an earlier pair, and a kept grain must be the
// one the generator would make again.
TEST_F(Noise, TheWordsReturnAfter55Plus82CallsAndRepeatTheirGrain) {
  std::vector<uint32_t> words;
  std::vector<show::WorkBuffer> grains;
  for (int call = 0; call <= show::kGrainCalls; ++call) {
    words.push_back(uint32_t{show::noise.NoiseStateB} << 16 | show::noise.NoiseStateA);
    frame_.fill(0);
    show::AddNoise();
    grains.push_back(frame_);
  }
  for (int i = 0; i < show::kGrainCalls; ++i)
    for (int j = i + 1; j < show::kGrainCalls; ++j) ASSERT_NE(words[i], words[j]) << i << " " << j;
  EXPECT_EQ(words[show::kGrainCalls], words[show::kGrainCallsBeforeCycle]);
  EXPECT_EQ(grains[show::kGrainCalls], grains[show::kGrainCallsBeforeCycle]);
  EXPECT_NE(grains[show::kGrainCalls], grains[show::kGrainCalls - 1]);
}

// The generator's plain form, as the program runs it: xor a, c; ror a, 1;
// rcl c, (c & 31) mod 17; adc c.low, 7. Each row: one step, the base (the
// masked word), then a step for each pair of pixels. Returns the words as
// AddNoise leaves them.
std::pair<uint16_t, uint16_t> PlainGrain(uint16_t state_a, uint16_t state_b, uint8_t* frame) {
  uint16_t a = state_b, c = state_a;
  auto step = [&] {
    a ^= c;
    unsigned carry = a & 1u;
    a = static_cast<uint16_t>(a >> 1 | carry << 15);
    const unsigned n = (c & 31u) % 17;
    for (unsigned i = 0; i < n; ++i) {  // through the carry, a bit at a time
      const unsigned out = c >> 15;
      c = static_cast<uint16_t>(c << 1 | carry);
      carry = out;
    }
    c = static_cast<uint16_t>((c & 0xFF00) | ((c + 7 + carry) & 0xFF));
  };
  for (int row = 2; row <= 197; ++row) {
    step();
    a &= 0x0707;
    const uint16_t base = a;
    for (int x = 0; x < 320; x += 2) {
      step();
      const uint16_t w = static_cast<uint16_t>((a & 0x0303) + base);
      frame[row * 320 + x] |= static_cast<uint8_t>(w);
      frame[row * 320 + x + 1] |= static_cast<uint8_t>(w >> 8);
    }
  }
  return {a, c};
}

// Kept grains, rows shared between them and grains from words the start
// never reaches (made each time, kept nowhere) must all be the plain
// generator's, over a frame that already has bits set.
TEST_F(Noise, EveryGrainIsThePlainGenerators) {
  struct Start {
    uint16_t a, b;
    int calls;  // in a row from these words
  };
  const Start starts[] = {
      {0x5555, 0xAAAA, show::kGrainCalls + 3},  // every kept grain, and the cycle again
      {0x1234, 0x5678, 3},                      // never reached from the start
      {0x0000, 0x0000, 2},
      {0x5555, 0xAAAA, 2},  // back to kept ones
      {0xFFFF, 0x0001, 2},
  };
  for (const Start& start : starts) {
    show::noise.NoiseStateA = start.a;
    show::noise.NoiseStateB = start.b;
    for (int call = 0; call < start.calls; ++call) {
      const uint16_t a = show::noise.NoiseStateA, b = show::noise.NoiseStateB;
      for (int i = 0; i < show::kWorkBufferBytes; ++i)
        frame_[i] = static_cast<uint8_t>(i * 37 & 0xF0);
      show::WorkBuffer want = frame_;
      const auto [end_a, end_b] = PlainGrain(a, b, want.data());
      show::AddNoise();
      ASSERT_EQ(frame_, want) << std::hex << "from " << a << " " << b << ", call " << call;
      ASSERT_EQ(show::noise.NoiseStateA, end_a);
      ASSERT_EQ(show::noise.NoiseStateB, end_b);
    }
  }
}

}  // namespace
