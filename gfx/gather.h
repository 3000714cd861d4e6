// The one per-pixel table load the table-driven pictures share.
#pragma once

#include <cstdint>
#include <cstring>

namespace show {

// out[i] = table[index[i]] for i < count (a multiple of 8). Eight loads go
// into one 8-byte store (the hosts are little-endian): a byte store a pixel
// costs more than the loads.
// `out` may be `index` itself: each group of eight is read before it is written.
template <typename Index>
inline void GatherBytes(const uint8_t* table, const Index* index, int count, uint8_t* out) {
  for (int i = 0; i < count; i += 8) {
    uint64_t eight = 0;
    for (int k = 0; k < 8; ++k) eight |= uint64_t{table[index[i + k]]} << (8 * k);
    std::memcpy(out + i, &eight, 8);
  }
}

}  // namespace show
