#include "frontend/hosts/parts.h"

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

std::optional<int> EntryNamed(std::string_view text) {
  if (text.size() == 1 && text[0] >= '1' && text[0] < '1' + kPartCount) return text[0] - '0';
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const PartName& p : kPartNames)
    if (lower == p.name) return p.entry;
  return std::nullopt;
}

}  // namespace vk
