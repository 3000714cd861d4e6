#include "effects/track.h"

#include "effects/track_curve.h"
#include "gfx/avx2_clone.h"
#include "gfx/line.h"
#include "gfx/noise.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "music/clocks.h"

namespace show {

TrackState track;

namespace {

constexpr int kTieEvery = 4;

void Line(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  line.LineX0 = x0, line.LineY0 = y0, line.LineX1 = x1, line.LineY1 = y1;
  DrawLine();
}

}  // namespace

void DrawTrack() {
  SetTrackCamera(track.TrackPosition);
  // Section 255 first, so that section 0 joins it and the rails close the loop.
  ProjectSection(kTrackSamples - 1);
  trackCurve.PreviousSection = trackCurve.CurrentSection;
  for (uint16_t k = 0; k < kTrackSamples; ++k) {
    ProjectSection(k);
    const SectionRecord& s = trackCurve.CurrentSection;
    const SectionRecord& p = trackCurve.PreviousSection;
    // A rail segment with an end behind the camera or beside the view is left
    // out whole, not clipped.
    line.LineColour = RailColour;
    if (s.Rail1Visible && p.Rail1Visible) Line(s.Rail1X, s.Rail1Y, p.Rail1X, p.Rail1Y);
    if (s.Rail2Visible && p.Rail2Visible) Line(s.Rail2X, s.Rail2Y, p.Rail2X, p.Rail2Y);
    if (k % kTieEvery == 0) {
      // No visibility test: a failed point carries the last accepted one, so
      // a section wholly behind the camera collapses to a single pixel.
      line.LineColour = TieColour;
      Line(s.Rail1X, s.Rail1Y, s.Rail2X, s.Rail2Y);
      line.LineColour = PostColour;
      Line(s.Rail2X, s.Rail2Y, s.Ground2X, s.Ground2Y);
      Line(s.Rail1X, s.Rail1Y, s.Ground1X, s.Ground1Y);
    }
    trackCurve.PreviousSection = trackCurve.CurrentSection;
  }
}

VK_AVX2_CLONE void BlurTrail() {
  const uint8_t* const in = screen.WorkBuffer0.data();
  uint8_t* const out = screen.WorkBuffer2.data();
  // Linear offsets: at a row's end the left and right neighbours are the
  // adjacent pixels of the neighbouring rows. The sum is one byte; every
  // value is below 64, so it never wraps.
  for (int o = kFrameWidth; o < kFrameBytes - kFrameWidth; ++o) {
    const uint8_t sum =
        static_cast<uint8_t>(in[o - kFrameWidth] + in[o - 1] + in[o + 1] + in[o + kFrameWidth]);
    out[o] = static_cast<uint8_t>(sum >> 2);
  }
}

namespace {

// FadeTable's entry for a byte masked to its 64 entries (the mask changes
// no value the part draws; it only keeps the read inside the table), as
// arithmetic: 10 i / 13 rounded down is (i 197) >> 8 for every i below 64.
// The compiler runs it on whole vectors, where the table would take one
// load a byte; the check below holds it to the table for every byte value.
constexpr uint8_t Faded(uint8_t value) {
  return static_cast<uint8_t>(((value & (kFadeLevels - 1)) * 197) >> 8);
}
static_assert([] {
  for (int i = 0; i < 256; ++i)
    if (Faded(static_cast<uint8_t>(i)) != FadeTable[i & (kFadeLevels - 1)]) return false;
  return true;
}());

}  // namespace

VK_AVX2_CLONE void FadeTrail() {
  uint8_t* const trail = screen.WorkBuffer0.data();
  for (int o = 0; o < kFrameBytes; ++o) trail[o] = Faded(trail[o]);
}

void TrackFrame() {
  ClearFrame(screen.WorkBuffer0);
  ClearFrame(screen.WorkBuffer2);  // rows 0 and 199 stay black: the blur never writes them
  screen.FrameBuffer = &screen.WorkBuffer0;
  for (;;) {
    // One curve sample a frame: the flight's speed follows the frame rate.
    track.TrackPosition = static_cast<uint16_t>((track.TrackPosition + 1) % kTrackSamples);
    DrawTrack();
    RunTextScript();
    AddNoise();
    BlurTrail();
    WaitRetrace();
    ShowFrame(screen.WorkBuffer2);
    FadeTrail();
    if (EscHeld()) return;
    if (PartOver()) return;
  }
}

}  // namespace show
