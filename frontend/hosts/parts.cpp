/*
 * Converts between running-order entries, their names and places on a bar whose length is the sum
 * of the entries' rows. PointOnBar walks the entries taking rows off, and BarFraction adds them up
 * again, so both rest on the same row counts.
 */
#include "frontend/hosts/parts.h"

#include <algorithm>
#include <cctype>

#include "startup/published.h"

namespace vk {

const char* NameOfEntry(int entry) {
  for (const PartName& p : kPartNames)
    if (p.entry == entry) return p.name;
  return "start";
}

int RowsOfEntry(int entry) {
  return show::EntryRows(entry);
}

namespace {

int TotalRows() {
  int total = 0;
  for (int e = 1; e <= kPartCount; ++e) total += RowsOfEntry(e);
  return total;
}

}  // namespace

BarPoint PointOnBar(double fraction) {
  int rows = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * TotalRows());
  for (int e = 1; e <= kPartCount; ++e) {
    // With entries of 64 and 128 rows, a fraction of 0.5 gives 96, which passes the first entry
    // and lands on row 32 of the second.
    if (rows < RowsOfEntry(e)) return {e, rows};
    rows -= RowsOfEntry(e);
  }
  // A fraction of 1 equals the total and falls out of the loop, so it becomes the last entry's
  // last row.
  return {kPartCount, std::max(RowsOfEntry(kPartCount) - 1, 0)};
}

double BarFraction(int entry, int row) {
  int done = 0;
  for (int e = 1; e < entry && e <= kPartCount; ++e) done += RowsOfEntry(e);
  if (entry >= 1) done += std::clamp(row, 0, RowsOfEntry(entry));
  const int total = TotalRows();
  return total ? static_cast<double>(done) / total : 0;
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
