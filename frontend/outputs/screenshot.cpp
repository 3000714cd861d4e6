/*
 * Chooses the folder a capture goes to and a name not yet taken there. The folder is the first
 * that exists of the environment's, the user's configured one and the current one; ScreenshotBase
 * then builds a path in whichever folder it is given. Nothing is created here, so a name is free
 * only as of the check.
 */
#include "frontend/outputs/screenshot.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frontend/hosts/parts.h"

namespace vk {

namespace {

bool IsFolder(const std::string& path) {
  // With the error code a path that cannot be examined counts as no folder instead of throwing.
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

// XDG_PICTURES_DIR="$HOME/Pictures" in user-dirs.dirs (`variable`), $HOME expanded.
std::string FromUserDirs(const std::string& variable) {
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string file;
  if (config && *config)
    file = std::string(config) + "/user-dirs.dirs";
  else if (home && *home)
    file = std::string(home) + "/.config/user-dirs.dirs";
  else
    return "";
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // The equals sign keeps a longer variable name from matching. The line must begin with the
    // key, and the first that does decides.
    const std::string key = variable + "=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = std::string(home ? home : "") + value.substr(5);
    return value;
  }
  return "";
}

// $VARIABLE, else the user-dirs.dirs line, else the current folder.
std::string UserFolder(const std::string& variable) {
  if (const char* d = std::getenv(variable.c_str()); d && IsFolder(d)) return d;
  if (const std::string d = FromUserDirs(variable); IsFolder(d)) return d;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? "." : here.string();
}

}  // namespace

std::string PicturesFolder() {
  return UserFolder("XDG_PICTURES_DIR");
}

std::string VideosFolder() {
  return UserFolder("XDG_VIDEOS_DIR");
}

std::string ScreenshotBase(const std::string& folder, int entry, Nanos time,
                           const std::string& extension) {
  char name[96];
  // A time of 83,456 ms gives "83.456s"; 7 ms past a second is padded to ".007", and what is below
  // a millisecond is cut off.
  std::snprintf(name, sizeof name, "/vornalisk-%d-%s-%" PRId64 ".%03" PRId64 "s", entry,
                NameOfEntry(entry), time / kNanosPerSecond, time % kNanosPerSecond / 1'000'000);
  const std::string base = folder + name;
  std::error_code ec;
  std::string path = base;
  // Tries the base, then base-2, base-3 and so on. The extension counts in the test but is left
  // off the result, for the caller to add.
  for (int n = 2; std::filesystem::exists(path + extension, ec); ++n)
    path = base + "-" + std::to_string(n);
  return path;
}

}  // namespace vk
