// ResetRunState: the graphics rooms' records as the program is loaded,
// whatever a run before left in them.
#include "startup/run_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "effects/track.h"
#include "effects/track_curve.h"
#include "effects/tunnel.h"
#include "gfx/line.h"
#include "gfx/noise.h"
#include "gfx/screen.h"
#include "gfx/shade.h"
#include "gfx/text.h"
#include "morph/morph_data.h"

namespace {

const uint8_t kNoiseHash[] = {
#include "data/noise_hash.inc"
};
const uint8_t kNoiseValues[] = {
#include "data/noise_values.inc"
};

bool AllZero(const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  return std::all_of(p, p + count, [](uint8_t b) { return b == 0; });
}

// What a run leaves behind: every record written over.
void Scribble() {
  show::line = {1, 2, 3, 4, 5};
  show::noise = {0x1234, 0x4321};
  show::text = {&show::CreditsScript, 100, 300, 77};
  for (show::WorkBuffer* b :
       {&show::screen.WorkBuffer0, &show::screen.WorkBuffer1, &show::screen.WorkBuffer2,
        &show::screen.WorkBuffer3, &show::screen.WorkBuffer4})
    b->fill(0xAB);
  show::screen.FrameBuffer = &show::screen.WorkBuffer2;
  std::memset(show::shade.ShadeTable, 0xCD, sizeof show::shade.ShadeTable);
  show::tunnel = {show::DepthTable.data(), show::DepthTable.data()};
  show::track.TrackPosition = 200;
  show::trackCurve.CurveX[7] = 1.5f;
  show::trackCurve.ScreenX = 33, show::trackCurve.ScreenY = -4;
  show::trackCurve.CurrentSection.Rail1Visible = 1;
  show::MorphData.NoiseHash[9] ^= 0xFF;
  show::MorphData.NoiseValues[200] ^= 0xFF;
  show::MorphData.CosTable[0] = 5;
  show::MorphData.TexStepU = 9, show::MorphData.TexStepV = -9;
  show::MorphData.ViewBuffer[100] = {1, 2, 3};
}

TEST(RunState, TheGraphicsRoomsStartAsLoaded) {
  Scribble();
  show::ResetRunState();

  EXPECT_EQ(show::line.LineX0, 0);
  EXPECT_EQ(show::line.LineY1, 0);
  EXPECT_EQ(show::line.LineColour, 0);
  EXPECT_EQ(show::noise.NoiseStateA, 0x5555);
  EXPECT_EQ(show::noise.NoiseStateB, 0xAAAA);
  EXPECT_EQ(show::text.CurrentScript, nullptr);
  EXPECT_EQ(show::text.TextStepX, 256);
  EXPECT_EQ(show::text.TextStepY, 256);
  EXPECT_EQ(show::text.TextPhaseX, 0);

  // Every byte of every buffer, the slack past each frame included: text
  // wraps into it, and a part may read it back.
  for (const show::WorkBuffer* b :
       {&show::screen.WorkBuffer0, &show::screen.WorkBuffer1, &show::screen.WorkBuffer2,
        &show::screen.WorkBuffer3, &show::screen.WorkBuffer4})
    EXPECT_TRUE(AllZero(b->data(), b->size()));
  EXPECT_EQ(show::screen.FrameBuffer, nullptr);
  EXPECT_TRUE(AllZero(show::shade.ShadeTable, sizeof show::shade.ShadeTable));

  EXPECT_EQ(show::tunnel.TunnelDepthSource, show::AngleTable.data());
  EXPECT_EQ(show::tunnel.TunnelAngleSource, show::AngleTable.data());
  EXPECT_EQ(show::track.TrackPosition, 0);
  EXPECT_EQ(show::trackCurve.CurveX[7], 0.0f);
  EXPECT_EQ(show::trackCurve.ScreenX, 0);
  EXPECT_EQ(show::trackCurve.ScreenY, 0);
  EXPECT_EQ(show::trackCurve.CurrentSection.Rail1Visible, 0);

  // The block's static tables come back as the program carries them; the
  // rest is zero, the texture steps that carry from frame to frame among it.
  EXPECT_EQ(std::memcmp(show::MorphData.NoiseHash, kNoiseHash, sizeof kNoiseHash), 0);
  EXPECT_EQ(std::memcmp(show::MorphData.NoiseValues, kNoiseValues, sizeof kNoiseValues), 0);
  EXPECT_EQ(show::MorphData.CosTable[0], 1 << 24);
  EXPECT_TRUE(AllZero(show::MorphData.CosTable + 1, sizeof show::MorphData.CosTable - 4));
  EXPECT_EQ(show::MorphData.TexStepU, 0);
  EXPECT_EQ(show::MorphData.TexStepV, 0);
  EXPECT_TRUE(AllZero(show::MorphData.ViewBuffer, sizeof show::MorphData.ViewBuffer));
}

}  // namespace
