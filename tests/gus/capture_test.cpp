// The card's output and trace as the headless program writes them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/cli/options.h"
#include "frontend/hosts/session.h"
#include "tests/gus/card_fixture.h"
#include "tests/support/run_files.h"

namespace {

using vk_test::Le32;
constexpr auto ReadFile = vk_test::ReadAll;

// A trace line: seconds with nine decimals, then the access, the port and the
// value (hexadecimal, ending in h).
bool IsTraceLine(const std::string& line, const std::string& access) {
  const size_t dot = line.find('.'), tab = line.find('\t');
  if (dot == std::string::npos || tab != dot + 10 || dot == 0) return false;
  for (size_t i = 0; i < tab; ++i)
    if (i != dot && !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  return line.substr(tab) == "\t" + access;
}

int RunHeadless(const std::string& args) {
  const std::string command = std::string(VK_BINARY) + " --headless " + args + " >/dev/null";
  return std::system(command.c_str());
}

TEST(Capture, TheWavHoldsExactlyWhatTheCardRendered) {
  const std::string dir = ::testing::TempDir() + "/vk_gus_capture";
  ASSERT_EQ(RunHeadless("--type y --wav " + dir + ".wav"), 0);
  const std::string wav = ReadFile(dir + ".wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav.compare(8, 8, "WAVEfmt "), 0);
  EXPECT_EQ(Le32(wav, 20) & 0xFFFF, 1u);  // PCM
  EXPECT_EQ(Le32(wav, 20) >> 16, 2u);     // stereo
  EXPECT_EQ(Le32(wav, 24), 44100u);       // rate
  EXPECT_EQ(Le32(wav, 32) >> 16, 16u);    // bits
  EXPECT_EQ(Le32(wav, 40), wav.size() - 44);

  // The same run in this process, its card's blocks kept as they come.
  vk::Options options;
  options.type_keys = "y";
  gus_test::CaptureHost host;
  {
    vk::Session session(options);
    EXPECT_EQ(session.Run(host), 0);
  }
  ASSERT_EQ(host.pcm.size() * 2, wav.size() - 44);
  EXPECT_EQ(std::memcmp(wav.data() + 44, host.pcm.data(), wav.size() - 44), 0);
}

TEST(Capture, TheTraceListsEveryCardAccessAndNoneWhenMute) {
  const std::string dir = ::testing::TempDir() + "/vk_gus_trace";
  ASSERT_EQ(RunHeadless("--type n --gus-trace " + dir + "_mute.txt"), 0);
  const std::string header = "time_s\taccess\tport\tvalue\n";
  EXPECT_EQ(ReadFile(dir + "_mute.txt"), header);
  ASSERT_EQ(RunHeadless("--type y --gus-port 240 --gus-trace " + dir + ".txt"), 0);
  std::istringstream lines(ReadFile(dir + ".txt"));
  std::string first, line;
  std::getline(lines, line);
  EXPECT_EQ(line + "\n", header);
  std::getline(lines, first);
  // GusInit begins: register select 4Ch, then 0 to the 8-bit data port.
  EXPECT_TRUE(IsTraceLine(first, "out8\t343h\t4Ch")) << first;
  std::getline(lines, line);
  EXPECT_TRUE(IsTraceLine(line, "out8\t345h\t00h")) << line;
  // Until the line output is turned on, GusInit (and the upload) put the
  // floor volume into each of the 14 active voices once.
  // (The upload's DRAM addresses pass through the same data port: only
  // writes to the volume register count.)
  int floor = 0;
  bool output_on = false, volume_selected = false;
  while (!output_on && std::getline(lines, line)) {
    floor += volume_selected && line.find("\tout16\t344h\t4E20h") != std::string::npos;
    if (line.find("\tout8\t343h\t") != std::string::npos)
      volume_selected = line.find("\tout8\t343h\t09h") != std::string::npos;
    output_on = line.find("\tout8\t240h\t01h") != std::string::npos;
  }
  EXPECT_TRUE(output_on);
  EXPECT_EQ(floor, 14);
}

}  // namespace
