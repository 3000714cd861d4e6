#include "morph/env_texture.h"

#include <gtest/gtest.h>

#include <set>

#include "morph/shapes.h"
#include "tests/morph/morph_fixture.h"
#include "tools/noise_tables/noise_tables.h"

namespace {

using show::CatmullRom;
using show::EnvTexture;
using show::MorphData;

class EnvTextureTest : public morph_test::MorphSetUp {
 protected:
  void SetUp() override { saved_ = EnvTexture; }
  void TearDown() override { EnvTexture = saved_; }
  show::WorkBuffer saved_;
};

TEST(NoiseTables, CommittedTablesAreWhatTheToolMakes) {
  const noise_tables::NoiseTables made =
      noise_tables::MakeNoiseTables(noise_tables::HighlightMap());
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(MorphData.NoiseHash[i], made.hash[i]) << i;
    EXPECT_EQ(MorphData.NoiseValues[i], made.values[i]) << i;
  }
}

TEST(NoiseTables, OpeningsRangeAndDistinctValues) {
  const uint8_t hash_opening[] = {3, 54, 151, 103, 102, 145, 64, 227};
  const uint8_t values_opening[] = {30, 204, 53, 74, 206, 105, 48, 63};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(MorphData.NoiseHash[i], hash_opening[i]);
    EXPECT_EQ(MorphData.NoiseValues[i], values_opening[i]);
  }
  const std::set<uint8_t> distinct(std::begin(MorphData.NoiseHash), std::end(MorphData.NoiseHash));
  EXPECT_EQ(distinct.size(), 242u);
  for (uint8_t v : MorphData.NoiseValues) {
    EXPECT_GE(v, 28);
    EXPECT_LE(v, 226);
  }
}

struct CubicCase {
  uint8_t p[4];
  int32_t t;
  uint8_t value;
};

TEST(CatmullRomTest, Identities) {
  const CubicCase cases[] = {
      {{0, 77, 255, 9}, 0, 77},        // t = 0 gives p1 whatever the rest
      {{255, 0, 0, 255}, 0, 0},        //
      {{10, 10, 10, 10}, 0, 10},       // a constant stays constant
      {{10, 10, 10, 10}, 128, 10},     //
      {{10, 10, 10, 10}, 240, 10},     //
      {{0, 0, 128, 128}, 128, 64},     // halfway up a symmetric step
      {{28, 226, 226, 28}, 128, 250},  // the cubic overshoots between peaks
  };
  for (const CubicCase& c : cases)
    EXPECT_EQ(CatmullRom(c.p[0], c.p[1], c.p[2], c.p[3], c.t), c.value)
        << int{c.p[0]} << " " << int{c.p[1]} << " " << int{c.p[2]} << " " << int{c.p[3]} << " t "
        << c.t;
}

// The lattice lies mirrored: texel (255, 255) has x = y = 1 and comes from
// lattice points 0..3 with fractions 16/256; texel (0, 0) from points 16..19.
TEST_F(EnvTextureTest, MirroredLatticeCorners) {
  show::BuildTexture();
  const auto texel = [](int cx, int cy, int f) {
    uint8_t rows[4];
    for (int r = 0; r < 4; ++r)
      rows[r] =
          CatmullRom(show::LatticeValue(cx, cy + r), show::LatticeValue(cx + 1, cy + r),
                     show::LatticeValue(cx + 2, cy + r), show::LatticeValue(cx + 3, cy + r), f);
    return CatmullRom(rows[0], rows[1], rows[2], rows[3], f);
  };
  EXPECT_EQ(EnvTexture[255 * 256 + 255], texel(0, 0, 16));
  EXPECT_EQ(EnvTexture[0], texel(16, 16, 0));
  EXPECT_EQ(EnvTexture[0], show::LatticeValue(17, 17));
}

// With these noise tables no cubic leaves 0..255 before its low 8 bits are
// kept, and every texel lies within 0..254.
TEST_F(EnvTextureTest, NoiseNeverWraps) {
  show::BuildTexture();
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) {
      const int x = 256 - u, y = 256 - v;
      const int cx = x >> 4, fx = (x & 15) * 16, cy = y >> 4, fy = (y & 15) * 16;
      uint8_t rows[4];
      for (int r = 0; r < 4; ++r) {
        const int32_t sum = show::CatmullRomSum(
            show::LatticeValue(cx, cy + r), show::LatticeValue(cx + 1, cy + r),
            show::LatticeValue(cx + 2, cy + r), show::LatticeValue(cx + 3, cy + r), fx);
        ASSERT_GE(sum, 0);
        ASSERT_LE(sum, 255);
        rows[r] = static_cast<uint8_t>(sum);
      }
      const int32_t sum = show::CatmullRomSum(rows[0], rows[1], rows[2], rows[3], fy);
      ASSERT_GE(sum, 0) << u << "," << v;
      ASSERT_LE(sum, 254) << u << "," << v;
      ASSERT_EQ(EnvTexture[v * 256 + u], sum);
    }
}

// The spot: strongest at (98, 108), where 72 is added; nothing at 128 or more
// from (128, 128). No sum carries past 254 (entry 255 shows dark blue), the
// centre is near-white, and the spot is the brightest patch of the texture.
TEST_F(EnvTextureTest, HighlightSpot) {
  show::BuildTexture();
  const show::WorkBuffer noise = EnvTexture;
  show::AddHighlight();
  int best = 0, best_u = 0, best_v = 0;
  int u_low = 256, u_high = 0, v_low = 256, v_high = 0;
  int brightest_unlit = 0, dimmest_centre = 255;
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) {
      const int i = v * 256 + u;
      ASSERT_GE(EnvTexture[i], noise[i]) << u << "," << v << " wrapped";
      ASSERT_LE(EnvTexture[i], 254) << u << "," << v;
      const int added = EnvTexture[i] - noise[i];
      if ((u - 128) * (u - 128) + (v - 128) * (v - 128) >= 128 * 128) {
        EXPECT_EQ(added, 0) << u << "," << v;
      }
      if (added > best) {
        best = added;
        best_u = u;
        best_v = v;
      }
      if (added > 0) {
        u_low = std::min(u_low, u), u_high = std::max(u_high, u);
        v_low = std::min(v_low, v), v_high = std::max(v_high, v);
      }
      if (added == 0) brightest_unlit = std::max<int>(brightest_unlit, EnvTexture[i]);
      if (added >= 60) dimmest_centre = std::min<int>(dimmest_centre, EnvTexture[i]);
    }
  EXPECT_EQ(best, 72);
  EXPECT_EQ(best_u, 98);
  EXPECT_EQ(best_v, 108);
  EXPECT_NEAR(u_low, 64, 2);
  EXPECT_NEAR(u_high, 135, 2);
  EXPECT_NEAR(v_low, 73, 2);
  EXPECT_NEAR(v_high, 145, 2);
  EXPECT_GE(dimmest_centre, 245);
  EXPECT_LT(brightest_unlit, dimmest_centre);
}

// Most of what the normals reach lies in the bright half of the ramp, and
// the texture still spans it from near black.
TEST_F(EnvTextureTest, BrightMottleOverTheWholeRamp) {
  show::BuildTexture();
  int disc = 0, bright = 0, dark = 0;
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) {
      if ((u - 128) * (u - 128) + (v - 128) * (v - 128) >= 128 * 128) continue;
      const int texel = EnvTexture[v * 256 + u];
      ++disc;
      bright += texel >= 128;
      dark += texel < 64;
    }
  EXPECT_GT(bright, disc * 7 / 10);
  EXPECT_GT(dark, disc / 50);
}

}  // namespace
