// The 4-bit delta coding of the packed sample bodies: each byte holds two
// codes, the low nibble first; each code adds its DeltaTable step to a running
// value, clamped to -128..127, and the value is the sample byte. The value
// starts at 0 for each sample.
#pragma once

#include <cstddef>
#include <cstdint>

namespace show {

// Code 8 adds 3, not -128.
inline constexpr int8_t DeltaTable[16] = {0, 1,   2,   4,   8,  16, 32, 64,
                                          3, -64, -32, -16, -8, -4, -2, -1};

// One code: moves `value` on and returns the sample byte.
inline uint8_t DecodeDelta(int& value, unsigned code) {
  value += DeltaTable[code & 15];
  if (value > 127) value = 127;
  if (value < -128) value = -128;
  return static_cast<uint8_t>(value);
}

// `count` packed bytes of one sample, from its start, into 2 * count sample bytes.
inline void DecodePackedBytes(const uint8_t* packed, size_t count, uint8_t* out) {
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    *out++ = DecodeDelta(value, packed[i] & 15u);
    *out++ = DecodeDelta(value, packed[i] >> 4);
  }
}

// A plain packer: for each sample byte the code whose step lands nearest to
// it, from where the decoder will stand. `count` sample bytes (even) into
// count / 2 packed bytes.
inline unsigned NearestCode(int value, int want) {
  unsigned best = 0;
  int best_error = 1 << 30;
  for (unsigned code = 0; code < 16; ++code) {
    int next = value;
    DecodeDelta(next, code);
    const int error = next > want ? next - want : want - next;
    if (error < best_error) {
      best_error = error;
      best = code;
    }
  }
  return best;
}

inline void PackNearest(const uint8_t* body, size_t count, uint8_t* out) {
  int value = 0;
  for (size_t i = 0; i + 1 < count; i += 2) {
    const unsigned low = NearestCode(value, static_cast<int8_t>(body[i]));
    DecodeDelta(value, low);
    const unsigned high = NearestCode(value, static_cast<int8_t>(body[i + 1]));
    DecodeDelta(value, high);
    *out++ = static_cast<uint8_t>(low | high << 4);
  }
}

}  // namespace show
