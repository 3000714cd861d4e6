// The settings file: read under the command line, refused line by line,
// written back keeping what the person wrote.
#include "frontend/cli/config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_files.h"

namespace {

namespace fs = std::filesystem;

// A settings folder of the test's own, as XDG_CONFIG_HOME, holding `text`.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) /
            ("vk_config_" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "vornalisk");
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  void Write(const std::string& text) { std::ofstream(path()) << text; }
  std::string path() const { return (root_ / "vornalisk/vornalisk.conf").string(); }
  fs::path root_;
};

TEST_F(Settings, TheFileIsWhereTheDesktopKeepsSettings) {
  EXPECT_EQ(vk::ConfigPath(), path());
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);  // as the base directory rules say
  setenv("HOME", root_.c_str(), 1);
  EXPECT_EQ(vk::ConfigPath(), (root_ / ".config/vornalisk/vornalisk.conf").string());
}

TEST_F(Settings, ReadBeforeTheCommandLineWhichWins) {
  Write("# mine\n\nvolume = 80\n  type=y  \nfullscreen = yes\nscale = 2\naspect = square\n");
  std::string error;
  auto o = vk::ParseCommandLine({}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->volume_percent, 80);
  EXPECT_EQ(o->type_keys, "y");
  EXPECT_TRUE(o->fullscreen);
  EXPECT_EQ(o->scale, 2);
  EXPECT_EQ(o->aspect, vk::Aspect::kSquare);
  EXPECT_EQ(o->config_path, path());
  o = vk::ParseCommandLine({"--volume", "50", "--fullscreen=no", "--type=n"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->volume_percent, 50);
  EXPECT_FALSE(o->fullscreen);
  EXPECT_EQ(o->type_keys, "n");
  EXPECT_EQ(o->scale, 2);  // what the command line leaves alone stays as the file has it
  // Only the command line's own options are warned about.
  EXPECT_EQ(o->given, (std::vector<std::string>{"--type", "--fullscreen", "--volume"}));
}

TEST_F(Settings, NoConfigNeitherReadsNorKeepsThePath) {
  Write("volume = 80\nnonsense\n");
  std::string error;
  const auto o = vk::ParseCommandLine({"--no-config"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->volume_percent, 100);
  EXPECT_TRUE(o->config_path.empty());
  // Nor does a bad file stand between the person and --help.
  EXPECT_TRUE(vk::ParseCommandLine({"--help"}, error));
  // Without a file there is nothing to read, and no error.
  fs::remove(path());
  ASSERT_TRUE(vk::ParseCommandLine({}, error)) << error;
}

TEST_F(Settings, ABadLineIsOneLineNamingTheFileAndTheLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  for (const Case& c : {
           Case{"# fine\nvolume = 300\n", ":2: volume: '300' is not a percentage"},
           Case{"trace = t.tsv\n", ":1: 'trace' is for the command line only"},
           Case{"volume = 80\nloudness = 3\n", ":2: 'loudness' is not a setting"},
           Case{"= 5\n", ":1: a setting needs a name"},
           Case{"fullscreen = maybe\n", ":1: "},
           Case{"gus-port = 999\n", ":1: gus-port: '999' is not a port the dialogue offers"},
       }) {
    Write(c.text);
    std::string error;
    EXPECT_FALSE(vk::ParseCommandLine({"--scale", "2"}, error)) << c.text;
    EXPECT_EQ(error.rfind(path() + c.says, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST_F(Settings, WrittenBackKeepingTheRestOfTheFile) {
  Write("# my settings\ntype = y\nvolume = 80\n\nscale=2\n");
  std::string error;
  ASSERT_TRUE(vk::WriteConfig(path(), {{"volume", "60"}, {"fullscreen", "yes"}}, error)) << error;
  EXPECT_EQ(vk_test::ReadAll(path()),
            "# my settings\ntype = y\nvolume = 60\n\nscale=2\nfullscreen = yes\n");
  // Nothing else is left in the folder (the new file took the old one's place).
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "vornalisk"), fs::directory_iterator()),
            1);
  const auto o = vk::ParseCommandLine({}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->volume_percent, 60);
  EXPECT_TRUE(o->fullscreen);
  // A first writing makes the folder and the file.
  fs::remove_all(root_ / "vornalisk");
  ASSERT_TRUE(vk::WriteConfig(path(), {{"volume", "90"}}, error)) << error;
  EXPECT_EQ(vk_test::ReadAll(path()), "volume = 90\n");
}

// Every setting the file takes is an option, and --help and the manual name it
// among the settings.
TEST(SettingsFile, EverySettingIsAnOptionAndListed) {
  const std::string usage = vk::kUsage;
  const std::string holds = usage.substr(usage.find("It holds:"));
  const std::string manual = vk_test::ReadAll(std::string(VK_SOURCE_DIR) + "/dist/vornalisk.6");
  const std::string listed = manual.substr(manual.find("The file may hold"));
  const std::vector<std::string> options = vk::OptionNames();
  for (const std::string& name : vk::SettingNames()) {
    EXPECT_NE(std::find(options.begin(), options.end(), "--" + name), options.end()) << name;
    EXPECT_TRUE(holds.find(" " + name + ",") != std::string::npos ||
                holds.find(" " + name + ".") != std::string::npos)
        << name << " is not in --help";
    std::string escaped;  // the manual writes a hyphen as \-
    for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(listed.find("\\fB" + escaped + "\\fR"), std::string::npos)
        << name << " is not in the manual";
  }
}

}  // namespace
