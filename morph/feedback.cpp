#include "morph/feedback.h"

#include <cstring>

#include "morph/cos_table.h"
#include "morph/morph_data.h"

namespace show {

namespace {

// 0.9 of the cosine's 2^-15 scale in 8.8: about 226.8 for 1.
int32_t Zoom(int32_t t) {
  return ((t >> 7) * 9) / 10;
}

constexpr int32_t kCentreX = 160 * 256;
constexpr int32_t kCentreY = 100 * 256;

}  // namespace

WarpCoefficients WarpCoefficientsFor(int16_t angle) {
  WarpCoefficients w;
  w.a = Zoom(CosFine(static_cast<uint16_t>(angle)));
  w.b = Zoom(CosFine(static_cast<uint16_t>(angle - 16384)));
  w.u0 = -160 * w.a - 100 * w.b + kCentreX;
  w.v0 = -100 * w.a + 160 * w.b + kCentreY;
  return w;
}

void BuildWarpTable() {
  const WarpCoefficients w = WarpCoefficientsFor(MorphData.WarpAngle);
  uint8_t* high = WarpHigh.data();
  uint8_t* low = WarpLow.data();
  int32_t row_u = w.u0, row_v = w.v0;
  int i = 0;
  for (int y = 0; y < kFrameHeight; ++y) {
    int32_t u = row_u, v = row_v;
    for (int x = 0; x < kFrameWidth; ++x, ++i) {
      // Both shifts floor; past the picture's edges the offset wraps.
      const uint16_t source = static_cast<uint16_t>(kFrameWidth * (v >> 8) + (u >> 8));
      high[i] = static_cast<uint8_t>(source >> 8);
      low[i] = static_cast<uint8_t>(source);
      u += w.a;
      v -= w.b;
    }
    row_u += w.b;
    row_v += w.a;
  }
}

void FeedbackOutput() {
  uint8_t* frame = MorphFrameBuffer.data();
  const uint8_t* snapshot = Snapshot.data();
  const uint8_t* high = WarpHigh.data();
  const uint8_t* low = WarpLow.data();
  std::memcpy(Snapshot.data(), frame, kFrameBytes);
  // The snapshot is the only source, so the pass needs no order.
  for (int i = 0; i < kFrameBytes; ++i) {
    const uint16_t source = static_cast<uint16_t>(high[i] << 8 | low[i]);
    frame[i] = static_cast<uint8_t>((snapshot[source] + frame[i]) >> 1);
  }
  // The screen gets the frame as drawn; only the next background is blended.
  ShowFrame(Snapshot);
}

}  // namespace show
