// VK_AVX2_CLONE before a function builds it twice, for processors with AVX2
// and for the rest, and the loader picks one when the program starts: the
// loops the compiler vectorises then run on 32-byte vectors. Only for integer
// work (the AVX2 build may not fuse a multiply and an add, but nothing here
// should depend on that). Empty where the build is not x86-64 GCC on Linux,
// the web build among them, and in a build with VK_PLAIN_LOOPS (the sanitizer
// build), which so builds only the plain form: its tests and golden record
// check that form, the release build's check the AVX2 one.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) && \
    !defined(VK_PLAIN_LOOPS)
#define VK_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define VK_AVX2_CLONE
#endif
