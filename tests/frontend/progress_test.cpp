// The headless render's progress line: what it says, and when it is there at all.
#include "frontend/hosts/progress.h"

#include <gtest/gtest.h>

#include "frontend/cli/options.h"

namespace {

constexpr vk::Nanos kSecond = vk::kNanosPerSecond;

TEST(Progress, SaysHowFarHowFastAndHowLongIsLeft) {
  EXPECT_EQ(vk::ProgressText(0.5, 0, 20 * kSecond, 10 * kSecond),
            "vornalisk:  50% of the show, 2.0x real time, 0:10 left");
  // A quarter done in 45 s: three times that is left.
  EXPECT_EQ(vk::ProgressText(0.25, 0, 30 * kSecond, 45 * kSecond),
            "vornalisk:  25% of the show, 0.7x real time, 2:15 left");
  EXPECT_EQ(vk::ProgressText(1.0, 0, 65 * kSecond, 13 * kSecond),
            "vornalisk: 100% of the show, 5.0x real time, 0:00 left");
  // Begun at 60 % (--start-entry): the 20 % since took 10 s, the 20 % left takes as long.
  EXPECT_EQ(vk::ProgressText(0.8, 0.6, 13 * kSecond, 10 * kSecond),
            "vornalisk:  80% of the show, 1.3x real time, 0:10 left");
  // Before anything can be measured: how far only.
  EXPECT_EQ(vk::ProgressText(0.0, 0, 0, 0), "vornalisk:   0% of the show");
  EXPECT_EQ(vk::ProgressText(0.6, 0.6, kSecond, kSecond), "vornalisk:  60% of the show");
}

TEST(Progress, OnlyForAHeadlessRenderAtATerminal) {
  struct Case {
    std::vector<std::string> args;
    bool terminal, shown;
  };
  for (const Case& c : {
           Case{{"--headless", "--video", "v.mp4"}, true, true},
           Case{{"--headless", "--wav", "a.wav"}, true, true},
           Case{{"--headless", "--video", "v.mp4"}, false, false},  // a pipe, a file
           Case{{"--headless", "--video", "v.mp4", "--quiet"}, true, false},
           Case{{"--headless"}, true, false},        // nothing is written
           Case{{"--video", "v.mp4"}, true, false},  // the window says it itself
           Case{{"--headless", "--list-parts", "--wav", "a.wav"}, true, false},
       }) {
    std::string error;
    const auto o = vk::ParseOptions(c.args, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(vk::WantsProgress(*o, c.terminal), c.shown) << c.args.back() << " " << c.terminal;
  }
}

}  // namespace
