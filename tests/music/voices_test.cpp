// The two voice stages: what reaches the card, and in which order.
#include "music/voices.h"

#include <gtest/gtest.h>

#include "music_fixture.h"

namespace music_test {
namespace {

using namespace show;

TEST(VoiceVolume, MasterVolumeScalesRoundingHalfUp) {
  struct Case {
    uint16_t volume, master, entry;
  };
  // The entry is volume * master / 64 with halves going up: 63 * 32 / 64 is 31.5 and gives 32, 32
  // * 33 / 64 is 16.5 and gives 17, while 31 / 64 gives 0.
  for (const Case& c : {Case{63, 64, 63}, Case{63, 32, 32}, Case{40, 48, 30}, Case{32, 33, 17},
                        Case{1, 32, 1}, Case{1, 31, 0}, Case{63, 0, 0}, Case{0, 64, 0}}) {
    clocks.MasterVolume = c.master;
    EXPECT_EQ(ScaledVolume(c.volume), c.entry) << c.volume << " at " << c.master;
  }
  EXPECT_EQ(GusVolumeTable[63], 0xDF80);
  EXPECT_EQ(GusVolumeTable[32], 0xD1A0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(GusVolumeTable[i] & 0xF, 0);
  // Strictly rising entries let the sign of a volume change also give the direction of its ramp.
  for (int i = 1; i < 64; ++i) EXPECT_GT(GusVolumeTable[i], GusVolumeTable[i - 1]);
}

TEST(VoiceAddress, TwentyBitAddressesSplitOverTwoRegisters) {
  // The high register takes the address shifted right by 7, the low one the remaining 7 bits
  // shifted left by 9: 0x12345 leaves 0x45, which becomes 0x8A00. The addresses 127 and 128 below
  // sit on either side of that split.
  EXPECT_EQ(AddressHigh(0x12345), 0x0246);
  EXPECT_EQ(AddressLow(0x12345), 0x8A00);
  EXPECT_EQ(AddressHigh(0xFFFFF), 0x1FFF);
  EXPECT_EQ(AddressLow(0xFFFFF), 0xFE00);
  for (uint32_t a : {0u, 1u, 127u, 128u, 25703u, 0xFFFFFu})
    EXPECT_EQ(AddressFrom(AddressHigh(a), AddressLow(a)), a);
}

class Voices : public MusicTest {
 protected:
  void SetUp() override {
    MusicTest::SetUp();
    // Lengths and loops are given in words but card addresses in bytes. Sample 1 takes 2000 bytes
    // and one more follows it, which puts sample 2 at 2001.
    b_.AddSample(1000, 48);                  // sample 1 at 0
    b_.AddSample(500, 20).loop_start = 100;  // sample 2 at 2001, loops 200..300
    b_.samples.back().loop_length = 50;
  }
  // Row tick, then the two stages as the interrupt runs them; returns the
  // card's log of the stages.
  std::vector<CardAccess> Row() {
    ModuleTick();
    card_.accesses.clear();
    DeclickVoices();
    // Log entries below this index come from the declick stage, the rest from the update stage.
    stage1_ = card_.accesses.size();
    UpdateVoices();
    return card_.accesses;
  }
  // Gives the index of the first matching write at or after from, or SIZE_MAX if there is none, so
  // callers check the result before they index the log with it.
  size_t IndexOf(uint8_t voice, uint8_t reg, size_t from = 0) const {
    for (size_t i = from; i < card_.accesses.size(); ++i)
      if (card_.accesses[i].write && card_.accesses[i].voice == voice &&
          card_.accesses[i].reg == reg)
        return i;
    return SIZE_MAX;
  }
  ModuleBuilder b_;
  size_t stage1_ = 0;
};

TEST_F(Voices, NoteStartRampsDownThenSetsUpEveryVoiceBeforeStartingAny) {
  b_.At(0, 0, 0) = {1, 428, 0, 0};
  b_.At(0, 0, 3) = {2, 214, 0, 0};
  Load(b_);
  Row();
  // Stage 1: voices 0 and 3 ramp down to the floor; others untouched.
  std::vector<uint8_t> ramped;
  for (size_t i = 0; i < stage1_; ++i)
    if (card_.accesses[i].reg == kRegRampControl && card_.accesses[i].value == 0x40)
      ramped.push_back(card_.accesses[i].voice);
  EXPECT_EQ(ramped, (std::vector<uint8_t>{0, 3}));
  EXPECT_EQ(card_.FirstWrite(kRegRampStart, 0), GusVolumeTable[0]);
  // Stage 2: addresses of the new samples, then the starts after every frequency write.
  EXPECT_EQ(card_.Writes(kRegPositionHigh, 3), (std::vector<uint16_t>{AddressHigh(2001)}));
  EXPECT_EQ(card_.Writes(kRegPositionLow, 3), (std::vector<uint16_t>{AddressLow(2001)}));
  EXPECT_EQ(card_.Writes(kRegEndHigh, 3), (std::vector<uint16_t>{AddressHigh(2001 + 300)}));
  EXPECT_EQ(card_.Writes(kRegLoopStartLow, 3), (std::vector<uint16_t>{AddressLow(2001 + 200)}));
  // Voice 7 belongs to the last of the eight channels. Searching for the starts from its frequency
  // write onward skips any earlier control writes to voices 0 and 3.
  const size_t last_frequency = IndexOf(7, kRegFrequency);
  ASSERT_NE(last_frequency, SIZE_MAX);
  const size_t start0 = IndexOf(0, kRegVoiceControl, last_frequency);
  const size_t start3 = IndexOf(3, kRegVoiceControl, last_frequency);
  ASSERT_NE(start0, SIZE_MAX);
  ASSERT_NE(start3, SIZE_MAX);
  EXPECT_EQ(card_.accesses[start0].value, kLoopModeOnce);
  // Sample 2 has a loop and sample 1 has none, hence the two different modes.
  EXPECT_EQ(card_.accesses[start3].value, kLoopModeLoop);
  EXPECT_EQ(card_.LastWrite(kRegFrequency, 3), gus.FrequencyTable[214]);
  // The volume rises from the floor as a ramp.
  EXPECT_EQ(card_.LastWrite(kRegRampEnd, 3), GusVolumeTable[20]);
  EXPECT_EQ(card_.LastWrite(kRegRampControl, 3), 0x00);
  // The action is used up by the update stage, so the next one does not start the note again.
  EXPECT_EQ(replay.Channels[0].Action, ActionNone);
}

TEST_F(Voices, VolumeJumpsWhenTheHighBytesMatchAndRampsOtherwise) {
  struct Case {
    uint16_t from, to;
    bool direct;
  };
  for (const Case& c :
       {Case{48, 49, true}, Case{48, 51, false}, Case{10, 10, true}, Case{63, 0, false}}) {
    Load(b_);
    // Both volumes are planted and the update stage is called without a module tick, which could
    // otherwise replace them from the song's row.
    replay.Channels[0].PrevVolume = c.from;
    replay.Channels[0].Volume = c.to;
    card_.accesses.clear();
    UpdateVoices();
    const std::optional<uint16_t> direct = card_.LastWrite(kRegVolume, 0);
    EXPECT_EQ(direct.has_value(), c.direct) << c.from << " to " << c.to;
    if (c.direct)
      EXPECT_EQ(direct, GusVolumeTable[c.to]);
    else
      EXPECT_EQ(card_.LastWrite(kRegRampControl, 0), c.from > c.to ? 0x40 : 0x00);
  }
}

TEST_F(Voices, MasterVolumeReachesTheCard) {
  struct Case {
    uint16_t master, value;
  };
  for (const Case& c : {Case{64, 0xDF80}, Case{32, 0xD1A0}, Case{0, 0x4E20}}) {
    Load(b_);
    clocks.MasterVolume = c.master;
    // Equal old and new volumes take the direct path, so the scaled value shows up in the volume
    // register. At master 32, 63 scales to 32, whose entry is 0xD1A0.
    replay.Channels[0].PrevVolume = replay.Channels[0].Volume = 63;
    UpdateVoices();
    EXPECT_EQ(card_.LastWrite(kRegVolume, 0), c.value) << c.master;
  }
}

TEST_F(Voices, SampleNumberAloneNamingTheSameSampleOnlyMovesTheVolume) {
  b_.At(0, 0, 0) = {1, 428, 0, 0};
  b_.At(0, 1, 0) = {1, 0, 0, 0};
  Load(b_);
  Row();
  // The row tick was the first of six at the default speed; five more bring the replay to the edge
  // of the next row.
  for (int t = 0; t < 5; ++t) ModuleTick();
  replay.Channels[0].Volume = 10;  // as if a slide had lowered it
  Row();
  EXPECT_EQ(stage1_, 0u);  // no declick
  EXPECT_TRUE(card_.Writes(kRegPositionHigh, 0).empty());
  EXPECT_TRUE(card_.Writes(kRegVoiceControl, 0).empty());
  // The sample number brings back the sample's own volume, 48, in place of the planted 10.
  EXPECT_EQ(card_.LastWrite(kRegRampEnd, 0), GusVolumeTable[48]);
}

TEST_F(Voices, SampleNumberAloneNamingAnotherSampleContinuesAtTheSamePosition) {
  struct Case {
    uint32_t playing_at;  // card position read back
    uint16_t continues_at;
  };
  // Sample 2 ends (by its loop) at 300 bytes.
  for (const Case& c : {Case{0 + 120, 120}, Case{0 + 299, 299}, Case{0 + 900, 299}}) {
    b_.patterns.clear();
    b_.At(0, 0, 0) = {1, 428, 0, 0};
    b_.At(0, 1, 0) = {2, 0, 0, 0};
    Load(b_);
    Row();
    for (int t = 0; t < 5; ++t) ModuleTick();
    // The position is set just before the row that changes the sample, as that row's stages read
    // it back from the card.
    card_.position = c.playing_at;
    Row();
    EXPECT_GT(stage1_, 0u);  // faded down
    EXPECT_EQ(card_.Writes(kRegPositionHigh, 0),
              (std::vector<uint16_t>{AddressHigh(2001 + c.continues_at)}));
    EXPECT_EQ(card_.Writes(kRegPositionLow, 0),
              (std::vector<uint16_t>{AddressLow(2001 + c.continues_at)}));
    EXPECT_EQ(card_.Writes(kRegEndLow, 0), (std::vector<uint16_t>{AddressLow(2001 + 300)}));
    EXPECT_EQ(card_.Writes(kRegVoiceControl, 0), (std::vector<uint16_t>{kLoopModeLoop}));
  }
}

TEST_F(Voices, SampleOffsetPlacesTheVoice) {
  struct Case {
    Cell cell;
    uint32_t position;
    bool restarted;
  };
  // The parameter counts 256-byte steps, so 0x03 means byte 0x300. In the third case the offset is
  // taken from the start of the new sample, giving 2001 + 256.
  for (const Case& c : {Case{{0, 0, 0x9, 0x03}, 0x300, false},   // jump in the running voice
                        Case{{0, 428, 0x9, 0x02}, 0x200, true},  // a note from the offset
                        Case{{2, 0, 0x9, 0x01}, 2001 + 0x100, false}}) {
    b_.patterns.clear();
    b_.At(0, 0, 0) = {1, 428, 0, 0};
    b_.At(0, 1, 0) = c.cell;
    Load(b_);
    Row();
    for (int t = 0; t < 5; ++t) ModuleTick();
    Row();
    EXPECT_GT(stage1_, 0u) << int{c.cell.param};  // faded down
    const std::vector<uint16_t> low = card_.Writes(kRegPositionLow, 0);
    const std::vector<uint16_t> high = card_.Writes(kRegPositionHigh, 0);
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(AddressFrom(high[0], low[0]), c.position) << int{c.cell.param};
    // The control register is written when a note restarts the voice or a new sample brings its
    // own loop mode; a bare offset only moves the position.
    EXPECT_EQ(!card_.Writes(kRegVoiceControl, 0).empty(), c.restarted || c.cell.sample != 0);
    // The offset must not linger, or a later note without the command would start from it.
    EXPECT_EQ(replay.Channels[0].StartOffset, 0);
  }
}

}  // namespace
}  // namespace music_test
