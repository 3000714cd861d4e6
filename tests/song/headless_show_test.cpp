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
  // Speed 3 throughout, at the default 50.008 module ticks a second: a part
  // of R rows lasts R * 3 / 50.008 s, and the whole show about 64.8 s.
  const int rows[7] = {124, 64, 68, 120, 256, 192, 256};
  for (int k = 0; k < 7; ++k)
    EXPECT_NEAR(starts[k + 1] - starts[k], rows[k] * 3 / 50.008, 0.1) << "entry " << k + 1;
  EXPECT_NEAR(starts[7] - starts[0], 1080 * 3 / 50.008, 0.2);
}

}  // namespace
