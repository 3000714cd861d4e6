// The carried song: the committed files are what the tools make from the
// committed source, and its patterns keep the rules the show relies on. (Its
// figures, as the program's loader finds them, are in loaded_song_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/modpack/module_packer.h"
#include "tools/song/song_source.h"

namespace show {
extern const uint8_t ModuleData[];
extern const uint32_t kModuleDataSize;
}  // namespace show

namespace {

std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(std::string(VK_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The layout of the packed 8-channel module: its order list, and its
// patterns from offset 1084, as many as the highest order entry names.
constexpr size_t kOrderList = 952;
constexpr size_t kPatterns = 1084;
constexpr size_t kPatternBytes = 64 * 8 * 4;
size_t PatternsEnd(const std::vector<uint8_t>& m) {
  const uint8_t highest = *std::max_element(m.begin() + kOrderList, m.begin() + kOrderList + 128);
  return kPatterns + (highest + 1u) * kPatternBytes;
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
                         show::ModuleData + show::kModuleDataSize) &&
              show::kModuleDataSize == b.packed.packed.size())
      << "the program does not carry data/ModuleData.bin";
}

// The search beats the nearest code on every sample the nearest code does not
// already step exactly (the noises made in the decoder's own steps).
TEST(CarriedSong, SearchedCodingBeatsNearestCodeOnEverySample) {
  ASSERT_FALSE(Tools().packed.samples.empty());
  for (const modpack::PackedSample& s : Tools().packed.samples) {
    if (std::isinf(s.nearest_snr_db))
      EXPECT_TRUE(std::isinf(s.snr_db)) << "sample " << s.number;
    else
      EXPECT_GT(s.snr_db, s.nearest_snr_db) << "sample " << s.number;
  }
}

// Every sample the song carries is centred on zero (a mean within half a
// step of the 8-bit range) and survives the 4-bit deltas: its packing error
// at least 20 dB below its signal.
TEST(CarriedSong, EverySampleIsCentredAndPacksAtTwentyDecibels) {
  const Built& b = Tools();
  modpack::ModuleLayout layout;
  std::string error;
  ASSERT_TRUE(modpack::ReadLayout(b.module, layout, error)) << error;
  std::vector<size_t> body_at(32, 0);
  for (size_t i = 0, at = layout.bodies_offset; i < layout.samples.size(); ++i) {
    body_at[i + 1] = at;
    at += size_t(layout.samples[i].words) * 2;
  }
  ASSERT_FALSE(b.packed.samples.empty());
  for (const modpack::PackedSample& s : b.packed.samples) {
    double sum = 0;
    for (size_t k = 0; k < s.bytes; ++k) sum += int8_t(b.module[body_at[size_t(s.number)] + k]);
    EXPECT_LT(std::abs(sum / double(s.bytes)), 0.5) << "sample " << s.number;
    EXPECT_GE(s.snr_db, 20.0) << "sample " << s.number;
  }
}

// Speed 3 on the first row of the patterns at order positions 0 and 2 to 5.
TEST(CarriedSong, OpeningPatternsSetSpeedThreeOnTheirFirstRow) {
  const std::vector<uint8_t> m = ReadFile("ModuleData.bin");
  ASSERT_GT(m.size(), kPatterns);
  for (int pos : {0, 2, 3, 4, 5}) {
    const size_t row0 = kPatterns + size_t(m[kOrderList + pos]) * kPatternBytes;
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
  ASSERT_GT(m.size(), kPatterns);
  const size_t end = PatternsEnd(m);
  ASSERT_LE(end, m.size());
  int commands = 0;
  for (size_t cell = kPatterns; cell < end; cell += 4)
    if ((m[cell + 2] & 15) == 0xF) {
      ++commands;
      EXPECT_EQ(m[cell + 3], 3) << "pattern " << (cell - kPatterns) / kPatternBytes << " row "
                                << (cell - kPatterns) % kPatternBytes / 32 << " channel "
                                << (cell - kPatterns) % 32 / 4;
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
