// The shade table of TunnelPalette and the nearest-colour search behind it.
#include "gfx/shade.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/screen.h"
#include "platform/machine.h"

namespace {

class ShadeTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static vk::Machine machine;
    vk::BindMachine(&machine);
    show::BuildShadeTable();
  }
  static uint8_t Shade(int level, int colour) {
    return show::shade.ShadeTable[level * 256 + colour];
  }
};

TEST_F(ShadeTableTest, LevelsAndColoursOfTheTunnelPalette) {
  struct Case {
    int level, colour, shade;
  };
  for (const Case c :
       {Case{0, 0, 3}, Case{0, 1, 3}, Case{0, 3, 3}, Case{0, 117, 119}, Case{16, 117, 213},
        Case{16, 160, 225}, Case{16, 219, 241}, Case{32, 117, 243},
        // Entry 255 stores 64: its headroom wraps in the 8-bit blend.
        Case{0, 255, 255}, Case{28, 255, 3}, Case{60, 255, 252}})
    EXPECT_EQ(Shade(c.level, c.colour), c.shade) << "level " << c.level << " colour " << c.colour;
}

TEST_F(ShadeTableTest, LevelZeroMapsEachColourToTheHighestOfItsEquals) {
  int fixed = 0;
  for (int c = 0; c < 256; ++c) {
    const uint8_t s = Shade(0, c);
    fixed += s == c;
    EXPECT_EQ(std::memcmp(&show::TunnelPalette[s * 3], &show::TunnelPalette[c * 3], 3), 0) << c;
    for (int above = s + 1; above < 256; ++above)
      EXPECT_NE(std::memcmp(&show::TunnelPalette[above * 3], &show::TunnelPalette[c * 3], 3), 0)
          << c << " should map to " << above;
  }
  EXPECT_EQ(fixed, 73);  // the palette's distinct entries
}

TEST_F(ShadeTableTest, TheTextureColoursReachTheTopEntryNearTheLastLevels) {
  int at_60 = 0;
  for (int c = 117; c <= 219; ++c) {
    at_60 += Shade(60, c) == 255;
    for (int level = 61; level < 64; ++level) EXPECT_EQ(Shade(level, c), 255) << level << " " << c;
  }
  EXPECT_EQ(at_60, 43);
}

TEST_F(ShadeTableTest, NearestColourReadsDifferencesAsSignedBytes) {
  // A target far outside the 6-bit range wraps: a component of 1 against 200
  // differs by 57, one of 64 by 120, so the darkest entries are nearest.
  EXPECT_EQ(show::NearestColour(0, 0, 0), 3);
  EXPECT_EQ(show::NearestColour(41, 41, 31), 248);
  EXPECT_EQ(show::NearestColour(200, 200, 0), 3);
}

TEST_F(ShadeTableTest, TwoBuildsGiveTheSameBytes) {
  const std::vector<uint8_t> first(std::begin(show::shade.ShadeTable),
                                   std::end(show::shade.ShadeTable));
  std::memset(show::shade.ShadeTable, 0xA5, sizeof show::shade.ShadeTable);
  show::BuildShadeTable();
  EXPECT_TRUE(std::equal(first.begin(), first.end(), std::begin(show::shade.ShadeTable)));
}

}  // namespace
