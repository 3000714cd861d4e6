// The web build's picture cost by running-order entry, flat out, under node
// (the same engine as the page's browser, without the page's pacing): the
// wasm code's own speed, to set against show_parts_bench's native figures.
// The first show compiles the code as it runs, so it is left out; the
// figures are the mean of the three after it. Prints one JSON object:
//   {"entry0_us": ..., "entry1_us": ..., ...}
#include <cstdio>

#include "bench/show_parts.h"

int main() {
  vk::bench::EntryCosts warm_up, costs;
  vk::bench::TimeShowParts(warm_up, /*paced=*/false);
  for (int run = 0; run < 3; ++run) vk::bench::TimeShowParts(costs, /*paced=*/false);
  const char* separator = "{";
  for (const auto& [entry, cost] : costs) {
    std::printf("%s\"entry%lld_us\": %.2f", separator, static_cast<long long>(entry),
                cost.Micros());
    separator = ", ";
  }
  std::printf("}\n");
  return 0;
}
