// A trace row, written by hand, against the printf forms it stands for.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "frontend/outputs/capture.h"

namespace {

// Builds the expected row. Integer division drops what is below a microsecond: 14'268'000 ns gives
// 0.014268 and 999 ns gives 0.000000.
std::string PrintfRow(uint64_t number, vk::Nanos time, unsigned mode, uint64_t hash,
                      const std::vector<vk::Machine::Watch>& watches) {
  char text[512];
  int n = std::snprintf(text, sizeof text,
                        "%" PRIu64 "\t%" PRId64 ".%06" PRId64 "\t%02Xh\t%016" PRIx64 "h", number,
                        time / vk::kNanosPerSecond, time % vk::kNanosPerSecond / 1000, mode, hash);
  // n is both the length so far and the next field's offset. snprintf returns the length it
  // wanted, so a row must stay under 512 characters or the remaining size would wrap.
  for (const vk::Machine::Watch& w : watches)
    n += std::snprintf(text + n, sizeof text - n, "\t%" PRId64, vk::Machine::ReadWatch(w));
  return std::string(text, static_cast<size_t>(n)) + "\n";
}

TEST(TraceRow, EveryFieldAsPrintfWritesIt) {
  const int8_t small = -1;
  const uint8_t byte = 255;
  const int16_t low = std::numeric_limits<int16_t>::min();
  const uint16_t word = 65535;
  const int32_t negative = -123456;
  const uint32_t large = 4'000'000'000u;
  // Its magnitude does not fit in int64_t, so negating it to get at the digits would overflow.
  const int64_t least = std::numeric_limits<int64_t>::min();
  // Size in bytes, then whether it is signed: 255 read as a signed byte would be -1. The watches
  // point at the locals above.
  const std::vector<vk::Machine::Watch> watches = {
      {"a", &small, 1, true}, {"b", &byte, 1, false},    {"c", &low, 2, true},
      {"d", &word, 2, false}, {"e", &negative, 4, true}, {"f", &large, 4, false},
      {"g", &least, 8, true},
  };
  struct Case {
    uint64_t number;
    vk::Nanos time;
    unsigned mode;
    uint64_t hash;
  };
  // The widths are minimums: mode 0x3 gives 03h, but 0x100 gives 100h.
  for (const Case c : {Case{0, 0, 0x03, 0}, Case{1, 14'268'000, 0x13, 0x455a779249b15418u},
                       Case{4616, 65'880'123'456, 0x13, 0xABCDEFu}, Case{9, 999, 0x3, 1},
                       Case{12, 1'000'000'000, 0x100, std::numeric_limits<uint64_t>::max()},
                       Case{std::numeric_limits<uint64_t>::max(), 123'456'789'012'345, 0xFF, 16}}) {
    for (const auto& w : {std::vector<vk::Machine::Watch>{}, watches}) {
      // Text already in the string must survive, as the row is appended.
      std::string row = "kept ";
      vk::AppendTraceRow(row, c.number, c.time, c.mode, c.hash, w);
      EXPECT_EQ(row, "kept " + PrintfRow(c.number, c.time, c.mode, c.hash, w))
          << c.number << " " << c.time << " " << c.mode << " " << c.hash;
    }
  }
}

}  // namespace
