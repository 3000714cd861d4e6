// The FPU's arithmetic as the tunnel tables and the track use it: every
// intermediate in an extended register (long double here), and a store to an
// integer that rounds to nearest, ties to even, under the default control
// word, which the show never changes.
#pragma once

#include <cmath>

namespace show {

using FpuReal = long double;

inline long Nearest(FpuReal v) {
  return std::lrint(v);
}

}  // namespace show
