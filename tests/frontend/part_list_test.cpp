// --list-parts: the running order, measured by a run of the show.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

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
  for (const Row& want : {Row{1, "opening", 124}, Row{2, "swirl", 64}, Row{3, "scene", 68},
                          Row{4, "depth", 120}, Row{5, "morph", 256}, Row{6, "flight", 192},
                          Row{7, "greetings", 256}}) {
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
