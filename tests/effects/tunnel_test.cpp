// The tunnel part's frames.
#include "effects/tunnel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "effects/tunnel_tables.h"
#include "gfx/screen.h"
#include "gfx/shade.h"
#include "gfx/text.h"
#include "part_machine.h"
#include "platform/keyboard.h"
#include "tools/texture/tunnel_texture_maker.h"

namespace {

// Byte offset 32160, the pixel whose angle has no direction to come from and is fixed at 128 in
// the table.
constexpr int kCentre = 100 * 320 + 160;
// Written out by hand so the swirl test can look up columns 0, 8 and 13 without reading the
// texture under test.
constexpr uint8_t kRow0[] = {167, 167, 167, 179, 182, 204, 203, 201,
                             211, 218, 216, 216, 211, 179, 206, 206};

class TunnelTest : public ::testing::Test {
 protected:
  // The tables are globals, so they outlive this local machine and serve every test; each test
  // then gets its own m_.
  static void SetUpTestSuite() {
    parts::PartMachine m;
    show::BuildShadeTable();
    show::BuildTunnelTables();
  }
  void SetUp() override { show::text.CurrentScript = &show::TitleScriptHigh; }
  parts::PartMachine m_;
};

TEST_F(TunnelTest, TheTextureIsWhatItsToolMakesInTheTunnelColours) {
  // Stops the test here on a wrong size, since the comparisons below read 4096 bytes through a
  // bare pointer.
  ASSERT_EQ(show::kTunnelTextureSize, 4096u);
  const texture::Texture made = texture::MakeTunnelTexture();
  EXPECT_TRUE(std::equal(made.begin(), made.end(), show::TunnelTexture));
  EXPECT_TRUE(std::equal(std::begin(kRow0), std::end(kRow0), show::TunnelTexture));
  EXPECT_EQ(*std::min_element(show::TunnelTexture, show::TunnelTexture + 4096), 117);
  EXPECT_EQ(*std::max_element(show::TunnelTexture, show::TunnelTexture + 4096), 219);
}

TEST_F(TunnelTest, TheSwirlsCentreReadsRowZeroAtTheTime) {
  // The centre's angle is 128: row 0 of the texture, column t, level -t.
  struct Case {
    uint32_t ticks;
    int shade_level, colour;
  };
  // Eight ticks make one step of t, and both column and level wrap at 64. Ticks 64 give t = 8:
  // column 8, level -8, which wraps to 56. Ticks 519 give t = 64, the odd 7 dropped, so both
  // return to 0.
  for (const Case c : {Case{0, 0, kRow0[0]}, Case{64, 56, kRow0[8]},
                       Case{0x10000 + 8 * 13, 51, kRow0[13]}, Case{8 * 64 + 7, 0, kRow0[0]}}) {
    show::TunnelInitSwirl();
    show::clocks.TickCounter = c.ticks;
    show::clocks.PartClock = 0;
    m_.Run(&show::TunnelFrame, 0);
    // Each level holds 256 colours: level 56 of colour 211 is entry 14547.
    const uint8_t want = show::shade.ShadeTable[c.shade_level * 256 + c.colour];
    EXPECT_EQ(show::screen.WorkBuffer2[kCentre], want) << c.ticks;
    EXPECT_EQ(m_.Screen()[kCentre], want) << c.ticks;
  }
  show::clocks.TickCounter = 0;
  m_.Run(&show::TunnelFrame, 0);
  EXPECT_EQ(m_.Screen()[kCentre], 167);  // level 0 of colour 167 is itself
}

TEST_F(TunnelTest, EqualDepthAndAngleBytesShowEqualColours) {
  show::TunnelInitDepth();
  for (uint32_t ticks : {0u, 8u, 300u, 4100u}) {
    show::clocks.TickCounter = ticks;
    m_.Run(&show::TunnelFrame, 0);
    std::map<int, uint8_t> seen;
    int pairs_seen_twice = 0;
    for (int o = 0; o < show::kFrameBytes; ++o) {
      // Both are bytes, so each pair has its own key: depth 7 with angle 151 gives 1943.
      const int key = show::DepthTable[o] << 8 | show::AngleTable[o];
      const auto [it, fresh] = seen.emplace(key, m_.Screen()[o]);
      if (!fresh) {
        ++pairs_seen_twice;
        ASSERT_EQ(it->second, m_.Screen()[o]) << "offset " << o << " ticks " << ticks;
      }
    }
    // Without enough repeated pairs the comparison above would prove nothing.
    EXPECT_GT(pairs_seen_twice, 10000);
  }
}

TEST_F(TunnelTest, EveryPixelIsRedrawnInEveryFrame) {
  show::TunnelInitDepth();
  show::clocks.TickCounter = 123;
  show::screen.WorkBuffer2.fill(0x00);
  m_.Run(&show::TunnelFrame, 0);
  const show::WorkBuffer first = show::screen.WorkBuffer2;
  // The clocks stand still, so both frames should match; a pixel left undrawn would keep 0x00 in
  // one and 0xFF in the other.
  show::screen.WorkBuffer2.fill(0xFF);
  m_.Run(&show::TunnelFrame, 0);
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + show::kFrameBytes,
                         show::screen.WorkBuffer2.begin()));
  EXPECT_EQ(std::memcmp(m_.Screen(), first.data(), show::kFrameBytes), 0);
}

TEST_F(TunnelTest, APartAlreadyOverShowsExactlyOneFrame) {
  show::TunnelInitDepth();
  show::clocks.PartClock = 7;
  EXPECT_EQ(m_.Run(&show::TunnelFrame, 7), 1u);
  // Past the end, not just at it: a loop that waited for equality would run on from 9.
  show::clocks.PartClock = 9;
  EXPECT_EQ(m_.Run(&show::TunnelFrame, 7), 1u);
}

TEST_F(TunnelTest, HeldEscDoesNotEndThePart) {
  show::TunnelInitSwirl();
  m_.MoveClocks();
  m_.machine.ScheduleKey({0, vk::kScanEsc, true});
  const uint64_t frames = m_.Run(&show::TunnelFrame, 3);
  // The part ended by its clock, not by the key held from the start.
  EXPECT_EQ(show::clocks.PartClock, 3);
  EXPECT_GT(frames, 5u);  // three rows of about 55 ms at up to 70 frames a second
}

}  // namespace
