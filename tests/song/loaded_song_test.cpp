// The carried song as the program's loader reads it, with sound and mute.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "music/replay.h"
#include "tests/music/music_fixture.h"
#include "tools/modpack/module_packer.h"

namespace {

using namespace show;

// What the program's loader finds in a song: its header and order list, and
// where each sample it loads lands on the card.
struct SongFigures {
  struct Sample {
    int number;            // 1..31
    uint32_t address;      // on the card
    uint32_t length;       // bytes
    uint32_t loop_start;   // bytes
    uint32_t loop_length;  // bytes
    bool operator==(const Sample&) const = default;
  };
  uint32_t module_bytes;  // the packed module
  int channels;
  int song_length;
  int restart;
  std::vector<int> order;       // the first song_length entries
  uint32_t bodies_offset;       // where the packed sample bodies begin
  uint32_t card_bytes;          // card memory the samples take
  std::vector<Sample> samples;  // the loaded ones, by number
  bool operator==(const SongFigures&) const = default;
};

// The figures of the carried song: the one place they are written down. When
// the song changes on purpose, the failing test prints its new figures in
// this form, ready to paste here.
// clang-format off
const SongFigures kCarriedSong = {
    .module_bytes = 94410,
    .channels = 8,
    .song_length = 25,
    .restart = 127,
    .order = {1, 2, 0, 4, 3, 3, 6, 6, 9, 10, 7, 16, 17, 18, 5, 5, 11, 19, 20, 21, 12, 12, 13, 14, 15},
    .bodies_offset = 46140,
    .card_bytes = 96551,
    .samples =
        {
            // number, card address, length, loop start, loop length
            {1, 0, 25702, 11600, 14102},
            {3, 25703, 4400, 0, 2},
            {4, 30104, 11400, 0, 2},
            {5, 41505, 1800, 0, 2},
            {6, 43306, 5000, 0, 2},
            {8, 48307, 10000, 0, 2},
            {11, 58308, 6000, 0, 2},
            {15, 64309, 5738, 1736, 4002},
            {22, 70048, 16000, 0, 2},
            {23, 86049, 5500, 0, 2},
            {24, 91550, 5000, 0, 2},
        },
};
// clang-format on

std::string AsSource(const SongFigures& f) {
  std::ostringstream out;
  out << "const SongFigures kCarriedSong = {\n"
      << "    .module_bytes = " << f.module_bytes << ",\n"
      << "    .channels = " << f.channels << ",\n"
      << "    .song_length = " << f.song_length << ",\n"
      << "    .restart = " << f.restart << ",\n"
      << "    .order = {";
  for (size_t i = 0; i < f.order.size(); ++i) out << (i ? ", " : "") << f.order[i];
  out << "},\n"
      << "    .bodies_offset = " << f.bodies_offset << ",\n"
      << "    .card_bytes = " << f.card_bytes << ",\n"
      << "    .samples =\n"
      << "        {\n"
      << "            // number, card address, length, loop start, loop length\n";
  for (const SongFigures::Sample& s : f.samples)
    out << "            {" << s.number << ", " << s.address << ", " << s.length << ", "
        << s.loop_start << ", " << s.loop_length << "},\n";
  out << "        },\n};\n";
  return out.str();
}

class CarriedSongLoad : public music_test::MusicTest {
 protected:
  void LoadCarried(bool mute) {
    LoadBytes(std::vector<uint8_t>(ModuleData, ModuleData + ModuleDataSize), mute);
  }
  // The header's figures from a mute load (the loader stops at the sample
  // bodies), then the samples' from a load with sound.
  SongFigures FindFigures() {
    SongFigures f{};
    LoadCarried(/*mute=*/true);
    f.module_bytes = ModuleDataSize;
    f.channels = replay.ChannelCount;
    f.song_length = replay.SongLength;
    f.restart = replay.RestartPos;
    f.order.assign(replay.OrderList, replay.OrderList + replay.SongLength);
    f.bodies_offset = replay.PackedOffset;
    LoadCarried(/*mute=*/false);
    f.card_bytes = replay.DramAddress;
    for (int i = 0; i < kMaxSamples; ++i)
      if (replay.SampleLength[i] != 0)
        f.samples.push_back({i + 1, replay.SampleStart[i], uint32_t{replay.SampleLength[i]},
                             uint32_t{replay.SampleLoopStart[i]},
                             uint32_t{replay.SampleLoopLength[i]}});
    return f;
  }
};

TEST_F(CarriedSongLoad, TheLoaderFindsTheSongsFigures) {
  const SongFigures found = FindFigures();
  EXPECT_TRUE(found == kCarriedSong) << "the carried song's figures are now:\n" << AsSource(found);
}

TEST_F(CarriedSongLoad, WithSoundTheCardHoldsWhatThePackerPredicted) {
  LoadCarried(/*mute=*/false);
  // The packed bodies end exactly at the module's end.
  EXPECT_EQ(replay.PackedOffset, ModuleDataSize);
  EXPECT_EQ(card_.dram.size(), replay.DramAddress);

  // Every byte the loader wrote is the one the packer's search predicted,
  // and each sample's last byte is repeated once.
  std::string error;
  std::vector<uint8_t> mod;
  {
    std::ifstream in(std::string(VK_SOURCE_DIR) + "/data/song.mod", std::ios::binary);
    mod.assign(std::istreambuf_iterator<char>(in), {});
  }
  modpack::PackResult packed;
  ASSERT_TRUE(modpack::PackModule(mod, packed, error)) << error;
  for (const modpack::PackedSample& s : packed.samples) {
    const uint32_t at = replay.SampleStart[s.number - 1];
    for (size_t k = 0; k <= s.bytes; ++k) {
      const int8_t want = s.predicted[k < s.bytes ? k : s.bytes - 1];
      ASSERT_EQ(int8_t(card_.dram.at(uint32_t(at + k))), want)
          << "sample " << s.number << " byte " << k;
    }
  }
}

TEST_F(CarriedSongLoad, MuteReadsTheSongButLeavesTheCardAndTheSampleTablesEmpty) {
  LoadCarried(/*mute=*/true);
  EXPECT_TRUE(card_.dram.empty());
  EXPECT_EQ(replay.SongLength, kCarriedSong.song_length);
  EXPECT_EQ(replay.PackedOffset, kCarriedSong.bodies_offset);
  for (int i = 0; i < kMaxSamples; ++i) {
    EXPECT_EQ(replay.SampleLength[i], 0);
    EXPECT_EQ(replay.SampleStart[i], 0u);
  }
}

}  // namespace

namespace {

// The program's replay over the carried song, mute: where the song stands
// when the rows reach each part's end, and how long each part lasts.
TEST_F(CarriedSongLoad, TheReplayReachesEachPartEndAtASectionChange) {
  LoadCarried(/*mute=*/true);
  const struct {
    int end;         // cumulative rows at the part's end
    int order_pos;   // the next order entry then
    int row;         // the next row to read (64: the pattern is over)
    double seconds;  // the part's length at 50 module ticks a second
  } parts[] = {
      {124, 2, 60, 7.44},   {188, 3, 60, 3.84},   {256, 4, 64, 4.08},    {376, 6, 64, 7.20},
      {632, 10, 64, 15.36}, {824, 14, 64, 11.52}, {1080, 24, 64, 15.36},
  };
  int ticks = 0, part_start = 0, rows = 0;
  for (const auto& p : parts) {
    while (rows < p.end) {
      const uint16_t before = clocks.PartClock;
      ModuleTick();
      ++ticks;
      rows += clocks.PartClock - before;
      ASSERT_EQ(replay.Speed, 3) << "row " << rows;  // from the first row on
    }
    EXPECT_EQ(replay.OrderPos, p.order_pos) << "rows " << p.end;
    EXPECT_EQ(replay.Row, p.row) << "rows " << p.end;
    EXPECT_NEAR((ticks - part_start) / 50.0, p.seconds, 0.07) << "rows " << p.end;
    part_start = ticks;
  }
  // The ending holds under the closing fade: the last row jumps back to row
  // 24 of the last pattern, not to the song's first order entry.
  while (rows == 1080) {
    const uint16_t before = clocks.PartClock;
    ModuleTick();
    rows += clocks.PartClock - before;
  }
  EXPECT_EQ(replay.OrderPos, 25);
  EXPECT_EQ(replay.Row, 25);
  EXPECT_EQ(replay.Speed, 3);
}

}  // namespace
