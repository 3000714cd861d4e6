// The window's and the capture's options.
#include "frontend/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::optional<vk::Options> Parse(const std::vector<std::string>& args, std::string& error) {
  return vk::ParseOptions(args, error);
}

TEST(Options, WindowDefaultsAre43SharpAtThreeTimes) {
  std::string error;
  const auto o = Parse({}, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->aspect, vk::Aspect::k4x3);
  EXPECT_EQ(o->filter, vk::Filter::kSharp);
  EXPECT_EQ(o->scale, 3);
  EXPECT_EQ(o->volume_percent, 100);
  EXPECT_FALSE(o->fullscreen);
  EXPECT_EQ(o->start_entry, 0);
}

TEST(Options, EveryWindowAndCaptureOptionIsRead) {
  std::string error;
  const auto o = Parse({"--aspect", "square", "--filter", "linear", "--scale", "2", "--fullscreen",
                        "--volume", "150", "--video", "out.mp4", "--start-entry", "5", "--version"},
                       error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->aspect, vk::Aspect::kSquare);
  EXPECT_EQ(o->filter, vk::Filter::kLinear);
  EXPECT_EQ(o->scale, 2);
  EXPECT_TRUE(o->fullscreen);
  EXPECT_EQ(o->volume_percent, 150);
  EXPECT_EQ(o->video_path, "out.mp4");
  EXPECT_EQ(o->start_entry, 5);
  EXPECT_TRUE(o->version);
  EXPECT_EQ(Parse({"--filter", "nearest"}, error)->filter, vk::Filter::kNearest);
  EXPECT_EQ(Parse({"--volume", "0"}, error)->volume_percent, 0);
  // A module plays by ProTracker's rules unless the show's replay is asked for.
  EXPECT_FALSE(Parse({"--module", "a.mod"}, error)->show_replay);
  EXPECT_FALSE(Parse({"--replay", "protracker"}, error)->show_replay);
  EXPECT_TRUE(Parse({"--module", "a.mod", "--replay", "show"}, error)->show_replay);
}

TEST(Options, BadValuesNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  for (const Case& c : {
           Case{{"--aspect", "16:9"}, "--aspect"},
           Case{{"--filter", "bicubic"}, "--filter"},
           Case{{"--volume", "201"}, "--volume"},
           Case{{"--volume", "-5"}, "--volume"},
           Case{{"--start-entry", "0"}, "--start-entry"},
           Case{{"--start-entry", "8"}, "--start-entry"},
           Case{{"--scale", "0"}, "--scale"},
           Case{{"--video"}, "needs a value"},
           Case{{"--replay", "fasttracker"}, "--replay"},
       }) {
    std::string error;
    EXPECT_FALSE(Parse(c.args, error)) << c.args[0];
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
