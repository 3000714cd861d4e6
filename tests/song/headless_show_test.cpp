// The whole program, headless, with the carried song: each part of the
// running order lasts as long as the song's rows make it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(HeadlessShow, EveryPartLastsWhatTheSongsRowsGiveIt) {
  const std::string trace = ::testing::TempDir() + "/vk_song_parts.tsv";
  const std::string command =
      std::string(VK_BINARY) + " --headless --type y --trace " + trace + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Columns: frame, time, mode, hash, entry, ...; note when the entry changes.
  std::ifstream in(trace);
  std::string line;
  std::getline(in, line);
  std::vector<double> starts;  // time of the first frame of entries 1..7, then of the closing
  int entry = 0;
  while (std::getline(in, line)) {
    std::stringstream s(line);
    std::string frame, time, mode, hash, e;
    std::getline(s, frame, '\t');
    std::getline(s, time, '\t');
    std::getline(s, mode, '\t');
    std::getline(s, hash, '\t');
    std::getline(s, e, '\t');
    const int now = std::stoi(e);
    if (now == entry + 1 || (entry == 7 && now == 0)) {
      starts.push_back(std::stod(time));
      entry = now == 0 ? 8 : now;
    }
  }
  ASSERT_EQ(starts.size(), 8u);
  // Speed 3 at 50 ticks a second to the morph, speed 6 from there.
  const double seconds[7] = {7.44, 3.84, 4.08, 7.68, 30.72, 23.04, 30.72};
  for (int k = 0; k < 7; ++k)
    EXPECT_NEAR(starts[k + 1] - starts[k], seconds[k], 0.1) << "entry " << k + 1;
}

}  // namespace
