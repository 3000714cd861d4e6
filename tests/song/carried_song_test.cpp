// The carried song: the committed files are what the tools make from the
// committed source, and the packed module has the layout the show relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/modpack/module_file.h"
#include "tools/modpack/module_packer.h"
#include "tools/song/song_source.h"

namespace show {
extern const uint8_t ModuleData[];
extern const uint32_t ModuleDataSize;
}  // namespace show

namespace {

std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(std::string(VK_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The tools run once for all the tests of this file.
struct Built {
  std::vector<uint8_t> module;
  modpack::PackResult packed;
  std::string error;
  Built() {
    const std::vector<uint8_t> text = ReadFile("song.txt");
    song::SongSource source;
    if (song::ParseSong(std::string(text.begin(), text.end()), source, error) &&
        song::BuildModule(source, module, error))
      modpack::PackModule(module, packed, error);
  }
};
const Built& Tools() {
  static const Built built;
  return built;
}

TEST(CarriedSong, CommittedFilesAreWhatTheToolsMakeFromTheSource) {
  const Built& b = Tools();
  ASSERT_EQ(b.error, "");
  EXPECT_TRUE(b.module == ReadFile("song.mod")) << "data/song.mod is out of date";
  EXPECT_TRUE(b.packed.packed == ReadFile("ModuleData.bin"))
      << "data/ModuleData.bin is out of date";
  EXPECT_TRUE(std::equal(b.packed.packed.begin(), b.packed.packed.end(), show::ModuleData,
                         show::ModuleData + show::ModuleDataSize) &&
              show::ModuleDataSize == b.packed.packed.size())
      << "the program does not carry data/ModuleData.bin";
}

TEST(CarriedSong, SearchedCodingBeatsNearestCodeOnEverySample) {
  ASSERT_EQ(Tools().packed.samples.size(), 11u);
  for (const modpack::PackedSample& s : Tools().packed.samples)
    EXPECT_GT(s.snr_db, s.nearest_snr_db) << "sample " << s.number;
}

TEST(CarriedSong, HeaderOrderListAndPatternLayout) {
  const std::vector<uint8_t> m = ReadFile("ModuleData.bin");
  ASSERT_EQ(m.size(), 75922u);
  EXPECT_EQ(std::string(m.begin() + 1080, m.begin() + 1084), "8CHN");
  EXPECT_EQ(m[950], 25);
  EXPECT_EQ(m[951], 127);
  const std::vector<uint8_t> order(m.begin() + 952, m.begin() + 1080);
  std::vector<uint8_t> expected = {1, 2, 0, 4,  3,  3,  6,  6,  9,  10, 7,  7, 7,
                                   7, 5, 5, 11, 11, 11, 11, 12, 12, 13, 14, 15};
  expected.resize(128, 0);
  EXPECT_EQ(order, expected);
  modpack::ModuleLayout layout;
  std::string error;
  ASSERT_TRUE(modpack::ReadLayout(m, layout, error)) << error;
  EXPECT_EQ(layout.channel_count, 8);
  EXPECT_EQ(layout.pattern_count, 16);
  EXPECT_EQ(layout.bodies_offset, 33852u);
}

// What the loader makes of the headers: which samples reach the card, where,
// and how long; the packed bodies must end exactly at the module's end.
TEST(CarriedSong, SamplesLoadedTheirCardAddressesAndTheOneLoop) {
  const std::vector<uint8_t> m = ReadFile("ModuleData.bin");
  modpack::ModuleLayout layout;
  std::string error;
  ASSERT_TRUE(modpack::ReadLayout(m, layout, error)) << error;
  std::vector<int> loaded, looping;
  size_t dram = 0, packed = layout.bodies_offset;
  uint32_t start[32] = {};
  for (int i = 0; i < 31; ++i) {
    const modpack::SampleHeader& h = layout.samples[i];
    if (h.words <= 2) continue;
    loaded.push_back(i + 1);
    start[i + 1] = uint32_t(dram);
    dram += 2u * h.words + 1;
    packed += h.words;
    if (h.loop_length_words * 2 > 2) looping.push_back(i + 1);
  }
  EXPECT_EQ(loaded, (std::vector<int>{1, 3, 4, 5, 6, 8, 11, 15, 22, 23, 24}));
  EXPECT_EQ(dram, 84151u);
  EXPECT_EQ(packed, m.size());
  EXPECT_EQ(layout.samples[0].words * 2, 25702);
  EXPECT_EQ(start[3], 25703u);
  EXPECT_EQ(looping, (std::vector<int>{15}));
  const modpack::SampleHeader& s15 = layout.samples[14];
  EXPECT_EQ(s15.loop_start_words * 2, 1736);
  EXPECT_EQ(s15.loop_length_words * 2, 4002);
  EXPECT_EQ(s15.words * 2, 5738);
}

// Speed 3 on the first row of the patterns at order positions 0 and 2 to 5.
TEST(CarriedSong, OpeningPatternsSetSpeedThreeOnTheirFirstRow) {
  const std::vector<uint8_t> m = ReadFile("ModuleData.bin");
  for (int pos : {0, 2, 3, 4, 5}) {
    const size_t row0 = 1084 + size_t(m[952 + pos]) * 8 * 256;
    bool speed3 = false;
    for (int c = 0; c < 8; ++c)
      speed3 |= (m[row0 + 4 * c + 2] & 15) == 0xF && m[row0 + 4 * c + 3] == 3;
    EXPECT_TRUE(speed3) << "order position " << pos;
  }
}

// No cell of any pattern sets another speed or a tempo: the song keeps the
// replay's default rate of 50 ticks a second and 3 ticks a row throughout.
TEST(CarriedSong, EverySetSpeedCommandIsSpeedThree) {
  const std::vector<uint8_t> m = ReadFile("ModuleData.bin");
  int commands = 0;
  for (size_t cell = 1084; cell < 33852; cell += 4)
    if ((m[cell + 2] & 15) == 0xF) {
      ++commands;
      EXPECT_EQ(m[cell + 3], 3) << "pattern " << (cell - 1084) / 2048 << " row "
                                << (cell - 1084) % 2048 / 32 << " channel "
                                << (cell - 1084) % 32 / 4;
    }
  EXPECT_GT(commands, 0);
}

TEST(SongSource, ErrorsNameTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"order 0\npattern 0\n00 C-4 01 ...\n", "line 3: bad cell 'C-4 01 ...'"},
      {"order 1\npattern 0\n", "line 2: order names a missing pattern"},
      {"sample 40 \"x\"\n", "line 1: sample needs a number 1..31"},
      {"order 0\nsample 2 \"x\" words=ten\n", "line 2: bad number for words"},
      {"frobnicate\n", "line 1: unknown line 'frobnicate'"},
  };
  for (const auto& c : cases) {
    song::SongSource s;
    std::string error;
    EXPECT_FALSE(song::ParseSong(c.text, s, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(SongSource, CellsBecomeProTrackerCells) {
  song::SongSource s;
  std::string error;
  ASSERT_TRUE(song::ParseSong("order 0\npattern 0\n05 --- .. ... | C#2 17 E93\n", s, error))
      << error;
  std::vector<uint8_t> m;
  ASSERT_TRUE(song::BuildModule(s, m, error)) << error;
  const uint8_t* cell = &m[1084 + 5 * 32 + 4];  // row 5, channel 1
  EXPECT_EQ(cell[0], 0x11);                     // sample high nibble 1, period 404 = 0x194
  EXPECT_EQ(cell[1], 0x94);
  EXPECT_EQ(cell[2], 0x1E);  // sample low nibble 1, effect E
  EXPECT_EQ(cell[3], 0x93);
}

}  // namespace
