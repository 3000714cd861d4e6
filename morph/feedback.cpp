#include "morph/feedback.h"

#include <cstring>

#include "gfx/avx2_clone.h"
#include "gfx/gather.h"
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

VK_AVX2_CLONE void BuildWarpTable() {
  const WarpCoefficients w = WarpCoefficientsFor(MorphData.WarpAngle);
  // u = row_u + x a and v = row_v - x b; a floor shift of a sum is the sum
  // of the parts' floor shifts plus the carry of their low bytes, and the
  // low bytes carry when the column's exceeds 255 less the row's. The source
  // offset 320 v + u only matters modulo 2^16, so it is the row's whole
  // parts, the column's (both 320 v_high + u_high) and the two carries, v's
  // worth 320: every pixel is then 16-bit arithmetic, sixteen to a vector.
  // (The low bytes are signed 16-bit values, 0..255, for a signed compare.)
  uint16_t column[kFrameWidth];
  int16_t ua_low[kFrameWidth], vb_low[kFrameWidth];
  for (int x = 0; x < kFrameWidth; ++x) {
    column[x] = static_cast<uint16_t>(kFrameWidth * ((-x * w.b) >> 8) + ((x * w.a) >> 8));
    ua_low[x] = static_cast<int16_t>((x * w.a) & 0xFF);
    vb_low[x] = static_cast<int16_t>((-x * w.b) & 0xFF);
  }
  for (int y = 0; y < kFrameHeight; ++y) {
    const int32_t row_u = w.u0 + y * w.b, row_v = w.v0 + y * w.a;
    const uint16_t row = static_cast<uint16_t>(kFrameWidth * (row_v >> 8) + (row_u >> 8));
    const int16_t u_room = static_cast<int16_t>(255 - (row_u & 0xFF));
    const int16_t v_room = static_cast<int16_t>(255 - (row_v & 0xFF));
    uint8_t* const high = WarpHigh.data() + y * kFrameWidth;
    uint8_t* const low = WarpLow.data() + y * kFrameWidth;
    for (int x = 0; x < kFrameWidth; ++x) {
      // Both shifts floor; past the picture's edges the offset wraps.
      const uint16_t v_carry = static_cast<uint16_t>(-(vb_low[x] > v_room)) & kFrameWidth;
      const uint16_t source =
          static_cast<uint16_t>(row + column[x] + (ua_low[x] > u_room) + v_carry);
      high[x] = static_cast<uint8_t>(source >> 8);
      low[x] = static_cast<uint8_t>(source);
    }
  }
}

VK_AVX2_CLONE void FeedbackOutput() {
  uint8_t* frame = MorphFrameBuffer.data();
  const uint8_t* snapshot = Snapshot.data();
  const uint8_t* high = WarpHigh.data();
  const uint8_t* low = WarpLow.data();
  std::memcpy(Snapshot.data(), frame, kFrameBytes);
  // The snapshot is the only source, so the pass needs no order. A row at a
  // time in three steps, so that the two around the one load a pixel that
  // cannot be a vector (the offsets, the blend) are.
  for (int row = 0; row < kFrameBytes; row += kFrameWidth) {
    uint16_t source[kFrameWidth];
    uint8_t warped[kFrameWidth];
    for (int x = 0; x < kFrameWidth; ++x)
      source[x] = static_cast<uint16_t>(high[row + x] << 8 | low[row + x]);
    GatherBytes(snapshot, source, kFrameWidth, warped);
    uint8_t* out = frame + row;
    for (int x = 0; x < kFrameWidth; ++x)
      out[x] = static_cast<uint8_t>((warped[x] + out[x]) >> 1);
  }
  // The screen gets the frame as drawn; only the next background is blended.
  ShowFrame(Snapshot);
}

}  // namespace show
