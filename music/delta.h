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

}  // namespace show
