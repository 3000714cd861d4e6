// What the window's display and key help say.
#include "frontend/hosts/osd_text.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/cli/options.h"
#include "tests/support/run_files.h"

namespace {

constexpr vk::Nanos kMs = 1'000'000;

TEST(OsdText, FieldsAreLabelledAndFitTheLine) {
  struct Case {
    std::string line, expected;
  };
  for (const Case& c : {
           Case{vk::OsdPartLine(3, 12, 34), "part 3/7 scene           pos 12  row 34"},
           Case{vk::OsdPartLine(0, 0, 0), "part -/7 start            pos 0  row 00"},
           Case{vk::OsdPartLine(7, 127, 63), "part 7/7 greetings      pos 127  row 63"},
           Case{vk::OsdTimeLine(13'200 * kMs, 65'900 * kMs, false, false), "0:13.2 / 1:05.9"},
           Case{vk::OsdTimeLine(13'249 * kMs, 65'900 * kMs, true, false),
                "0:13.2 / 1:05.9                  paused"},
           Case{vk::OsdTimeLine(61'000 * kMs, 0, true, true),
                "1:01.0 / -:--.-       paused, recording"},
       }) {
    EXPECT_EQ(c.line, c.expected);
    EXPECT_LE(c.line.size(), static_cast<size_t>(vk::kOsdColumns)) << c.line;
  }
}

// The help over the picture lists the keys --help and the manual list, each
// line within the display's width.
TEST(OsdText, KeyHelpFitsAndAgreesWithTheManual) {
  const std::string usage = vk::kUsage;
  const std::string manual = vk_test::ReadAll(std::string(VK_SOURCE_DIR) + "/dist/vornalisk.6");
  for (const vk::KeyHelp& key : vk::kWindowKeys) {
    EXPECT_LE(vk::KeyHelpLine(key).size(), static_cast<size_t>(vk::kOsdColumns))
        << vk::KeyHelpLine(key);
    // The first key named ("F9", "Page", "P") begins a line of --help's
    // keys and of the manual's.
    const std::string keys = key.keys;
    const std::string first = keys.substr(0, keys.find_first_of(" ,"));
    if (first == "drop" || first == "click") continue;  // no key: said in the text
    EXPECT_NE(usage.find("\n  " + first), std::string::npos) << first << " is not in --help";
    bool in_manual = false;
    for (const char* macro : {"\n.B ", "\n.BR ", "\n.BR \""})
      in_manual = in_manual || manual.find(macro + first) != std::string::npos;
    EXPECT_TRUE(in_manual) << first << " is not in the manual";
  }
}

}  // namespace
