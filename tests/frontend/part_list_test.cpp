// --list-parts: the running order, measured by a run of the show.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontend/hosts/parts.h"
#include "tests/support/run_files.h"

namespace {

TEST(ListParts, EachEntryWithItsNameRowsAndTime) {
  const std::string table = vk_test::Output(std::string(VK_BINARY) + " --list-parts");
  std::istringstream lines(table);
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(header.rfind("entry", 0), 0u) << table;
  struct Row {
    int entry;
    const char* name;
    int rows;
  };
  double begins_before = 0;
  for (const Row& want :
       {Row{1, "opening", 124}, Row{2, "swirl", 64}, Row{3, "scene", 68}, Row{4, "depth", 120},
        Row{5, "morph", 256}, Row{6, "flight", 192}, Row{7, "greetings", 256}}) {
    int entry = 0, rows = 0;
    std::string name;
    double seconds = 0, begins = 0;
    ASSERT_TRUE(lines >> entry >> name >> rows >> seconds >> begins) << table;
    EXPECT_EQ(entry, want.entry);
    EXPECT_EQ(name, want.name);
    EXPECT_EQ(rows, want.rows);
    // The carried song plays a row in 3 ticks of 50 Hz: 60 ms.
    EXPECT_NEAR(seconds, want.rows * 0.06, 0.1) << name;
    EXPECT_GT(begins, begins_before);
    begins_before = begins;
  }
}

}  // namespace

// The display's bar and a click on it agree: the point a click at a
// fraction of the bar goes to is drawn at that fraction, to the row, from
// the first entry's start to the last one's end.
TEST(PartBar, AClickGoesWhereTheBarDrawsIt) {
  int total = 0;
  for (int e = 1; e <= vk::kPartCount; ++e) total += vk::RowsOfEntry(e);
  ASSERT_GT(total, 0);
  EXPECT_EQ(vk::PointOnBar(0).entry, 1);
  EXPECT_EQ(vk::PointOnBar(0).row, 0);
  EXPECT_EQ(vk::PointOnBar(1).entry, vk::kPartCount);
  for (int i = 0; i <= 100; ++i) {
    const double f = i / 100.0;
    const vk::BarPoint p = vk::PointOnBar(f);
    ASSERT_GE(p.entry, 1);
    ASSERT_LE(p.entry, vk::kPartCount);
    ASSERT_LT(p.row, vk::RowsOfEntry(p.entry)) << f;
    EXPECT_NEAR(vk::BarFraction(p.entry, p.row), f, 1.0 / total) << f;
  }
}
