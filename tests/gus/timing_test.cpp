// When the card's output changes: at the sample of the write, and only with
// its output on; and at what rate it runs.
#include "tests/gus/card_fixture.h"

namespace gus_test {
namespace {

constexpr uint32_t kDc = 0x100;

class Timing : public Card {
 protected:
  void SetUp() override {
    for (uint32_t a = kDc; a <= kDc + 16; ++a) Poke(a, 100);
  }
  void StartDc() { Start(0, {.start = kDc, .loop_start = kDc, .end = kDc + 16, .control = 8}); }
  // Whether output frames [from, to) are all silent, or all sound on the left.
  bool Silent(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i)
      if (host_.Left(i) != 0 || host_.Right(i) != 0) return false;
    return true;
  }
  bool Loud(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i)
      if (host_.Left(i) == 0) return false;
    return true;
  }
};

TEST_F(Timing, AWriteInTheMiddleOfAMillisecondTakesEffectAtItsOwnSample) {
  TurnOn();
  StartDc();
  // Three writes inside one interrupt interval, at times on no grid.
  machine_.Advance(1'234'567 - machine_.now());
  std::vector<int64_t> at;
  for (const int volume : {0x0000, 0xFFF0, 0x0000}) {
    Select(0);
    Write16(0x09, static_cast<uint16_t>(volume));
    at.push_back(SampleAt(machine_.now()));  // the data write is the last access
    machine_.Advance(150'000);
  }
  Run(1'000'000);
  ASSERT_LT(at[0], at[1]);
  ASSERT_LT(at[1], at[2]);
  EXPECT_NE(host_.Left(at[0] - 1), 0) << "the sample before the write still plays";
  EXPECT_TRUE(Silent(at[0], at[1]));
  EXPECT_TRUE(Loud(at[1], at[2]));
  EXPECT_TRUE(Silent(at[2], at[2] + 40));
}

TEST_F(Timing, TheCardIsSilentUntilTheMixControlTurnsTheLineOutputOn) {
  Write8(0x4C, 7);  // running, DAC enabled, mix control as at power-on
  StartDc();
  const int64_t started = card_.frames_rendered();
  Run(2'000'000);
  machine_.Out8(kMixControl, 1);
  const int64_t on = SampleAt(machine_.now());
  Run(2'000'000);
  machine_.Out8(kMixControl, 3);
  const int64_t off = SampleAt(machine_.now());
  Run(2'000'000);
  EXPECT_TRUE(Silent(0, static_cast<size_t>(on)));
  EXPECT_TRUE(Loud(static_cast<size_t>(on), static_cast<size_t>(off)));
  EXPECT_TRUE(Silent(static_cast<size_t>(off), host_.frames()));
  EXPECT_GT(on - started, 80) << "the voice ran all along; only its output was off";
}

TEST_F(Timing, WithoutTheDacOrInResetTheCardIsSilent) {
  for (const int reset : {0, 1, 3, 7}) {
    Write8(0x4C, static_cast<uint8_t>(reset));
    machine_.Out8(kMixControl, 1);
    StartDc();
    const auto from = static_cast<size_t>(card_.frames_rendered());
    Run(1'000'000);
    EXPECT_EQ(Silent(from, host_.frames()), reset != 3 && reset != 7) << reset;
  }
}

TEST_F(Timing, TheOutputRateIs617400OverTheActiveVoicesAtLeastFourteen) {
  struct Case {
    uint8_t reg;
    uint32_t rate_hz;
    double frames_per_second;
  };
  for (const Case c :
       {Case{0xCD, 44100, 44100}, Case{0xDF, 19293, 19293.75}, Case{0xCF, 38587, 38587.5},
        Case{0xC0, 44100, 44100}, Case{0xDB, 22050, 22050}}) {
    Write8(0x0E, c.reg);
    EXPECT_EQ(Read8(0x8E), c.reg);
    EXPECT_EQ(card_.rate_hz(), c.rate_hz);
    host_.rates.clear();
    const int64_t before = card_.frames_rendered();
    Run(vk::kNanosPerSecond);
    // One second holds the rate's samples, to within the one at each end.
    EXPECT_NEAR(static_cast<double>(card_.frames_rendered() - before), c.frames_per_second, 1.0)
        << int(c.reg);
    ASSERT_FALSE(host_.rates.empty());
    for (uint32_t r : host_.rates) EXPECT_EQ(r, c.rate_hz) << int(c.reg);
  }
}

TEST_F(Timing, SampleTimesAreExactOverAnHour) {
  // Each access renders what is due; after an hour the count is the exact one.
  machine_.set_host(nullptr);
  const vk::Nanos hour = 3600 * vk::kNanosPerSecond;
  machine_.Advance(hour - machine_.now());
  card_.RenderUntil(hour);
  EXPECT_EQ(card_.frames_rendered(), 3600 * kRate);
}

}  // namespace
}  // namespace gus_test
