// The picture hash's one body: XXH3 (64 bits, seed 0) of two runs of bytes
// one after the other. render.cpp builds it with the vectors every x86-64
// has; picture_hash_avx2.cpp builds it again with AVX2, which XXH3 defines
// to give the same hash. Only for those two files: each includes xxhash.h
// header-only (XXH_INLINE_ALL) before this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vk {

static inline uint64_t HashOfTwoRuns(const void* first, size_t first_bytes, const void* second,
                                     size_t second_bytes) {
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  XXH3_64bits_update(&state, first, first_bytes);
  XXH3_64bits_update(&state, second, second_bytes);
  return XXH3_64bits_digest(&state);
}

// The AVX2 build of HashOfTwoRuns, where the build has one (VK_HASH_AVX2);
// only for a processor with AVX2.
uint64_t HashOfTwoRunsAvx2(const void* first, size_t first_bytes, const void* second,
                           size_t second_bytes);

}  // namespace vk
