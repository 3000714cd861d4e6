// Volume, ramps, pan and the mix as hardware.
#include <cmath>

#include "tests/gus/card_fixture.h"

namespace gus_test {
namespace {

constexpr uint32_t kDc = 0x3000;  // a looped run of one byte value: a steady level

class Level : public Card {
 protected:
  void PokeDc(int8_t value) {
    // The byte at the end address is filled too, because interpolation in the last byte of the
    // loop reads it. With one value throughout, the output depends on gain alone, not on where the
    // voice stands.
    for (uint32_t a = kDc; a <= kDc + 16; ++a) Poke(a, value);
  }
  // Start also stops the voice's ramp, so the volume given here holds until a test starts one.
  void StartDc(int voice, uint16_t volume, uint8_t pan) {
    Start(voice, {.start = kDc,
                  .loop_start = kDc,
                  .end = kDc + 16,
                  .volume = volume,
                  .pan = pan,
                  .control = 8});
  }
  // The output once it has settled.
  std::pair<int, int> Settled() {
    Run(200'000);
    return {host_.Left(host_.frames() - 1), host_.Right(host_.frames() - 1)};
  }
  // The volume and the ramp control of the selected voice, read just after
  // `samples` output samples from `first` have been rendered.
  std::pair<uint16_t, uint8_t> RampAfter(int64_t first, int64_t samples) {
    const vk::Nanos at = vk::RationalSchedule{0, 1, kRate}.TimeOf(first + samples);
    // Advance takes a duration, and the two reads below cost two bus accesses apiece, a register
    // select and a data read. Leaving room for four puts them all between the same two output
    // samples, so the volume and the stop bit describe the same ramp step.
    machine_.Advance(at - machine_.now() - 4 * machine_.config().bus_access_ns);
    const uint16_t volume = Read16(0x89);
    return {volume, Read8(0x8D)};  // the last read lands at `at`, the first 3 us before
  }
};

TEST_F(Level, VolumeIsTheChipsExponentAndMantissa) {
  PokeDc(100);
  TurnOn();
  struct Case {
    uint16_t volume;
    double gain;  // (256 + m) * 2^e / 2^24
  };
  for (const Case c :
       {Case{0xFFF0, 511.0 / 512}, Case{0xEFF0, 511.0 / 1024}, Case{0xF000, 256.0 / 512},
        Case{0xF800, 384.0 / 512}, Case{0xDF80, 504.0 / 2048}, Case{0x4E20, 482.0 / 1024 / 1024}}) {
    StartDc(0, c.volume, 0);
    const auto [left, right] = Settled();
    // A byte of 100 is 12800 at full scale. DF80h has exponent 13 and mantissa F8h, so its gain is
    // 504 * 2^13 / 2^24 and the level 3150.
    EXPECT_NEAR(left, 100 * 128 * c.gain, 1) << std::hex << c.volume;
    EXPECT_EQ(right, 0) << "pan 0 is hard left";
  }
  StartDc(0, 0x0000, 0);
  // The gain is 256 / 2^24, which makes 12800 about 0.2.
  EXPECT_EQ(Settled().first, 0) << "volume 0 is -96 dB, below the last bit";
}

TEST_F(Level, PanIsConstantPowerWithSevenJustLeftOfCentre) {
  PokeDc(100);
  TurnOn();
  int left[16], right[16];
  for (int p = 0; p < 16; ++p) {
    StartDc(0, 0xFFF0, static_cast<uint8_t>(p));
    std::tie(left[p], right[p]) = Settled();
  }
  EXPECT_EQ(right[0], 0);
  EXPECT_EQ(left[15], 0);
  const double full = static_cast<double>(left[0]) * left[0];
  // These checks need the levels of all sixteen pans, since each is compared with its mirror 15 -
  // p. There is no exact centre: 7 and 8 mirror each other.
  for (int p = 0; p < 16; ++p) {
    const double power = (static_cast<double>(left[p]) * left[p] + double(right[p]) * right[p]);
    EXPECT_NEAR(10 * std::log10(power / full), 0, 0.05) << "pan " << p;
    EXPECT_EQ(left[p], right[15 - p]) << "the sides mirror, pan " << p;
    if (p > 0) {
      EXPECT_LT(left[p], left[p - 1]);
      EXPECT_GT(right[p], right[p - 1]);
    }
  }
  EXPECT_GT(left[7], right[7]);
  EXPECT_LT(20 * std::log10(double(left[7]) / right[7]), 1.0) << "7 is within a decibel of centre";
}

// A volume unit is 16 in the register, whose low four bits lie below the 12-bit volume. Falling
// from DF8h to 4E0h is 2328 units: 36 steps of 63 cover 2268, and the 37th would pass the bound,
// so it lands on it and sets the stop bit. At one step every 8 samples that is sample 296.
TEST_F(Level, RampsStepFromWhereTheVolumeStandsToTheirBound) {
  PokeDc(100);
  TurnOn();
  struct Case {
    uint16_t volume;
    uint8_t rate, control;
    int64_t samples;
    uint16_t want;
    bool stopped;
  };
  // Bounds 4Eh and DFh: 12-bit 4E0h and DF0h. 63 units a step every 1, 8, 64 or 512 samples.
  const Case cases[] = {
      {0xDF80, 0x3F, 0x40, 1, 0xDF80 - 63 * 16, false},
      {0xDF80, 0x3F, 0x40, 10, 0xDF80 - 630 * 16, false},
      {0xDF80, 0x3F, 0x40, 36, 0xDF80 - 2268 * 16, false},
      {0xDF80, 0x3F, 0x40, 37, 0x4E00, true},
      {0xDF80, 0x3F, 0x40, 44, 0x4E00, true},  // 1 ms at 44.1 kHz
      {0xDF80, 0x7F, 0x40, 7, 0xDF80, false},
      {0xDF80, 0x7F, 0x40, 8, 0xDF80 - 63 * 16, false},
      {0xDF80, 0x7F, 0x40, 296, 0x4E00, true},
      {0xDF80, 0xBF, 0x40, 64, 0xDF80 - 63 * 16, false},
      {0xDF80, 0xFF, 0x40, 511, 0xDF80, false},
      {0xDF80, 0xFF, 0x40, 512, 0xDF80 - 63 * 16, false},
      {0xDF80, 0x01, 0x40, 100, 0xDF80 - 100 * 16, false},
      {0x4E20, 0x3F, 0x00, 36, 0x4E20 + 2268 * 16, false},
      {0x4E20, 0x3F, 0x00, 37, 0xDF00, true},
      {0x9000, 0x3F, 0x00, 1, 0x9000 + 63 * 16, false},  // from where it stands
      {0xE800, 0x3F, 0x00, 1, 0xDF00, true},             // above its end: held at the end
  };
  int voice = 0;
  for (const Case& c : cases) {
    StartDc(voice, c.volume, 7);
    Write8(0x06, c.rate);
    Write16(0x07, 0x4E20);  // the high byte lands in the 8-bit register
    Write16(0x08, 0xDF80);
    Write8(0x0D, c.control);
    // Taken straight after the write that starts the ramp, as later accesses can render further
    // samples. The voice stays selected for RampAfter to read.
    const int64_t first = card_.frames_rendered();
    const auto [volume, control] = RampAfter(first, c.samples);
    EXPECT_EQ(volume, c.want) << std::hex << "rate " << int(c.rate) << " after " << std::dec
                              << c.samples;
    EXPECT_EQ(control & 1, c.stopped ? 1 : 0) << int(c.rate) << " after " << c.samples;
    Write8(0x0D, 3);
    voice = (voice + 1) % 14;
  }
}

TEST_F(Level, TheFastRampIsHeardFallingSampleBySampleAndDoneWithinAMillisecond) {
  PokeDc(100);
  TurnOn();
  StartDc(0, 0xDF80, 0);
  Write8(0x06, 0x3F);
  Write16(0x07, 0x4E20);
  Write16(0x08, 0xDF80);
  Write8(0x0D, 0x40);
  const size_t first = static_cast<size_t>(card_.frames_rendered());
  Run(2'000'000);
  // The ramp needs 37 steps at one a sample, about 0.84 ms.
  for (size_t i = first + 1; i < first + 37; ++i) EXPECT_LT(host_.Left(i), host_.Left(i - 1)) << i;
  EXPECT_EQ(host_.Left(first + 37), host_.Left(first + 44)) << "held at the bound";
  Select(0);
  EXPECT_EQ(Read8(0x8D) & 1, 1);
}

TEST_F(Level, TheMixSaturatesAndTheShowsLoudestVoicesDoNotClip) {
  TurnOn();
  PokeDc(127);
  for (int v = 0; v < 14; ++v) StartDc(v, 0xFFF0, 0);
  EXPECT_EQ(Settled().first, 32767) << "saturated, not wrapped";
  // The looping voices read memory as they play, so changing the bytes is enough to turn the sum
  // negative without restarting them.
  PokeDc(-128);
  EXPECT_EQ(Settled().first, -32768);
  // The show: eight voices at DF80h, pans 6, 6, 9, 9, 9, 9, 6, 6.
  for (int v = 0; v < 14; ++v) Start(v, {});  // stopped, silent
  PokeDc(-128);
  const uint8_t pans[8] = {6, 6, 9, 9, 9, 9, 6, 6};
  for (int v = 0; v < 8; ++v) StartDc(v, 0xDF80, pans[v]);
  const auto [left, right] = Settled();
  // One voice reaches 128 * 128 * 504 / 2048 = 4032. Four at pan 6 and four at 9, its mirror, give
  // a side at most about 4 * 4032 * sqrt(2), or 22800, and make both sides equal.
  EXPECT_GT(left, -32768);
  EXPECT_LT(left, -16384) << "yet loud";
  EXPECT_EQ(left, right);
}

}  // namespace
}  // namespace gus_test
