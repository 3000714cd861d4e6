// The ProTracker commands the show's replay ignores: heard under ProTracker
// rules (a user's module), ignored under the show's own.
#include "music/protracker.h"

#include <gtest/gtest.h>

#include "music/amiga.h"
#include "music/effects.h"
#include "music/periods.h"
#include "music/voices.h"
#include "music_fixture.h"

namespace music_test {
namespace {

using namespace show;

struct Tick {
  uint16_t row;  // PlayingRow
  uint16_t frequency, volume, heard;
};

class ProTracker : public MusicTest {
 protected:
  // Channel 0 plays `rows` of pattern 0 (sample 1: 2000 words, volume 32),
  // channel 1 `channel1`; what each module tick leaves, both voice stages run.
  std::vector<Tick> Run(uint8_t rules, const std::vector<Cell>& rows, int ticks,
                        const std::vector<Cell>& channel1 = {}) {
    ModuleBuilder b;
    b.AddSample(2000, 32);
    for (size_t r = 0; r < rows.size(); ++r) b.At(0, static_cast<int>(r), 0) = rows[r];
    for (size_t r = 0; r < channel1.size(); ++r) b.At(0, static_cast<int>(r), 1) = channel1[r];
    replay.ReplayRules = rules;
    Load(b);
    card_.accesses.clear();
    std::vector<Tick> out;
    for (int i = 0; i < ticks; ++i) {
      ModuleTick();
      const ChannelState& ch = replay.Channels[0];
      out.push_back({replay.PlayingRow, ch.Frequency, ch.Volume, HeardVolume(ch)});
      DeclickVoices();
      UpdateVoices();
    }
    return out;
  }
  std::vector<uint16_t> RowsRead(const std::vector<Tick>& t) const {
    std::vector<uint16_t> rows;
    for (size_t i = 0; i < t.size(); i += replay.Speed) rows.push_back(t[i].row);
    return rows;
  }
  static uint16_t F(uint16_t period) { return gus.FrequencyTable[period]; }  // the show's
  static uint16_t A(uint16_t period) { return AmigaFrequency(period); }      // ProTracker's
};

TEST_F(ProTracker, PatternDelayHoldsTheRowAndItsSlidesGoOn) {
  const std::vector<Cell> rows = {{1, 428, 0xE, 0xE2}, {1, 404, 0, 0}};
  const std::vector<Cell> slide = {{1, 428, 0xA, 0x10}};
  const auto pt = Run(kRulesProTracker, rows, 24, slide);
  EXPECT_EQ(RowsRead(pt), (std::vector<uint16_t>{0, 0, 0, 1}));  // three times six ticks
  EXPECT_EQ(pt[17].frequency, A(428));
  EXPECT_EQ(pt[18].frequency, A(404));
  EXPECT_EQ(replay.Channels[1].Volume, 32 + 17);  // every tick of the held row but its first
  const auto show = Run(kRulesShow, rows, 12, slide);
  EXPECT_EQ(RowsRead(show), (std::vector<uint16_t>{0, 1}));
}

TEST_F(ProTracker, PatternLoopPlaysItsRowsAgain) {
  const auto pt = Run(kRulesProTracker, {{0, 0, 0xE, 0x60}, {0, 0, 0xE, 0x62}}, 6 * 8);
  EXPECT_EQ(RowsRead(pt), (std::vector<uint16_t>{0, 1, 0, 1, 0, 1, 2, 3}));
  const auto show = Run(kRulesShow, {{0, 0, 0xE, 0x60}, {0, 0, 0xE, 0x62}}, 6 * 4);
  EXPECT_EQ(RowsRead(show), (std::vector<uint16_t>{0, 1, 2, 3}));
}

TEST_F(ProTracker, TremoloMovesTheHeardVolumeNotTheChannels) {
  const auto t = Run(kRulesProTracker, {{1, 428, 0x7, 0x44}}, 3);
  EXPECT_EQ(t[1].heard, 32);  // phase 0: no change, then the phase moves on
  EXPECT_EQ(t[2].heard, 32 + ((98 * 4) >> 6));
  EXPECT_EQ(t[2].volume, 32);
  // What the card was given last for voice 0 is the heard volume.
  const std::vector<uint16_t> ends = card_.Writes(kRegRampEnd, 0);
  ASSERT_FALSE(ends.empty());
  EXPECT_EQ(ends.back(), kAmigaVolumeTable[32 + 6]);
  const auto show = Run(kRulesShow, {{1, 428, 0x7, 0x44}}, 3);
  EXPECT_EQ(show[2].heard, 32);
}

TEST_F(ProTracker, WavesGlissandoAndFinetune) {
  // E42: a square vibrato, the full depth at once, down in pitch first.
  auto t = Run(kRulesProTracker, {{0, 0, 0xE, 0x42}, {1, 428, 0x4, 0x18}}, 8);
  EXPECT_EQ(t[7].frequency, A(428 + ((255 * 8) >> 7)));
  t = Run(kRulesShow, {{0, 0, 0xE, 0x42}, {1, 428, 0x4, 0x18}}, 8);
  EXPECT_EQ(t[7].frequency, F(428 - ((VibratoTable[1] * 8) >> 7)));
  // E31: the portamento from 428 toward 360 sounds in semitones.
  t = Run(kRulesProTracker, {{1, 428, 0xE, 0x31}, {0, 360, 0x3, 0x08}}, 9);
  EXPECT_EQ(t[7].frequency, A(404));  // period 420: the semitone at or above it
  t = Run(kRulesShow, {{1, 428, 0xE, 0x31}, {0, 360, 0x3, 0x08}}, 9);
  EXPECT_EQ(t[7].frequency, F(420));
  // E51 with a note: the note is read at finetune 1.
  t = Run(kRulesProTracker, {{1, 428, 0xE, 0x51}}, 1);
  EXPECT_EQ(t[0].frequency, A(PeriodTable[1][12]));
  t = Run(kRulesShow, {{1, 428, 0xE, 0x51}}, 1);
  EXPECT_EQ(t[0].frequency, F(428));
}

// What ProTracker does where the show's own rules differ, each against the
// show's for the same rows (channel 0, sample 1 at volume 32, speed 6).
TEST_F(ProTracker, WhereTheShowsRulesDifferProTrackersArePlayed) {
  // C40: 64 is kept as 64, so a slide down ends where ProTracker's does.
  auto t = Run(kRulesProTracker, {{1, 428, 0xC, 0x40}, {0, 0, 0xA, 0x01}}, 12);
  EXPECT_EQ(t[0].volume, 64);
  EXPECT_EQ(t[11].volume, 64 - 5);
  t = Run(kRulesShow, {{1, 428, 0xC, 0x40}, {0, 0, 0xA, 0x01}}, 12);
  EXPECT_EQ(t[11].volume, 63 - 5);
  // EB4 under EE2: the fine slide again on each repeat of the row.
  t = Run(kRulesProTracker, {{1, 428, 0, 0}, {0, 0, 0xE, 0xB4}}, 6 * 4,
          {{0, 0, 0, 0}, {0, 0, 0xE, 0xE2}});
  EXPECT_EQ(t[6 * 4 - 1].volume, 32 - 3 * 4);
  // After an arpeggio, a row without a note plays the channel's period on its row tick.
  t = Run(kRulesProTracker, {{1, 428, 0x0, 0x37}, {0, 0, 0, 0}}, 7);
  EXPECT_EQ(t[5].frequency, A(PeriodTable[0][12 + 7]));  // tick 5: the third step
  EXPECT_EQ(t[6].frequency, A(428));
  t = Run(kRulesShow, {{1, 428, 0x0, 0x37}, {0, 0, 0, 0}}, 7);
  EXPECT_EQ(t[6].frequency, F(PeriodTable[0][12 + 7]));  // the show keeps the last tick's
  // After a vibrato, C20 keeps the last tick's pitch on its row tick and
  // plays the period on its next.
  t = Run(kRulesProTracker, {{1, 428, 0x4, 0x68}, {0, 0, 0xC, 0x20}}, 8);
  EXPECT_NE(t[6].frequency, A(428));
  EXPECT_EQ(t[6].frequency, t[5].frequency);
  EXPECT_EQ(t[7].frequency, A(428));
  // EC2 silences the note on tick 2; the show stops its voice where it stands.
  t = Run(kRulesProTracker, {{1, 428, 0xE, 0xC2}}, 3);
  EXPECT_EQ(t[2].volume, 0);
  EXPECT_EQ(t[2].frequency, A(428));
  t = Run(kRulesShow, {{1, 428, 0xE, 0xC2}}, 3);
  EXPECT_EQ(t[2].volume, 32);
  EXPECT_EQ(t[2].frequency, 0);
  // E93 on a row without a note restarts the sound on its row tick as well.
  Run(kRulesProTracker, {{1, 428, 0, 0}, {0, 0, 0xE, 0x93}}, 7);
  const size_t retrigger_writes = card_.Writes(kRegVoiceControl, 0).size();
  Run(kRulesShow, {{1, 428, 0, 0}, {0, 0, 0xE, 0x93}}, 7);
  EXPECT_GT(retrigger_writes, card_.Writes(kRegVoiceControl, 0).size());
  // ED2 on a row without a note starts nothing; the show restarts the last note.
  Run(kRulesProTracker, {{1, 428, 0, 0}, {0, 0, 0xE, 0xD2}}, 9);
  const size_t pt_writes = card_.Writes(kRegVoiceControl, 0).size();
  Run(kRulesShow, {{1, 428, 0, 0}, {0, 0, 0xE, 0xD2}}, 9);
  EXPECT_GT(card_.Writes(kRegVoiceControl, 0).size(), pt_writes);
  // Portamento up stops at 113 whatever the finetune (the show: at its row's end, 108 for +7).
  t = Run(kRulesProTracker, {{1, 428, 0xE, 0x57}, {0, 0, 0x1, 0xFF}}, 12);
  EXPECT_EQ(replay.Channels[0].Period, 113);
}

// 9xx under ProTracker rules: a row without a note leaves the sound where it
// plays (the show's rule moves it), and 900 on a later note takes the
// channel's last offset. Where voice 0 is started or moved, row by row.
TEST_F(ProTracker, SampleOffsetActsOnTheRowsNoteWithTheLastOffset) {
  const std::vector<Cell> rows = {{1, 428, 0, 0}, {0, 0, 0x9, 0x04}, {0, 428, 0x9, 0x00}};
  struct Case {
    uint8_t rules;
    std::vector<uint32_t> positions;
  };
  for (const Case& c : {Case{kRulesProTracker, {0, 4 * 256}}, Case{kRulesShow, {0, 4 * 256, 0}}}) {
    Run(c.rules, rows, 6 * 3);
    std::vector<uint32_t> expected;
    for (uint32_t p : c.positions) expected.push_back(AddressHigh(p));
    const std::vector<uint16_t> writes = card_.Writes(kRegPositionHigh, 0);
    EXPECT_EQ(std::vector<uint32_t>(writes.begin(), writes.end()), expected)
        << (c.rules == kRulesShow ? "show" : "ProTracker");
  }
}

// 9xx past the block the note plays: ProTracker plays the sample's loop (a
// word from its start, then the loop), or nothing when it has none; a loop
// from the first byte lets the offset reach the sample's whole length. The
// show's rules keep the offset a byte short of the voice's end.
TEST_F(ProTracker, AnOffsetPastTheFirstBlockPlaysTheLoop) {
  struct Case {
    uint8_t rules;
    uint16_t loop_start, loop_words;  // words, of a plain 3000-byte sample
    uint8_t offset;
    uint32_t start;  // where voice 0 starts, from the sample's first byte
  };
  for (const Case& c : {
           Case{kRulesProTracker, 500, 500, 0x07, 0x700},  // inside the loop's block
           Case{kRulesProTracker, 500, 500, 0x08, 1000},   // past its end: the loop
           Case{kRulesShow, 500, 500, 0x08, 1999},
           Case{kRulesProTracker, 0, 1, 0x20, 2999},    // no loop: the end, silent
           Case{kRulesProTracker, 0, 50, 0x0B, 0xB00},  // loop from 0: the whole sample
           Case{kRulesProTracker, 0, 50, 0x0C, 3000},   // past it: the loop's copy
       }) {
    ModuleBuilder b;
    b.AddSample(1500, 40).packed.assign(3000, 0x10);
    b.samples.back().loop_start = c.loop_start;
    b.samples.back().loop_length = c.loop_words;
    b.At(0, 0, 0) = {1, 428, 0x9, c.offset};
    replay.ReplayRules = c.rules;
    replay.ModuleSamples = kSamplesPlain;
    Load(b);
    ModuleTick();
    DeclickVoices();
    UpdateVoices();
    EXPECT_EQ(card_.LastWrite(kRegPositionHigh, 0), AddressHigh(c.start)) << int{c.offset};
    EXPECT_EQ(card_.LastWrite(kRegPositionLow, 0), AddressLow(c.start)) << int{c.offset};
  }
}

// F00 under ProTracker rules: the row that holds it plays its row tick, then
// the song stops: no row is read after it and the voice falls silent, while
// the module ticks go on. The show's rules ignore it.
TEST_F(ProTracker, SpeedZeroStopsTheSong) {
  const std::vector<Cell> rows = {{1, 428, 0, 0}, {0, 0, 0xF, 0x00}, {1, 404, 0, 0}};
  auto t = Run(kRulesProTracker, rows, 6 * 3);
  EXPECT_EQ(RowsRead(t), (std::vector<uint16_t>{0, 1, 1}));
  EXPECT_EQ(t[6].heard, 32);
  EXPECT_EQ(t[7].heard, 0);
  EXPECT_EQ(t[17].frequency, A(428));  // row 2's note never comes
  EXPECT_EQ(card_.LastWrite(kRegVolume, 0), kAmigaVolumeTable[0]);
  t = Run(kRulesShow, rows, 6 * 3);
  EXPECT_EQ(RowsRead(t), (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_EQ(t[17].heard, 32);
}

// A sample number without a note after a sample played once: the new
// sample's loop is taken up only when the old sample has ended, and a new
// sample without a loop leaves the voice silent there.
TEST_F(ProTracker, ANewSampleWaitsForTheOldOneToEnd) {
  for (bool loops : {true, false}) {
    ModuleBuilder b;
    b.AddSample(2000, 32);
    b.AddSample(100, 48).loop_length = loops ? 100 : 1;
    b.At(0, 0, 0) = {1, 428, 0, 0};
    b.At(0, 1, 0) = {2, 0, 0, 0};
    replay.ReplayRules = kRulesProTracker;
    Load(b);
    const uint32_t second = replay.SampleStart[1];
    card_.position = 1000;  // inside sample 1
    for (int i = 0; i < 7; ++i) {
      ModuleTick();
      DeclickVoices();
      UpdateVoices();
    }
    EXPECT_EQ(replay.Channels[0].Volume, 48);  // at once
    card_.accesses.clear();
    SwapSamples();
    EXPECT_TRUE(card_.Writes(kRegPositionHigh, 0).empty());
    card_.position = 4000;  // sample 1's end, where the voice holds
    SwapSamples();
    if (loops) {
      EXPECT_EQ(card_.LastWrite(kRegPositionHigh, 0), AddressHigh(second));
      EXPECT_EQ(card_.LastWrite(kRegEndHigh, 0), AddressHigh(second + 200));
      EXPECT_EQ(card_.LastWrite(kRegVoiceControl, 0), kVoiceLoop);
    } else {
      EXPECT_TRUE(card_.Writes(kRegPositionHigh, 0).empty());
      EXPECT_EQ(card_.LastWrite(kRegVoiceControl, 0), kVoiceStop);
    }
    card_.accesses.clear();
    SwapSamples();  // taken up once
    EXPECT_TRUE(card_.Writes(kRegVoiceControl, 0).empty());
  }
  // Sample 1 of 200 bytes looping its first 100, laid whole with the loop's
  // copy after it (200..299): its first block ends where the voice enters
  // the copy, and the new sample's loop goes on as far past its start.
  ModuleBuilder b;
  for (int s = 0; s < 2; ++s) {
    b.AddSample(100, 40).packed.assign(200, 0x10);
    b.samples.back().loop_length = s == 0 ? 50 : 100;
  }
  b.At(0, 0, 0) = {1, 428, 0, 0};
  b.At(0, 1, 0) = {2, 0, 0, 0};
  replay.ReplayRules = kRulesProTracker;
  replay.ModuleSamples = kSamplesPlain;
  Load(b);
  ASSERT_EQ(replay.SampleLoopStart[0], 200u);
  card_.position = 150;
  for (int i = 0; i < 7; ++i) {
    ModuleTick();
    DeclickVoices();
    UpdateVoices();
  }
  card_.accesses.clear();
  card_.position = 190;
  SwapSamples();
  EXPECT_TRUE(card_.Writes(kRegPositionHigh, 0).empty());
  card_.position = 210;
  SwapSamples();
  const uint32_t moved = replay.SampleStart[1] + 10;
  EXPECT_EQ(card_.LastWrite(kRegPositionHigh, 0), AddressHigh(moved));
  EXPECT_EQ(card_.LastWrite(kRegPositionLow, 0), AddressLow(moved));
}

// The Amiga's sides, at the stereo asked for: left, right, right, left, and
// again for channels 4 to 7; the show's pans under its own rules.
TEST_F(ProTracker, TheChannelsAreOnTheAmigasSides) {
  struct Case {
    uint8_t rules;
    int channels;
    uint8_t percent;
    std::vector<uint16_t> pans;
  };
  for (const Case& c :
       {Case{kRulesProTracker, 4, 100, {0, 15, 15, 0}},
        Case{kRulesProTracker, 8, 100, {0, 15, 15, 0, 0, 15, 15, 0}},
        Case{kRulesProTracker, 6, 0, {7, 7, 7, 7, 7, 7}},
        Case{kRulesProTracker, 4, 50, {2, 13, 13, 2}}, Case{kRulesShow, 4, 100, {6, 9, 9, 6}},
        Case{kRulesShow, 8, 0, {6, 6, 9, 9, 9, 9, 6, 6}}}) {
    ModuleBuilder b;
    b.tag = c.channels == 4 ? "M.K." : c.channels == 6 ? "6CHN" : "8CHN";
    b.channels = c.channels;
    replay.ReplayRules = c.rules;
    replay.StereoPercent = c.percent;
    Load(b);
    std::vector<uint16_t> pans;
    for (int k = 0; k < c.channels; ++k) pans.push_back(card_.Writes(kRegPan, k).at(0));
    EXPECT_EQ(pans, c.pans) << c.channels << " channels at " << int{c.percent} << " %";
  }
}

TEST_F(ProTracker, PanningCommandsMoveTheVoice) {
  for (uint8_t rules : {kRulesProTracker, kRulesShow}) {
    Run(rules, {{1, 428, 0x8, 0xC0}, {0, 0, 0xE, 0x83}}, 7);
    const std::vector<uint16_t> pans = card_.Writes(kRegPan, 0);
    if (rules == kRulesProTracker) {
      EXPECT_EQ(pans, (std::vector<uint16_t>{12, 3}));
    } else {
      EXPECT_TRUE(pans.empty());  // the show sets pans once, at load
    }
  }
}

}  // namespace
}  // namespace music_test
