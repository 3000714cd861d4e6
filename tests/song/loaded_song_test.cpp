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

// The carried song's figures: the show's own, as its description gives them.
// They do not change with the song; a new arrangement or new sounds keep
// every one of them. (The lengths of the samples other than 1 and 15 are the
// song's choice; only their sum is fixed, by the card memory and the
// module's length.)
struct DescribedSample {
  int number;            // 1..31
  uint32_t length;       // bytes
  uint32_t loop_start;   // bytes
  uint32_t loop_length;  // bytes; 2 is no loop
};
constexpr uint32_t kModuleBytes = 75922;  // where the packed bodies end
constexpr int kChannels = 8;              // tag "8CHN"
constexpr int kSongLength = 25;
constexpr int kRestart = 127;  // 120 or more: the song restarts at entry 0
// clang-format off
constexpr int kOrder[kSongLength] = {1, 2, 0, 4, 3, 3, 6, 6, 9, 10, 7, 7, 7, 7, 5, 5,
                                     11, 11, 11, 11, 12, 12, 13, 14, 15};
// clang-format on
constexpr uint32_t kBodiesOffset = 33852;  // 1084 + 16 patterns of 2048 bytes
constexpr uint32_t kCardBytes = 84151;     // the 11 loaded samples, each with its repeated byte
constexpr int kLoaded[] = {1, 3, 4, 5, 6, 8, 11, 15, 22, 23, 24};
constexpr DescribedSample kSample1 = {1, 25702, 0, 2};  // at card address 0
constexpr uint32_t kSample3Address = 25703;             // after sample 1 and its repeated byte
constexpr DescribedSample kSample15 = {15, 5738, 1736, 4002};  // the only loop, to the sample's end

class CarriedSongLoad : public music_test::MusicTest {
 protected:
  void LoadCarried(bool mute) {
    LoadBytes(std::vector<uint8_t>(ModuleData, ModuleData + kModuleDataSize), mute);
  }
};

TEST_F(CarriedSongLoad, TheHeaderHasTheDescribedFigures) {
  LoadCarried(/*mute=*/true);  // the loader stops at the sample bodies
  EXPECT_EQ(kModuleDataSize, kModuleBytes);
  EXPECT_EQ(replay.ChannelCount, kChannels);
  EXPECT_EQ(replay.SongLength, kSongLength);
  EXPECT_EQ(replay.RestartPos, kRestart);
  EXPECT_EQ(std::vector<int>(replay.OrderList, replay.OrderList + replay.SongLength),
            std::vector<int>(std::begin(kOrder), std::end(kOrder)));
  for (int i = kSongLength; i < 128; ++i) EXPECT_EQ(replay.OrderList[i], 0) << "order entry " << i;
  EXPECT_EQ(replay.PackedOffset, kBodiesOffset);
}

TEST_F(CarriedSongLoad, TheCardHoldsTheDescribedSamples) {
  LoadCarried(/*mute=*/false);
  EXPECT_EQ(replay.DramAddress, kCardBytes);
  std::vector<int> loaded;
  for (int i = 0; i < kMaxSamples; ++i)
    if (replay.SampleLength[i] != 0) loaded.push_back(i + 1);
  EXPECT_EQ(loaded, std::vector<int>(std::begin(kLoaded), std::end(kLoaded)));
  EXPECT_EQ(replay.SampleStart[0], 0u);
  EXPECT_EQ(replay.SampleStart[2], kSample3Address);
  for (const DescribedSample& want : {kSample1, kSample15}) {
    const int i = want.number - 1;
    EXPECT_EQ(replay.SampleLength[i], want.length) << "sample " << want.number;
    EXPECT_EQ(replay.SampleLoopStart[i], want.loop_start) << "sample " << want.number;
    EXPECT_EQ(replay.SampleLoopLength[i], want.loop_length) << "sample " << want.number;
  }
  for (int n : loaded) {
    if (n != kSample15.number) {
      EXPECT_EQ(replay.SampleLoopLength[n - 1], 2u) << "sample " << n << " loops";
    }
  }
}

TEST_F(CarriedSongLoad, WithSoundTheCardHoldsWhatThePackerPredicted) {
  LoadCarried(/*mute=*/false);
  // The packed bodies end exactly at the module's end.
  EXPECT_EQ(replay.PackedOffset, kModuleDataSize);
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
  EXPECT_EQ(replay.SongLength, kSongLength);
  EXPECT_EQ(replay.PackedOffset, kBodiesOffset);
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
