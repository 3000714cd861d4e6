// The window's and the capture's options.
#include "frontend/cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_files.h"

namespace {

// Feeds argument lists to the parser and checks either the fields of the options it returns or the
// words of its error. A refusal is an empty optional with the reason in `error`, which is passed
// by reference. Accepted options can still be idle in the chosen mode; the last test hands them on
// to IdleOptionsWarning, a separate step after parsing. One test instead takes the parser's own
// list of names and looks for them in the help text and the manual page.
std::optional<vk::Options> Parse(const std::vector<std::string>& args, std::string& error) {
  return vk::ParseOptions(args, error);
}

TEST(Options, WindowDefaultsAre43SharpAtThreeTimes) {
  std::string error;
  const auto o = Parse({}, error);
  // ASSERT, because the lines below dereference the optional.
  ASSERT_TRUE(o);
  EXPECT_EQ(o->aspect, vk::Aspect::k4x3);
  EXPECT_EQ(o->filter, vk::Filter::kSharp);
  EXPECT_EQ(o->scale, 3);
  EXPECT_EQ(o->volume_percent, 100);
  EXPECT_FALSE(o->fullscreen);
  // Zero means no entry was asked for. It cannot be mistaken for a choice, since --start-entry
  // itself refuses 0.
  EXPECT_EQ(o->start_entry, 0);
}

TEST(Options, EveryWindowAndCaptureOptionIsRead) {
  std::string error;
  // The aspect, filter, scale, volume and entry here all differ from the defaults checked above,
  // so a value that was parsed but not stored would show.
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
  // Accepted without a module: that is a matter for IdleOptionsWarning, not a parse error.
  EXPECT_FALSE(Parse({"--replay", "protracker"}, error)->show_replay);
  EXPECT_TRUE(Parse({"--module", "a.mod", "--replay", "show"}, error)->show_replay);
}

TEST(Options, BadValuesNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Several cases sit just past a limit: 201 for the volume, 0 and 8 for entries that run from 1
  // to 7. The lone --video is the last argument, so there is nothing to take as its value.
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
    // Checking the text as well as the refusal keeps a case from passing when it was turned down
    // for some other reason.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// The command line as people type it: --opt=value, --, a module file alone.
TEST(Options, CommandLineForms) {
  std::string error;
  // Mixes the --opt=value and --opt value forms. The word that belongs to no option becomes the
  // module's path, and "flight" is a name for entry 6.
  auto o = Parse({"--scale=2", "--trace", "t.tsv", "--start-entry=flight", "song.mod"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->scale, 2);
  EXPECT_EQ(o->trace_path, "t.tsv");
  EXPECT_EQ(o->start_entry, 6);
  EXPECT_EQ(o->module_path, "song.mod");
  // After the bare -- words are no longer read as options, so a file name may begin with hyphens.
  o = Parse({"--headless", "--", "--odd name.mod"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->module_path, "--odd name.mod");
  // Two --input options in the two forms add up to two entries, while the second --volume replaces
  // the first, leaving 70.
  o = Parse({"--input", "esc:down@1", "--input=esc:up@1.5", "--volume", "50", "--volume", "70"},
            error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->input.size(), 2u);  // every --input counts; otherwise the last one given
  EXPECT_EQ(o->volume_percent, 70);
  // An entry can be given by number or by name, and the case of the letters does not matter, as
  // Scene and MORPH show.
  for (const auto& [name, entry] : std::vector<std::pair<std::string, int>>{
           {"1", 1}, {"opening", 1}, {"Scene", 3}, {"MORPH", 5}, {"7", 7}, {"greetings", 7}})
    EXPECT_EQ(Parse({"--start-entry", name}, error)->start_entry, entry) << name;
  o = Parse({"--video-size", "320x200", "--video-quality", "small"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->video_width, 320);
  EXPECT_EQ(o->video_height, 200);
  EXPECT_EQ(o->video_quality, vk::VideoQuality::kSmall);
  EXPECT_EQ(Parse({"--video-size=960x720"}, error)->video_height, 720);
}

TEST(Options, WordsThatAreNotOptionsSayWhat) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // A module can come from a bare word or from --module, and the two together are refused just as
  // two bare words are. An empty value, as in --scale=, is an error and does not fall back to the
  // default.
  for (const Case& c : {
           Case{{"--bogus"}, "unknown option '--bogus'"},
           Case{{"a.mod", "b.mod"}, "'b.mod' is one too many"},
           Case{{"a.mod", "--module", "b.mod"}, "two modules"},
           Case{{"--start-entry", "tunnel"}, "1 to 7, or opening, swirl"},
           Case{{"--video-size", "640x480"}, "--video-size"},
           Case{{"--video-quality", "ultra"}, "--video-quality"},
           Case{{"--scale="}, "--scale"},
       }) {
    std::string error;
    EXPECT_FALSE(Parse(c.args, error)) << c.args[0];
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Every option the parser knows is in --help and in the manual page.
TEST(Options, HelpAndManualListEveryOption) {
  const std::string manual = vk_test::ReadAll(std::string(VK_SOURCE_DIR) + "/dist/vornalisk.6");
  // Stops at once if the page has no text; otherwise every option would be reported as not in the
  // manual.
  ASSERT_FALSE(manual.empty());
  const std::string usage = vk::kUsage;
  // The names come from the parser itself, so an option added there fails this test until the help
  // and the manual mention it.
  for (const std::string& name : vk::OptionNames()) {
    EXPECT_NE(usage.find(name), std::string::npos) << name << " is not in --help";
    std::string escaped;  // the manual writes a hyphen as \-
    // Turns --start-time into \-\-start\-time, the form to search for in the page's source.
    for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(manual.find(escaped), std::string::npos) << name << " is not in the manual";
  }
}

// The show's time as --start-time takes it, and what it refuses.
TEST(Options, StartTimeTakesSecondsOrMinutesAndSeconds) {
  // Times are wanted in nanoseconds: 1:05 is 60 + 5 seconds, or 65'000'000'000. After a colon the
  // seconds must stay below 60, both sides of it need digits, and signs and exponents are refused.
  const struct {
    const char* text;
    vk::Nanos want;  // -1: refused
  } cases[] = {
      {"0", 0},
      {"42", 42'000'000'000},
      {"12.5", 12'500'000'000},
      {"1:05", 65'000'000'000},
      {"0:59.9", 59'900'000'000},
      {"1:60", -1},
      {"", -1},
      {":5", -1},
      {"1:", -1},
      {"-3", -1},
      {"1e3", -1},
      {"abc", -1},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto o = vk::ParseOptions({"--start-time", c.text}, error);
    if (c.want < 0) {
      EXPECT_FALSE(o) << c.text;
      EXPECT_NE(error.find("--start-time"), std::string::npos) << error;
    } else {
      ASSERT_TRUE(o) << c.text << ": " << error;
      EXPECT_EQ(o->start_time, c.want) << c.text;
    }
  }
  std::string error;
  // The pair is refused, although each value has a form that is accepted on its own.
  EXPECT_FALSE(vk::ParseOptions({"--start-time", "3", "--start-entry", "2"}, error));
}

// The card sits where the dialogue's one digit can put it: 210h to 290h.
TEST(Options, GusPortsAreThoseTheDialogueOffers) {
  std::string error;
  for (const char* port : {"210", "220", "0x240", "290"})
    EXPECT_TRUE(Parse({"--gus-port", port}, error)) << port << ": " << error;
  // Two optionals are stacked here: the outer one says whether parsing succeeded, the inner one
  // whether a port was given. The digits are hexadecimal with or without 0x.
  EXPECT_EQ(*Parse({"--gus-port", "0x240"}, error)->gus_port, 0x240);
  // "none" parses well but leaves the inner optional empty.
  EXPECT_FALSE(Parse({"--gus-port", "none"}, error)->gus_port);
  // 200 and 2a0 lie one step outside the range on either side; 225 lies within it but is not a
  // multiple of 10h.
  for (const char* port : {"999", "200", "2a0", "225", "300", "0", "ffff"}) {
    EXPECT_FALSE(Parse({"--gus-port", port}, error)) << port;
    EXPECT_NE(error.find("210 to 290"), std::string::npos) << error;
  }
}

// An option that does nothing in the mode chosen is named, in one line.
TEST(Options, IdleOptionsAreNamedInOneWarning) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // empty: nothing to say
  };
  // Options idle for the same reason share one clause with "do", different reasons are joined by a
  // semicolon, and options that have an effect, such as --wav with --headless, are not named.
  for (const Case& c : {
           Case{{"--frames-4x3"}, "warning: --frames-4x3 does nothing without --frames"},
           Case{{"--frames", "d", "--frames-4x3"}, ""},
           Case{{"--headless", "--scale", "2", "--fullscreen", "--wav", "a.wav"},
                "warning: --scale, --fullscreen do nothing with --headless"},
           Case{{"--list-parts", "--video", "x.mp4"},
                "warning: --video does nothing with --list-parts (it writes no files)"},
           Case{{"--video-size", "320x200", "--headless", "--wav", "a.wav", "--volume", "50"},
                "warning: --video-size does nothing without --video; --volume does nothing "
                "with --headless"},
           Case{{"--replay", "show"}, "warning: --replay does nothing without a module"},
           Case{{"--video-size", "320x200"}, ""},  // F9's recordings in the window
           Case{{"--list-parts", "--start-entry", "3"},
                "warning: --start-entry does nothing with --list-parts (it measures all)"},
           Case{{"--headless", "--quiet"},
                "warning: --quiet does nothing without a headless render"},
           Case{{"--headless", "--quiet", "--video", "x.webm"}, ""},
           Case{{"--scale", "2", "--volume", "50"}, ""},
       }) {
    std::string error;
    const auto o = Parse(c.args, error);
    // An idle option must not make parsing fail; the warning is worked out afterwards from the
    // parsed options and is empty when there is nothing to say.
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(vk::IdleOptionsWarning(*o), c.says) << c.args[0];
  }
}

}  // namespace
