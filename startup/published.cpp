/*
 * Turns a 1-based entry number into its table row: entry 1 reads RunningOrder[0] and gives 124.
 */
#include "startup/published.h"

#include "startup/running_order.h"

namespace show {

static_assert(sizeof RunningOrder / sizeof RunningOrder[0] == kRunningEntries + 1,
              "the parts and the terminator");

int EntryRows(int entry) {
  return entry >= 1 && entry <= kRunningEntries ? RunningOrder[entry - 1].EndRow : 0;
}

}  // namespace show
