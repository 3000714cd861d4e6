// Where the build is for x86-64 with GCC or Clang, the card's two loops over
// every output sample (the voices' quiet runs and the output's saturation)
// have an AVX2 form, taken when the processor has it. Each form keeps the
// one-sample loop beside it, which plays what is left over and everything on
// other processors; both give the same samples. A build with VK_PLAIN_LOOPS
// (the sanitizer build) never takes the AVX2 form, so its tests and golden
// record check the one-sample loops, the release build's the AVX2 forms.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VK_GUS_AVX2 1

namespace vk::gf1 {

inline bool HasAvx2() {
#if defined(VK_PLAIN_LOOPS)
  return false;
#else
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#endif
}

}  // namespace vk::gf1
#endif
