#include "morph/cos_table.h"

#include <gtest/gtest.h>

#include "tests/morph/morph_fixture.h"

namespace {

using show::CosFine;
using show::CosStep;
using show::MorphData;

class CosTable : public morph_test::MorphSetUp {};

struct StepCase {
  uint16_t i;
  int32_t value;
};

// The recurrence's rounding drift, which every user of the table inherits.
TEST_F(CosTable, StepsCarryTheRecurrenceDrift) {
  const StepCase cases[] = {
      {0, 32768},       {255, 162}, {256, -39},
      {512, -32820},    {768, 15},  {1024, 32768},  // only the low 10 bits count
      {0xFF00, 15},                                 // -256 wraps to 768
      {0xFE00, -32820},
  };
  for (const StepCase& c : cases) EXPECT_EQ(CosStep(c.i), c.value) << "i = " << c.i;
}

TEST_F(CosTable, EntriesAtTheEnds) {
  EXPECT_EQ(MorphData.CosTable[0], 16777216);
  EXPECT_EQ(MorphData.CosTable[1], 16776900);
  EXPECT_EQ(MorphData.CosTable[1024], 16776373);
}

TEST_F(CosTable, StepExtremesAreThoseOfTheDrift) {
  int32_t low = 0, high = 0;
  for (int i = 0; i < 1024; ++i) {
    low = std::min(low, CosStep(static_cast<uint16_t>(i)));
    high = std::max(high, CosStep(static_cast<uint16_t>(i)));
  }
  EXPECT_EQ(low, -32820);
  EXPECT_EQ(high, 32768);
}

// The weights sum to 63, so the amplitude is 32 256; between entries the
// value lies between its neighbours' weighted ends.
TEST_F(CosTable, FineLookupWeighsNeighbours) {
  EXPECT_EQ(CosFine(0), 32256);
  EXPECT_EQ(CosFine(64), (MorphData.CosTable[1] * 63) >> 15);
  EXPECT_EQ(CosFine(32), (MorphData.CosTable[1] * 32 + MorphData.CosTable[0] * 31) >> 15);
  // The last step reads entry 1024.
  EXPECT_EQ(CosFine(65535), (MorphData.CosTable[1024] * 63) >> 15);
  // A quarter turn on, near zero; half a turn, near minus the amplitude.
  EXPECT_NEAR(CosFine(16384), 0, 64);
  EXPECT_NEAR(CosFine(32768), -32256, 64);
}

}  // namespace
