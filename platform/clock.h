// Virtual time of the emulated PC.
//
// Time is an integer count of nanoseconds since the machine was switched on.
// Devices that run at a rate (the PIT, the VGA, the sound card) never add a
// rounded period to a running total: they keep the start of their schedule and
// compute the time of their n-th event from the exact rational rate, so there
// is no drift however long the machine runs.
#pragma once

#include <cstdint>

namespace vk {

using Nanos = int64_t;

inline constexpr Nanos kNanosPerSecond = 1'000'000'000;

// Events at origin + n * period_num / period_den seconds, n = 0, 1, 2, ...
// (each time rounded down to a whole nanosecond).
struct RationalSchedule {
  Nanos origin = 0;
  int64_t period_num = 1;  // seconds per event = period_num / period_den
  int64_t period_den = 1;

  constexpr Nanos TimeOf(int64_t n) const {
    const __int128 t = static_cast<__int128>(n) * period_num * kNanosPerSecond / period_den;
    return origin + static_cast<Nanos>(t);
  }
  // The number of the first event at or after `t`.
  constexpr int64_t FirstAtOrAfter(Nanos t) const {
    if (t <= origin) return 0;
    const __int128 span = static_cast<__int128>(t - origin) * period_den;
    const __int128 unit = static_cast<__int128>(period_num) * kNanosPerSecond;
    int64_t n = static_cast<int64_t>(span / unit);
    while (TimeOf(n) < t) ++n;
    while (n > 0 && TimeOf(n - 1) >= t) --n;
    return n;
  }
};

}  // namespace vk
