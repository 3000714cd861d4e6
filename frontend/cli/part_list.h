// --list-parts: the running order with each entry's length, measured by
// running the show once at full speed, unseen.
#pragma once

#include <string>
#include <vector>

#include "frontend/cli/options.h"
#include "platform/clock.h"

namespace vk {

struct PartTiming {
  int entry = 0;
  int rows = 0;      // pattern rows the part lasted
  Nanos begins = 0;  // virtual time of its first picture
  Nanos length = 0;
};

// Runs the show as `options` has it (answering the dialogue with y when
// nothing else is typed); throws HostError as a run does.
std::vector<PartTiming> MeasureParts(const Options& options);
// The table --list-parts prints.
std::string PartTable(const std::vector<PartTiming>& parts);

}  // namespace vk
