#include <gtest/gtest.h>

#include <algorithm>

#include "music/clocks.h"
#include "platform/pc.h"
#include "tests/morph/morph_fixture.h"

namespace {

using show::MorphData;

struct FaceCase {
  uint16_t free_ticks;
  uint16_t previous;
  uint16_t count;
};

// 704 faces until FreeTicks reaches 32, then one fewer every 32 ticks, never
// below 1; once FreeTicks wraps negative the count is left alone.
TEST(MorphTimeline, FaceCount) {
  const FaceCase cases[] = {
      {0xE890, 704, 704},  // -6000: unchanged
      {0xFFFF, 704, 704},  //
      {0, 704, 704},
      {31, 704, 704},
      {32, 704, 703},
      {63, 704, 703},
      {64, 704, 702},
      {22496, 704, 1},
      {22527, 704, 1},
      {22528, 704, 1},
      {32767, 704, 1},  // 704 - 1023 is below
                        // 1
      {0x8000, 1, 1},   // -32 768: no longer recomputed
      {0x8000, 5, 5},   //
  };
  for (const FaceCase& c : cases)
    EXPECT_EQ(show::FaceCountAt(c.free_ticks, c.previous), c.count) << c.free_ticks;
}

class MorphClock : public morph_test::MorphSetUp {};

TEST_F(MorphClock, WarpAngleRocksWithinItsRange) {
  int low = 0, high = 0;
  for (uint32_t t = 0; t < 65536; ++t) {
    const int16_t a = show::WarpAngleAt(static_cast<uint16_t>(t));
    low = std::min<int>(low, a);
    high = std::max<int>(high, a);
    EXPECT_EQ(a, show::WarpAngleAt(static_cast<uint16_t>(t & ~7u)));  // steps of 8 ticks
  }
  EXPECT_EQ(low, -2052);
  EXPECT_EQ(high, 2048);
  EXPECT_EQ(show::WarpAngleAt(0), 2048);
}

// FreeTicks passing from 65 535 to 0 moves nothing by a jump.
TEST_F(MorphClock, NoJumpWhenFreeTicksWraps) {
  show::PositionObject(0xFFF8);
  const int x = MorphData.ObjectCentreX, y = MorphData.ObjectCentreY;
  EXPECT_EQ(MorphData.Phase, 8191);
  show::PositionObject(0);
  EXPECT_EQ(MorphData.Phase, 0);
  EXPECT_LE(std::abs(MorphData.ObjectCentreX - x), 1);
  EXPECT_LE(std::abs(MorphData.ObjectCentreY - y), 1);
  int largest_step = 0;  // of the warp angle anywhere else
  for (uint32_t t = 0; t + 8 < 65536; t += 8)
    largest_step = std::max(largest_step, std::abs(show::WarpAngleAt(static_cast<uint16_t>(t + 8)) -
                                                   show::WarpAngleAt(static_cast<uint16_t>(t))));
  EXPECT_LE(std::abs(show::WarpAngleAt(0) - show::WarpAngleAt(0xFFF8)), largest_step);
}

// Stands in for the timer interrupt: every BIOS timer tick (18.2 a second)
// counts FreeTicks and PartClock on.
void CountTick() {
  ++show::clocks.FreeTicks;
  ++show::clocks.PartClock;
  pc::Out8(0x20, 0x20);
}

class MorphFrameTest : public morph_test::MorphSetUp {
 protected:
  void SetUp() override {
    vk::BindMachine(&machine_);
    machine_.ObservePorts(pc::kKeyboardDataPort, 1,
                          [this](vk::Nanos, uint16_t, bool write, int, uint16_t) {
                            if (!write) ++frames_;  // the Esc test, once a frame
                          });
    show::clocks = {};
    show::clocks.PartEnd = 256;
    MorphData.FaceCount = 704;
    std::fill(show::screen.WorkBuffer0.begin(), show::screen.WorkBuffer0.begin() + 65532,
              uint8_t{0});
  }
  void TearDown() override { vk::BindMachine(nullptr); }

  vk::Machine machine_;
  int frames_ = 0;
};

TEST_F(MorphFrameTest, EscEndsThePartAfterOneFrame) {
  machine_.KeyNow(vk::kScanEsc, true);
  show::MorphFrame();
  EXPECT_EQ(frames_, 1);
  EXPECT_EQ(show::clocks.FreeTicks, 0xE890);  // preset once; no interrupt has counted it
  EXPECT_EQ(MorphData.FaceCount, 704);
}

// The first frame shows the object alone, on colour 0, around (180, 110).
TEST_F(MorphFrameTest, FirstFrameShowsTheObjectOnBlack) {
  machine_.KeyNow(vk::kScanEsc, true);
  show::MorphFrame();
  const uint8_t* screen = pc::Screen();
  int x_low = 320, x_high = -1, y_low = 200, y_high = -1, lit = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (screen[y * 320 + x] != 0) {
        ++lit;
        x_low = std::min(x_low, x), x_high = std::max(x_high, x);
        y_low = std::min(y_low, y), y_high = std::max(y_high, y);
      }
  EXPECT_NE(screen[110 * 320 + 180], 0);
  EXPECT_GT(lit, 2000);  // a solid ball some 25 to 50 pixels across
  EXPECT_GE(x_low, 83);
  EXPECT_LE(x_high, 253);
  EXPECT_GE(y_low, 13);
  EXPECT_LE(y_high, 184);
  EXPECT_NEAR((x_low + x_high) / 2, 180, 25);
  EXPECT_NEAR((y_low + y_high) / 2, 110, 25);
}

// The end test comes after the frame is shown, so a frame that starts after
// PartClock has reached PartEnd is still drawn and shown in full.
TEST_F(MorphFrameTest, FrameStartedAtTheEndIsStillShown) {
  show::clocks.PartEnd = 0;
  show::MorphFrame();
  EXPECT_EQ(frames_, 1);
  EXPECT_NE(pc::Screen()[110 * 320 + 180], 0);
}

// Without Esc the part runs frame after frame, unsynchronised, until the row
// clock reaches PartEnd.
TEST_F(MorphFrameTest, EndsAtItsRow) {
  const vk::FarPtr bios = machine_.Vector(8);
  machine_.SetVector(8, machine_.AddressOf(&CountTick));
  show::clocks.PartEnd = 3;
  const vk::Nanos start = machine_.now();
  show::MorphFrame();
  machine_.SetVector(8, bios);
  const vk::Nanos took = machine_.now() - start;
  EXPECT_EQ(show::clocks.PartClock, 3);
  EXPECT_EQ(show::clocks.FreeTicks, static_cast<uint16_t>(0xE890 + 3));
  // The third tick (after 3 * 54.9 ms) falls in the twelfth frame of 14 ms.
  EXPECT_EQ(frames_, 12);
  const vk::Nanos frame = took / frames_;
  EXPECT_GE(frame, machine_.config().frame_copy_ns);
  EXPECT_LT(frame, machine_.config().frame_copy_ns + 20'000);  // a few port and clock loads
}

TEST_F(MorphFrameTest, InitClearsAllButEachBuffersLastFourBytes) {
  const show::WorkBuffer texture = show::EnvTexture;  // from the suite's set-up
  show::WorkBuffer* cleared[] = {&show::screen.WorkBuffer0, &show::screen.WorkBuffer1,
                                 &show::screen.WorkBuffer2, &show::screen.WorkBuffer3};
  for (show::WorkBuffer* b : cleared) b->fill(0xAB);
  show::screen.WorkBuffer4.fill(0xAB);
  show::MorphInit();
  for (show::WorkBuffer* b : cleared) {
    EXPECT_TRUE(std::all_of(b->begin(), b->begin() + 65532, [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(b->begin() + 65532, b->end(), [](uint8_t v) { return v == 0xAB; }));
  }
  // The texture is built whole, around the clears, which never touch it.
  EXPECT_EQ(show::EnvTexture, texture);
  EXPECT_EQ(show::screen.FrameBuffer, &show::screen.WorkBuffer0);
  EXPECT_EQ(MorphData.VertexCount, 384);
  EXPECT_EQ(MorphData.FaceCount, 704);
}

}  // namespace
