// HashOfTwoRuns (picture_hash.h) built with AVX2: this file alone is compiled
// with -mavx2 (CMakeLists.txt), so it includes nothing whose code another
// file could share: xxhash.h's functions here are all static.
#if defined(VK_HASH_AVX2)
#define XXH_INLINE_ALL
#define XXH_VECTOR XXH_AVX2
#include <xxhash.h>

#include "frontend/outputs/picture_hash.h"

namespace vk {

uint64_t HashOfTwoRunsAvx2(const void* first, size_t first_bytes, const void* second,
                           size_t second_bytes) {
  return HashOfTwoRuns(first, first_bytes, second, second_bytes);
}

}  // namespace vk
#endif
