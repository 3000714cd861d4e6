// The show's running order as a viewer meets it: each entry's short name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "startup/published.h"

namespace vk {

struct PartName {
  int entry;
  const char* name;   // one word, as --start-entry takes it
  const char* about;  // a few words
};

inline constexpr PartName kPartNames[] = {
    {1, "opening", "the opening text screen"}, {2, "swirl", "the swirling tunnel"},
    {3, "scene", "the second text screen"},    {4, "depth", "the tunnel in depth"},
    {5, "morph", "the morphing object"},       {6, "flight", "the flight along the track"},
    {7, "greetings", "the closing greetings"},
};
inline constexpr int kPartCount = show::kRunningEntries;

// "start" before the first entry (the dialogue and the start-up), else the entry's name.
const char* NameOfEntry(int entry);
// The pattern rows entry 1..7 lasts, as the running order has it.
int RowsOfEntry(int entry);
// A point of the show on a bar of the running order, by rows: `fraction`
// 0 is the first entry's start, 1 the last one's end.
struct BarPoint {
  int entry;
  int row;
};
BarPoint PointOnBar(double fraction);
// How far through the running order (entry, row) is, 0 to 1.
double BarFraction(int entry, int row);

// An entry from its number (1..7) or its name (any case); none otherwise.
std::optional<int> EntryNamed(std::string_view text);

}  // namespace vk
