#include "morph/feedback.h"

#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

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

#if defined(__wasm_simd128__)
// A row of BuildWarpTable's, written out for wasm's 128-bit vectors (the
// compiler's own form of it is about twice as slow there): the same 16-bit
// sums, eight to a vector; a compare's true is -1, so u's carry is
// subtracted. Both bytes of an offset are 0..255: narrowing never saturates.
void WarpRow(uint16_t row, int16_t u_room, int16_t v_room, const uint16_t* column,
             const int16_t* ua_low, const int16_t* vb_low, uint8_t* high, uint8_t* low) {
  const v128_t base = wasm_i16x8_splat(static_cast<int16_t>(row));
  const v128_t ur = wasm_i16x8_splat(u_room), vr = wasm_i16x8_splat(v_room);
  const v128_t width = wasm_i16x8_splat(kFrameWidth), low_byte = wasm_i16x8_splat(0xFF);
  auto source = [&](int x) {
    const v128_t s = wasm_i16x8_sub(wasm_i16x8_add(base, wasm_v128_load(column + x)),
                                    wasm_i16x8_gt(wasm_v128_load(ua_low + x), ur));
    return wasm_i16x8_add(s, wasm_v128_and(wasm_i16x8_gt(wasm_v128_load(vb_low + x), vr), width));
  };
  static_assert(kFrameWidth % 16 == 0);
  for (int x = 0; x < kFrameWidth; x += 16) {
    const v128_t a = source(x), b = source(x + 8);
    wasm_v128_store(high + x, wasm_u8x16_narrow_i16x8(wasm_u16x8_shr(a, 8), wasm_u16x8_shr(b, 8)));
    wasm_v128_store(
        low + x, wasm_u8x16_narrow_i16x8(wasm_v128_and(a, low_byte), wasm_v128_and(b, low_byte)));
  }
}

// A row of FeedbackOutput's two vector steps, the same way: the offsets from
// their two bytes, and the floor of the mean (the rounded mean less the
// carry lost to the shift, which is the sum's lowest bit).
void WarpOffsets(const uint8_t* high, const uint8_t* low, uint16_t* source) {
  for (int x = 0; x < kFrameWidth; x += 16) {
    const v128_t h = wasm_v128_load(high + x), l = wasm_v128_load(low + x);
    wasm_v128_store(source + x, wasm_i8x16_shuffle(l, h, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21,
                                                   6, 22, 7, 23));
    wasm_v128_store(source + x + 8, wasm_i8x16_shuffle(l, h, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28,
                                                       13, 29, 14, 30, 15, 31));
  }
}

void BlendRow(const uint8_t* warped, uint8_t* out) {
  const v128_t one = wasm_i8x16_splat(1);
  for (int x = 0; x < kFrameWidth; x += 16) {
    const v128_t a = wasm_v128_load(warped + x), b = wasm_v128_load(out + x);
    wasm_v128_store(out + x,
                    wasm_i8x16_sub(wasm_u8x16_avgr(a, b), wasm_v128_and(wasm_v128_xor(a, b), one)));
  }
}
#endif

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
#if defined(__wasm_simd128__)
    WarpRow(row, u_room, v_room, column, ua_low, vb_low, high, low);
#else
    for (int x = 0; x < kFrameWidth; ++x) {
      // Both shifts floor; past the picture's edges the offset wraps.
      const uint16_t v_carry = static_cast<uint16_t>(-(vb_low[x] > v_room)) & kFrameWidth;
      const uint16_t source =
          static_cast<uint16_t>(row + column[x] + (ua_low[x] > u_room) + v_carry);
      high[x] = static_cast<uint8_t>(source >> 8);
      low[x] = static_cast<uint8_t>(source);
    }
#endif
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
    uint8_t* out = frame + row;
#if defined(__wasm_simd128__)
    WarpOffsets(high + row, low + row, source);
    GatherBytes(snapshot, source, kFrameWidth, warped);
    BlendRow(warped, out);
#else
    for (int x = 0; x < kFrameWidth; ++x)
      source[x] = static_cast<uint16_t>(high[row + x] << 8 | low[row + x]);
    GatherBytes(snapshot, source, kFrameWidth, warped);
    for (int x = 0; x < kFrameWidth; ++x) out[x] = static_cast<uint8_t>((warped[x] + out[x]) >> 1);
#endif
  }
  // The screen gets the frame as drawn; only the next background is blended.
  ShowFrame(Snapshot);
}

}  // namespace show
