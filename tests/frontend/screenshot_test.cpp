// Where F12 puts its screenshots, and their names.
#include "frontend/outputs/screenshot.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Works in a home folder of its own, so the answers depend on the folders made here and not on the
// real user's. The folder "missing" is never created, which the last case relies on.
TEST(Screenshot, ThePicturesFolderAsTheDesktopNamesIt) {
  const fs::path root = fs::path(::testing::TempDir()) / "vk_pictures_folder";
  fs::remove_all(root);
  fs::create_directories(root / "home/.config");
  fs::create_directories(root / "home/Bilder");
  fs::create_directories(root / "home/Filme");
  fs::create_directories(root / "mine");
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // looked up. $HOME stands in it literally.
  std::ofstream(root / "home/.config/user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
  setenv("HOME", (root / "home").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  const fs::path here = fs::current_path();
  struct Case {
    const char* variable;  // XDG_PICTURES_DIR, or null for none
    fs::path expected;
  };
  // A variable naming an existing folder wins; unset, or naming a folder that is not there, it
  // gives way to the file's entry.
  for (const Case& c : {Case{"mine", root / "mine"}, Case{nullptr, root / "home/Bilder"},
                        Case{"missing", root / "home/Bilder"}}) {
    if (c.variable)
      setenv("XDG_PICTURES_DIR", (root / c.variable).c_str(), 1);
    else
      unsetenv("XDG_PICTURES_DIR");
    EXPECT_EQ(fs::path(vk::PicturesFolder()), c.expected) << (c.variable ? c.variable : "none");
  }
  // F9's recordings: the videos folder, found the same way.
  unsetenv("XDG_VIDEOS_DIR");
  EXPECT_EQ(fs::path(vk::VideosFolder()), root / "home/Filme");
  // Comes after the VideosFolder check, which needs the file. home/Bilder still exists, yet
  // without the file the working directory is the answer.
  fs::remove(root / "home/.config/user-dirs.dirs");  // no desktop folders at all
  unsetenv("XDG_PICTURES_DIR");
  EXPECT_EQ(fs::path(vk::PicturesFolder()), here);
}

TEST(Screenshot, NamedByPartAndTimeAndNeverOverwritten) {
  const fs::path dir = fs::path(::testing::TempDir()) / "vk_screenshot_names";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const vk::Nanos t = 41'250'400'000;  // 41.2504 s
  const std::string first = vk::ScreenshotBase(dir.string(), 6, t);
  EXPECT_EQ(fs::path(first).filename(), "vornalisk-6-flight-41.250s");
  // The base has no extension; a .png already there under it makes the next call add -2.
  std::ofstream(first + ".png") << "taken";
  EXPECT_EQ(fs::path(vk::ScreenshotBase(dir.string(), 6, t)).filename(),
            "vornalisk-6-flight-41.250s-2");
  EXPECT_EQ(fs::path(vk::ScreenshotBase(dir.string(), 0, 2'000'000)).filename(),
            "vornalisk-0-start-0.002s");
}

}  // namespace
