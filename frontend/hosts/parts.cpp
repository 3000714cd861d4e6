#include "frontend/hosts/parts.h"

#include <algorithm>
#include <cctype>

#include "startup/running_order.h"

namespace vk {

const char* NameOfEntry(int entry) {
  for (const PartName& p : kPartNames)
    if (p.entry == entry) return p.name;
  return "start";
}

int RowsOfEntry(int entry) {
  return entry >= 1 && entry <= kPartCount ? show::RunningOrder[entry - 1].EndRow : 0;
}

int RowsOfShow() {
  int total = 0;
  for (int e = 1; e <= kPartCount; ++e) total += RowsOfEntry(e);
  return total;
}

int RowsPlayed(int entry, int64_t part_row) {
  if (entry > kPartCount) return RowsOfShow();
  int done = 0;
  for (int e = 1; e < entry; ++e) done += RowsOfEntry(e);
  if (entry >= 1) done += static_cast<int>(std::clamp<int64_t>(part_row, 0, RowsOfEntry(entry)));
  return done;
}

std::optional<int> EntryNamed(std::string_view text) {
  if (text.size() == 1 && text[0] >= '1' && text[0] < '1' + kPartCount) return text[0] - '0';
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const PartName& p : kPartNames)
    if (lower == p.name) return p.entry;
  return std::nullopt;
}

}  // namespace vk
