// The carried song as the program's loader reads it, with sound and mute.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/replay.h"
#include "tests/music/music_fixture.h"
#include "tools/modpack/module_packer.h"

namespace {

using namespace show;

class CarriedSongLoad : public music_test::MusicTest {
 protected:
  void LoadCarried(bool mute) {
    LoadBytes(std::vector<uint8_t>(ModuleData, ModuleData + ModuleDataSize), mute);
  }
};

TEST_F(CarriedSongLoad, WithSoundTheCardHoldsWhatThePackerPredicted) {
  LoadCarried(/*mute=*/false);
  EXPECT_EQ(ChannelCount, 8);
  EXPECT_EQ(SongLength, 25);
  EXPECT_EQ(RestartPos, 127);
  EXPECT_EQ(PatternDataOffset, 1084);
  EXPECT_EQ(PackedOffset, 75922u);
  EXPECT_EQ(card_.dram.size(), 84151u);
  EXPECT_EQ(SampleStart[2], 25703u);
  EXPECT_EQ(SampleLength[0], 25702);
  for (int i = 0; i < 31; ++i) {
    const bool loops = SampleLoopLength[i] > 2;
    EXPECT_EQ(loops, i == 14) << "sample " << i + 1;
  }
  EXPECT_EQ(SampleLoopStart[14], 1736);
  EXPECT_EQ(SampleLoopLength[14], 4002);
  EXPECT_EQ(SampleLength[14], 5738);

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
    const uint32_t at = SampleStart[s.number - 1];
    for (size_t k = 0; k <= s.bytes; ++k) {
      const int8_t want = s.predicted[k < s.bytes ? k : s.bytes - 1];
      ASSERT_EQ(int8_t(card_.dram.at(uint32_t(at + k))), want)
          << "sample " << s.number << " byte " << k;
    }
  }
}

TEST_F(CarriedSongLoad, MuteSetsTheSongButLeavesTheSampleTablesEmpty) {
  LoadCarried(/*mute=*/true);
  EXPECT_TRUE(card_.dram.empty());
  EXPECT_EQ(ChannelCount, 8);
  EXPECT_EQ(SongLength, 25);
  EXPECT_EQ(OrderList[0], 1);
  EXPECT_EQ(OrderList[24], 15);
  EXPECT_EQ(OrderList[25], 0);
  EXPECT_EQ(PackedOffset, 33852u);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(SampleLength[i], 0);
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
      {124, 2, 60, 7.44},   {188, 3, 60, 3.84},   {256, 4, 64, 4.08},    {376, 6, 64, 7.68},
      {632, 10, 64, 30.72}, {824, 14, 64, 23.04}, {1080, 25, 64, 30.72},
  };
  int ticks = 0, part_start = 0, rows = 0;
  for (const auto& p : parts) {
    while (rows < p.end) {
      const uint16_t before = PartClock;
      ModuleTick();
      ++ticks;
      rows += PartClock - before;
    }
    EXPECT_EQ(OrderPos, p.order_pos) << "rows " << p.end;
    EXPECT_EQ(Row, p.row) << "rows " << p.end;
    EXPECT_NEAR((ticks - part_start) / 50.0, p.seconds, 0.07) << "rows " << p.end;
    part_start = ticks;
  }
  // The next row starts the song again from its first order entry.
  while (rows == 1080) {
    const uint16_t before = PartClock;
    ModuleTick();
    rows += PartClock - before;
  }
  EXPECT_EQ(OrderPos, 1);
  EXPECT_EQ(Speed, 3);
}

}  // namespace
