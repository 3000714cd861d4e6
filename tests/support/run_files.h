// Running the program and reading back what it wrote: a command's output,
// whole files, lines, WAV headers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vk_test {

inline std::string ReadAll(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

// The part an output is being made under (DIR/.NAME.part-PID-N, beside its
// name, which it takes when complete), or empty when there is none.
inline std::string PartOf(const std::string& path) {
  const std::filesystem::path p(path);
  std::string prefix(1, '.');  // appended, not prefixed: GCC 12 warns falsely on "." + string
  prefix.append(p.filename().string()).append(".part-");
  std::error_code ec;
  const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : ".";
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path().string();
  return "";
}

// What an output holds so far: its part while the run makes it, the file
// once it has taken its name.
inline std::string ReadGrowing(const std::string& path) {
  const std::string part = PartOf(path);
  return part.empty() ? ReadAll(path) : ReadAll(part);
}

// Runs a shell command and returns its standard output.
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

inline int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

inline uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}

// A WAV whose header covers exactly the whole frames the file holds.
inline void ExpectCompleteWav(const std::string& wav) {
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(Le32(wav, 40), wav.size() - 44);
  EXPECT_EQ((wav.size() - 44) % 4, 0u);
}

}  // namespace vk_test
