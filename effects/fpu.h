// The FPU's arithmetic as the tunnel tables and the track use it: every
// intermediate in an extended register (long double here), and a store to an
// integer that rounds to nearest, ties to even, under the default control
// word, which the show never changes.
#pragma once

#include <cmath>

namespace show {

#if defined(__wasm__)
// WebAssembly's long double is a 128-bit software type, twice as slow and no
// closer to the x87's 80 bits. double rounds to the same integers and floats
// here, with wide margins; the web build's tests compare its tables, pictures
// and sound with the native program's, which uses the 80-bit type.
using FpuReal = double;
#else
using FpuReal = long double;
#endif

inline long Nearest(FpuReal v) {
  return std::lrint(v);
}

}  // namespace show
