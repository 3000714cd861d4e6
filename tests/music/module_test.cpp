// The packed module: decoding, the per-sample tables, tags and the mute start.
#include <gtest/gtest.h>

#include "music/delta.h"
#include "music_fixture.h"

namespace music_test {
namespace {

using namespace show;

TEST(Delta, ExamplesAndClamping) {
  struct Case {
    int from;
    uint8_t packed;
    uint8_t first, second;
  };
  for (const Case& c : {Case{0, 0x21, 1, 3}, Case{100, 0x77, 127, 127}, Case{0, 0x88, 3, 6},
                        Case{-100, 0x99, 0x80, 0x80}, Case{5, 0xF0, 5, 4}}) {
    // The running value is passed on from one call to the next, and the low four bits are decoded
    // before the high four: 0xF0 from 5 adds 0, giving 5, then takes off 1, giving 4.
    int v = c.from;
    EXPECT_EQ(DecodeDelta(v, c.packed & 15u), c.first) << int{c.packed};
    EXPECT_EQ(DecodeDelta(v, c.packed >> 4), c.second) << int{c.packed};
  }
  // Three packed bytes make six output bytes. The steps are +1, +2, +64, +64, -1, -1, and the
  // fourth stops at 127 instead of reaching 131, so the fifth counts down from 127.
  const uint8_t packed[] = {0x21, 0x77, 0xFF};
  uint8_t out[6];
  DecodePackedBytes(packed, 3, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 3, 67, 127, 126, 125}));
}

class Loader : public MusicTest {};

TEST_F(Loader, UnpacksEachSampleIntoCardMemoryWithItsLastByteRepeated) {
  ModuleBuilder b;
  b.AddSample(4, 40).packed = {0x21, 0x11, 0x11, 0xFF};  // 1 3 4 5 6 7 6 5
  b.AddSample(2, 50, 0x77);                              // too short: not loaded, no bytes
  b.AddSample(3, 64, 0x11).loop_length = 1;              // 1 2 3 4 5 6
  b.samples.back().finetune = 15;
  b.AddSample(8, 30).loop_start = 2;
  b.samples.back().loop_length = 3;
  // The loop would end at word 10 of an 8-word sample, so its length is cut to 2 words, 4 bytes in
  // the table below.
  b.AddSample(8, 30).loop_start = 6;  // runs past the end: clipped
  b.samples.back().loop_length = 4;
  b.AddSample(8, 30).loop_start = 9;  // starts past the end: no loop
  b.samples.back().loop_length = 4;
  Load(b);
  const std::vector<uint8_t> first = {1, 3, 4, 5, 6, 7, 6, 5, 5};
  for (uint32_t i = 0; i < first.size(); ++i) EXPECT_EQ(card_.dram.at(i), first[i]) << i;
  EXPECT_EQ(replay.SampleStart[0], 0u);
  // A sample that is not loaded gets start 0, not the address the upload has reached.
  EXPECT_EQ(replay.SampleStart[1], 0u);
  EXPECT_EQ(replay.SampleStart[2], 9u);
  EXPECT_EQ(card_.dram.at(9), 1);
  EXPECT_EQ(card_.dram.at(14), 6);
  EXPECT_EQ(card_.dram.at(15), 6);
  // The third sample fills 9 to 14 and its repeated byte 15. Three samples of 16 + 1 bytes follow,
  // so the upload ends at 67.
  EXPECT_EQ(replay.SampleStart[3], 16u);
  EXPECT_EQ(replay.DramAddress, 16u + 3 * 17);
  // As many bytes were written as the address advanced, so the upload leaves no gaps.
  EXPECT_EQ(card_.dram.size(), replay.DramAddress);

  const uint16_t lengths[] = {8, 0, 6, 16, 16, 16};
  // Lengths and loops are held in bytes, twice the words in the header. A loop start past the end
  // is kept, 18 for word 9, and the loop length of 0 marks it as unused.
  const uint16_t loop_starts[] = {0, 0, 0, 4, 12, 18};
  const uint16_t loop_lengths[] = {2, 0, 2, 6, 4, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(replay.SampleLength[i], lengths[i]) << i;
    EXPECT_EQ(replay.SampleLoopStart[i], loop_starts[i]) << i;
    EXPECT_EQ(replay.SampleLoopLength[i], loop_lengths[i]) << i;
  }
  EXPECT_EQ(replay.SampleVolume[1], 50);
  EXPECT_EQ(replay.SampleFinetune[2], 15);
  EXPECT_EQ(replay.SampleLength[6], 0);
  EXPECT_EQ(clocks.MasterVolume, 64);
}

TEST_F(Loader, TagsGiveTheChannelCountAndTheLayout) {
  struct Case {
    const char* tag;
    uint16_t channels;
    uint16_t patterns_at;
  };
  // The untagged header has 15 sample entries of 30 bytes and no tag: 20 + 450 + 2 + 128 = 600.
  // With 31 entries and the 4-byte tag it is 1084.
  for (const Case& c : {Case{"M.K.", 4, 1084}, Case{"FLT4", 4, 1084}, Case{"6CHN", 6, 1084},
                        Case{"8CHN", 8, 1084}, Case{"OCTA", 8, 1084}, Case{"", 4, 600}}) {
    ModuleBuilder b;
    b.tag = c.tag;
    b.channels = c.channels;
    b.song_length = 3;
    b.restart = 1;
    b.order = {2, 0, 1, 0, 5};  // entries past the song length count for the pattern count
    b.AddSample(4, 20);
    Load(b);
    EXPECT_EQ(replay.ChannelCount, c.channels) << c.tag;
    EXPECT_EQ(replay.PatternDataOffset, c.patterns_at) << c.tag;
    EXPECT_EQ(replay.Has31Samples, c.tag[0] != 0) << c.tag;
    EXPECT_EQ(replay.SongLength, 3);
    EXPECT_EQ(replay.RestartPos, 1);
    EXPECT_EQ(replay.OrderList[4], 5);
    // The highest order entry is 5, so there are 6 patterns of 256 bytes per channel. The last 4
    // are the sample's packed bytes, which the loader has already passed.
    EXPECT_EQ(replay.PackedOffset, c.patterns_at + 6u * 256 * c.channels + 4) << c.tag;
    EXPECT_EQ(replay.SampleLength[0], 8);
    // Pans: 6 9 9 6 / 6 6 9 9 9 6 / 6 6 9 9 9 9 6 6.
    const std::vector<uint16_t> pans = card_.Writes(kRegPan);
    ASSERT_EQ(pans.size(), c.channels);
    for (int k = 0; k < c.channels; ++k) EXPECT_EQ(pans[k], PanTable[c.channels / 2 - 2][k]);
    // Without this the next tag's pan writes would be counted together with these.
    card_.accesses.clear();
  }
}

TEST_F(Loader, FifteenSampleLoopsAreTakenAsStored) {
  ModuleBuilder b;
  b.tag = "";
  b.channels = 4;
  // In a tagged module these numbers would be doubled from words to bytes; here 4 and 10 must come
  // through unchanged.
  b.AddSample(20, 20).loop_start = 4;
  b.samples.back().loop_length = 10;
  Load(b);
  EXPECT_EQ(replay.SampleLoopStart[0], 4);
  EXPECT_EQ(replay.SampleLoopLength[0], 10);
}

TEST_F(Loader, MuteReadsTheHeaderAndTouchesNoPort) {
  ModuleBuilder b;
  b.order = {0, 3};
  b.song_length = 2;
  b.AddSample(100, 64);
  int port_accesses = 0;
  // The observer is attached before loading so that it also sees accesses made while the player
  // starts up.
  machine_->ObservePorts(0, 0xFFFF,
                         [&](vk::Nanos, uint16_t, bool, int, uint16_t) { ++port_accesses; });
  Load(b, /*mute=*/true);
  EXPECT_EQ(port_accesses, 0);
  EXPECT_TRUE(card_.dram.empty());
  EXPECT_EQ(clocks.MasterVolume, 64);
  EXPECT_EQ(replay.ChannelCount, 8);
  EXPECT_EQ(replay.OrderList[1], 3);
  // The highest pattern is 3, so 4 patterns of 2048 bytes are skipped. No sample is unpacked, and
  // the offset stays where the packed data begins.
  EXPECT_EQ(replay.PackedOffset, 1084u + 4 * 2048);
  for (int i = 0; i < kMaxSamples; ++i) {
    EXPECT_EQ(replay.SampleLength[i], 0);
    EXPECT_EQ(replay.SampleVolume[i], 0);
    EXPECT_EQ(replay.SampleStart[i], 0u);
  }
  // GusInit would leave non-zero entries from period 108 on.
  for (uint16_t f : gus.FrequencyTable) EXPECT_EQ(f, 0);
  // Rows run from 0 to 63, so 64 stands just past the end of a pattern.
  EXPECT_EQ(replay.Row, 64);
  EXPECT_EQ(replay.Speed, 6);
  EXPECT_EQ(replay.TickCountdown, 1);
  EXPECT_EQ(replay.OrderPos, 0);
}

TEST_F(Loader, ATruncatedModuleReadsZerosPastItsEnd) {
  ModuleBuilder b;
  b.AddSample(4, 20).packed = {0x21, 0x21, 0x21, 0x21};
  std::vector<uint8_t> bytes = b.Build();
  // Missing bytes read as 0, which decodes to two steps of 0, so the value 6 is held instead of
  // dropping to silence.
  bytes.resize(bytes.size() - 2);  // the last two packed bytes are missing
  LoadBytes(bytes);
  // 1 3 4 6 then the value holds: 6 6 6 6, and the repeated last byte.
  for (uint32_t i = 4; i < 9; ++i) EXPECT_EQ(card_.dram.at(i), 6) << i;
}

// Whatever song is carried loads as a tagged 8-channel module (its figures
// are pinned in tests/song/loaded_song_test.cpp).
TEST_F(Loader, TheCarriedSongLoads) {
  GusInit();
  ResetReplay();
  LoadModule(CarriedModule());
  EXPECT_EQ(replay.Has31Samples, 1);
  EXPECT_EQ(replay.ChannelCount, 8);
  // After loading, the offset stands past the last packed byte, so this shows that the samples end
  // within the carried data.
  EXPECT_LE(replay.PackedOffset, kModuleDataSize);
  EXPECT_GT(replay.SongLength, 0);
}

}  // namespace
}  // namespace music_test
