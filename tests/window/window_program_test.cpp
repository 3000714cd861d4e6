// The program without --headless becomes the window program beside it.
// Built only where the window host is (tests/window/), so each test runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::stringstream s;
  s << std::ifstream(path).rdbuf();
  return s.str();
}

// A copy of the program in a folder of its own, with or without a stand-in
// window program that writes down how it was started.
struct Copy {
  fs::path dir;

  explicit Copy(bool with_window) {
    dir = fs::path(::testing::TempDir()) /
          ("vk_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir / "window");
    fs::copy_file(VK_BINARY, dir / "vornalisk");
    if (with_window) {
      const fs::path stand_in = dir / "window" / "vornalisk";
      std::ofstream(stand_in)
          << "#!/bin/sh\n"
             "echo $$ >\"$(dirname \"$0\")/pid\"\n"
             "for a in \"$@\"; do echo \"[$a]\"; done >\"$(dirname \"$0\")/args\"\n"
             "exit 7\n";
      fs::permissions(stand_in, fs::perms::owner_all);
    }
  }

  // Runs the copy from a shell that writes down the pid it started.
  int Run(const std::string& args) const {
    const std::string command = "sh -c '" + (dir / "vornalisk").string() + " " + args +
                                " & echo $! >" + (dir / "started").string() +
                                "; wait $!' </dev/null >/dev/null 2>" + (dir / "err").string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST(WindowProgram, BecomesItInTheSameProcessWithTheSameArguments) {
  const Copy copy(true);
  EXPECT_EQ(copy.Run("--type \"y  n\" --scale=2 -- \" a  b.mod\""), 7) << ReadAll(copy.dir / "err");
  EXPECT_EQ(ReadAll(copy.dir / "window" / "args"),
            "[--type]\n[y  n]\n[--scale=2]\n[--]\n[ a  b.mod]\n");
  EXPECT_EQ(ReadAll(copy.dir / "window" / "pid"), ReadAll(copy.dir / "started"));
}

TEST(WindowProgram, HeadlessRunsAndBadOptionsNeverStartIt) {
  const Copy copy(true);
  EXPECT_EQ(copy.Run("--headless --type n"), 0) << ReadAll(copy.dir / "err");
  EXPECT_EQ(copy.Run("--scale 0"), 2);
  EXPECT_EQ(copy.Run("--version"), 0);
  EXPECT_FALSE(fs::exists(copy.dir / "window" / "args"));
}

TEST(WindowProgram, MissingSaysWhereItLookedInOneLine) {
  const Copy copy(false);
  EXPECT_EQ(copy.Run("--type y"), 2);
  const std::string err = ReadAll(copy.dir / "err");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find((copy.dir / "window" / "vornalisk").string()), std::string::npos) << err;
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
}

// Without a display: one line of the program's own, nothing from the
// libraries behind SDL before it or inside it.
TEST(WindowProgram, WithoutADisplayOneLineOfOurOwn) {
  const fs::path err = fs::path(::testing::TempDir()) / "vk_no_display_err";
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u "
      "SDL_VIDEODRIVER " VK_BINARY " --type y </dev/null >/dev/null 2>" +
      err.string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(ReadAll(err),
            "vornalisk: the window needs a display and none could be opened; use --headless to "
            "run without one\n");
}

}  // namespace
