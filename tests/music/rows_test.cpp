// The sequencer: rows, order positions and the cell decode.
#include <gtest/gtest.h>

#include <cmath>

#include "music/effects.h"
#include "music/periods.h"
#include "music/voices.h"
#include "music_fixture.h"

namespace music_test {
namespace {

using namespace show;

// Tests call ModuleTick directly with no timer installed, so each one chooses exactly which tick
// it looks at. ModuleTick does not run the voice stages, so a channel's Action can be checked as
// the row left it.
class Rows : public MusicTest {
 protected:
  // Plays whole rows; returns (pattern, row) of each, found from RowOffset,
  // which has moved past the row just played (jumps and breaks leave it alone).
  std::vector<std::pair<int, int>> PlayRows(int rows) {
    std::vector<std::pair<int, int>> played;
    const uint32_t row_bytes = replay.ChannelCount * 4u;
    // The loop ends on the row tick of the last row asked for. That row's effect ticks are still
    // to come, so a test that needs them adds five ModuleTick calls at speed 6.
    while (rows > 0) {
      const uint16_t clock = clocks.PartClock;
      ModuleTick();
      // ModuleTick advances PartClock only when it reads a row, so a change marks a row tick.
      // Testing for inequality also holds when the 16-bit clock wraps.
      if (clocks.PartClock != clock) {
        // With eight channels a row is 32 bytes and a pattern 2048. After pattern 3, row 0,
        // RowOffset is 32 + 3 * 2048 past the pattern data, which gives 6144 here and so (3, 0).
        const uint32_t at = replay.RowOffset - row_bytes - replay.PatternDataOffset;
        played.push_back({static_cast<int>(at / (64 * row_bytes)),
                          static_cast<int>(at % (64 * row_bytes) / row_bytes)});
        --rows;
      }
    }
    return played;
  }
};

TEST(PeriodTables, ValuesOfTheTables) {
  EXPECT_EQ(PeriodTable[0][0], 856);
  EXPECT_EQ(PeriodTable[0][35], 113);
  EXPECT_EQ(PeriodTable[8][0], 907);
  EXPECT_EQ(PeriodTable[8][1], 856);
  EXPECT_EQ(PeriodTable[8][34], 127);
  EXPECT_EQ(PeriodTable[8][35], 120);
  EXPECT_EQ(PeriodTable[7][33], 121);
  EXPECT_EQ(PeriodTable[7][35], 108);
  EXPECT_EQ(PeriodTable[15][0], 862);
  EXPECT_EQ(PeriodTable[15][2], 768);
  // Periods must fall strictly along each finetune row, since a higher note has a shorter period.
  for (const auto& row : PeriodTable)
    for (int n = 1; n < kNotes; ++n) EXPECT_LT(row[n], row[n - 1]);
  struct Case {
    uint16_t period;
    int note;
  };
  // A period between two notes reads as the lower note, the one with the longer period: 809 is
  // still note 0 (856), and 808 is note 1. Values outside the table clamp to its ends, so 4095
  // gives 0 and 0 gives 35.
  for (const Case& c : {Case{856, 0}, Case{809, 0}, Case{808, 1}, Case{763, 1}, Case{762, 2},
                        Case{429, 11}, Case{428, 12}, Case{114, 34}, Case{113, 35}, Case{1, 35},
                        Case{0, 35}, Case{857, 0}, Case{907, 0}, Case{4095, 0}})
    EXPECT_EQ(NoteOfPeriod(c.period), c.note) << c.period;
  // The table holds half a sine wave only: entry 0 is 0, entry 1 is 25 and entry 16 is the peak,
  // 255.
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(VibratoTable[i], std::lround(255 * std::sin(3.14159265358979 * i / 32))) << i;
}

TEST_F(Rows, FirstTickPlaysOrderZeroRowZeroAndCountsIt) {
  ModuleBuilder b;
  b.song_length = 2;
  b.order = {3, 1};
  b.AddSample(100, 30);
  b.At(3, 0, 4) = {1, 428, 0, 0};
  Load(b);
  ModuleTick();
  EXPECT_EQ(clocks.PartClock, 1);
  EXPECT_EQ(replay.Channels[4].Period, 428);
  EXPECT_EQ(replay.Channels[4].Action, ActionStart);
  // 1084 is the 31-sample header: 20 + 31 * 30 + 2 + 128 + 4 bytes. Order entry 0 names pattern 3,
  // and the last 32 bytes are the row already read.
  EXPECT_EQ(replay.RowOffset, 1084u + 3 * 2048 + 32);
  EXPECT_EQ(replay.TickCountdown, 6);
}

TEST_F(Rows, SongLoopsToItsRestartPosition) {
  struct Case {
    uint8_t restart;
    int resumes_at;  // the pattern played after the song's end
  };
  // A restart below 120 is used even when it lies past the song's five entries, as 119 does; 120
  // and above go back to entry 0.
  for (const Case& c : {Case{127, 0}, Case{120, 0}, Case{119, 7}, Case{3, 3}}) {
    ModuleBuilder b;
    b.song_length = 5;
    b.restart = c.restart;
    b.order = {0, 1, 2, 3, 4};
    b.order.resize(120);
    b.order[119] = 7;  // each entry its own pattern, so the pattern tells the entry
    Load(b);
    const auto played = PlayRows(5 * 64 + 1);
    EXPECT_EQ(played.back(), std::make_pair(c.resumes_at, 0)) << int{c.restart};
  }
}

TEST_F(Rows, JumpsAndBreaks) {
  struct Case {
    uint8_t effect, param;
    std::pair<int, int> next;  // pattern (here the order entry) and row that come next
  };
  // The break parameter is two decimal digits, so 0x16 means row 16. Rows past 63 stop at 63, but
  // 0x5F, whose low digit is not decimal, gives row 0.
  for (const Case& c :
       {Case{0xB, 2, {2, 0}}, Case{0xB, 9, {3, 0}},  // past the song: restart 3
        Case{0xB, 200, {3, 0}},                      // past the order list too
        Case{0xD, 0x16, {1, 16}}, Case{0xD, 0x32, {1, 32}}, Case{0xD, 0x99, {1, 63}},
        Case{0xD, 0x64, {1, 63}}, Case{0xD, 0x5F, {1, 0}}, Case{0xD, 0x00, {1, 0}}}) {
    ModuleBuilder b;
    b.song_length = 4;
    b.restart = 3;
    b.order = {0, 1, 2, 3};
    b.At(0, 5, 6) = {0, 0, c.effect, c.param};
    Load(b);
    // The command sits on row 5, so the seventh row played, index 6, is the first one it decides.
    const auto played = PlayRows(7);
    EXPECT_EQ(played[5], std::make_pair(0, 5));
    EXPECT_EQ(played[6], c.next) << int{c.effect} << " " << int{c.param};
  }
}

TEST_F(Rows, BreakToRow16StartsAtByte512OfAnEightChannelPattern) {
  ModuleBuilder b;
  b.song_length = 2;
  b.order = {0, 1};
  b.At(0, 0, 0) = {0, 0, 0xD, 0x16};
  Load(b);
  PlayRows(2);
  // Row already names the row to be read next, just as RowOffset does.
  EXPECT_EQ(replay.Row, 17);
  EXPECT_EQ(replay.RowOffset, 1084u + 2048 + 512 + 32);
}

TEST_F(Rows, JumpAndBreakInOneRowCombine) {
  ModuleBuilder b;
  b.song_length = 4;
  b.order = {0, 1, 2, 3};
  b.At(0, 0, 1) = {0, 0, 0xB, 3};
  b.At(0, 0, 2) = {0, 0, 0xD, 0x08};
  Load(b);
  // The jump picks the order entry and the break picks the row, so neither cancels the other:
  // entry 3, row 8.
  EXPECT_EQ(PlayRows(2)[1], std::make_pair(3, 8));
}

TEST_F(Rows, TheHighestChannelsChangeOfSpeedWins) {
  ModuleBuilder b;
  b.At(0, 0, 1) = {0, 0, 0xF, 2};
  b.At(0, 0, 5) = {0, 0, 0xF, 4};
  Load(b);
  ModuleTick();
  EXPECT_EQ(replay.Speed, 4);
  // The countdown takes the speed set by the row just read, so a change already applies to that
  // row's own length.
  EXPECT_EQ(replay.TickCountdown, 4);
}

TEST_F(Rows, AtSpeedOneEveryTickIsARowAndNoTickHandlerRuns) {
  ModuleBuilder b;
  b.AddSample(100, 30);
  b.At(0, 0, 0) = {1, 428, 0xF, 1};
  b.At(0, 1, 0) = {0, 0, 0xA, 0x01};  // a slide would show on its ticks
  Load(b);
  // At speed 1 the countdown reaches zero on every call, so ProcessEffectTick never gets to apply
  // row 1's slide.
  for (int i = 0; i < 10; ++i) ModuleTick();
  EXPECT_EQ(clocks.PartClock, 10);
  EXPECT_EQ(replay.Channels[0].Volume, 30);
}

TEST_F(Rows, SampleNumberAloneSwapsAndSetsTheVolume) {
  ModuleBuilder b;
  b.AddSample(100, 30);
  b.AddSample(100, 64);
  b.At(0, 0, 0) = {1, 428, 0, 0};
  b.At(0, 1, 0) = {2, 0, 0, 0};
  b.At(0, 2, 0) = {2, 0, 0, 0};
  Load(b);
  PlayRows(2);
  EXPECT_EQ(replay.Channels[0].Volume, 63);  // 64 is kept as 63
  EXPECT_EQ(replay.Channels[0].Action, ActionSwap);
  EXPECT_EQ(replay.Channels[0].Sample, 2);
  EXPECT_EQ(replay.Channels[0].PrevSample, 1);
  EXPECT_EQ(replay.Channels[0].Period, 428);
  // Row 2 repeats sample 2, so the previous sample now catches up with the current one.
  PlayRows(1);
  EXPECT_EQ(replay.Channels[0].PrevSample, 2);
}

TEST_F(Rows, NoteIsReadAtTheNewSamplesFinetuneAndLoopSetsTheEnd) {
  ModuleBuilder b;
  b.AddSample(100, 30).finetune = 8;  // -8
  b.samples.back().loop_start = 10;
  b.samples.back().loop_length = 20;
  b.At(0, 0, 0) = {1, 430, 0, 0};  // between 453 and 428: read as note 11
  Load(b);
  ModuleTick();
  const ChannelState& ch = replay.Channels[0];
  // The note is looked up in the finetune 0 row, where 430 gives 11, and its period is then taken
  // from row 8.
  EXPECT_EQ(ch.Period, PeriodTable[8][11]);
  EXPECT_EQ(ch.Frequency, gus.FrequencyTable[PeriodTable[8][11]]);
  EXPECT_EQ(ch.LoopMode, kLoopModeLoop);
  // Loop fields are in words and offsets in bytes: (10 + 20) * 2 = 60, and the loop starts at 10 *
  // 2 = 20.
  EXPECT_EQ(ch.EndOffset, 60);
  EXPECT_EQ(ch.LoopStart, 20);
}

TEST_F(Rows, TonePortamentoNoteOnlySetsTheTarget) {
  for (uint8_t effect : {uint8_t{3}, uint8_t{5}}) {
    ModuleBuilder b;
    b.AddSample(100, 30);
    b.At(0, 0, 0) = {1, 428, 0x4, 0x48};
    b.At(0, 1, 0) = {0, 214, effect, 0};
    Load(b);
    PlayRows(1);
    for (int t = 0; t < 5; ++t) ModuleTick();  // vibrato moves the phase and Frequency
    // Row 0's note left a start request here; clearing it lets the check below catch a new one.
    replay.Channels[0].Action = ActionNone;
    const ChannelState before = replay.Channels[0];
    ModuleTick();
    EXPECT_EQ(replay.Channels[0].TargetPeriod, 214);
    EXPECT_EQ(replay.Channels[0].Period, before.Period);
    EXPECT_EQ(replay.Channels[0].Frequency, before.Frequency);
    EXPECT_EQ(replay.Channels[0].VibratoPos, before.VibratoPos);
    EXPECT_EQ(replay.Channels[0].Action, ActionNone);
  }
}

TEST_F(Rows, CommandsFrom7ResetTheFrequencyAfterVibratoAndTheEmptyCommandDoesNot) {
  struct Case {
    uint8_t effect, param;
    bool reset;
  };
  for (const Case& c : {Case{0, 0, false}, Case{6, 0, false}, Case{7, 0, true}, Case{0xC, 20, true},
                        Case{0xF, 0, true}, Case{0xE, 0xC5, false}, Case{0xE, 0xD5, false},
                        Case{0xE, 0xA1, true}}) {
    ModuleBuilder b;
    b.AddSample(100, 30);
    b.At(0, 0, 0) = {1, 428, 0x4, 0x48};
    b.At(0, 1, 0) = {0, 0, c.effect, c.param};
    Load(b);
    PlayRows(1);
    for (int t = 0; t < 5; ++t) ModuleTick();
    // If the vibrato had left the frequency at its base value, the comparison below could not tell
    // a reset from no reset.
    ASSERT_NE(replay.Channels[0].Frequency, gus.FrequencyTable[428]);
    ModuleTick();
    EXPECT_EQ(replay.Channels[0].Frequency == gus.FrequencyTable[428], c.reset)
        << int{c.effect} << " " << int{c.param};
  }
}

TEST_F(Rows, HostileModulePlaysWithoutLeavingItsTables) {
  ModuleBuilder b;
  b.song_length = 255;
  b.order = {0, 1};
  b.AddSample(40, 200).finetune = 0xF7;  // volume and finetune out of range
  b.samples.back().loop_start = 0xFFFF;
  b.samples.back().loop_length = 0xFFFF;
  b.At(0, 0, 0) = {0xFF, 0xFFF, 0, 0x37};  // sample 255, period 4095
  b.At(0, 1, 1) = {1, 0xFFF, 0x0, 0xFF};   // arpeggio off the end of the notes
  b.At(0, 2, 2) = {1, 900, 0x4, 0xFF};
  b.At(0, 3, 3) = {31, 113, 0x9, 0xFF};  // an unloaded sample with an offset
  b.At(0, 4, 4) = {1, 113, 0x2, 0xFF};
  b.At(0, 5, 5) = {0, 0, 0xB, 0x7F};  // into the zeros of the order list
  std::vector<uint8_t> bytes = b.Build();
  // Byte 950 is the song length, 951 the restart and 952 the first order entry, so this is entry
  // 1. It is patched after Build, which would otherwise write out all 201 patterns to match the
  // order list.
  bytes[950 + 2 + 1] = 200;  // an order entry naming a pattern far past the data
  LoadBytes(bytes);
  for (int i = 0; i < 3000; ++i) ModuleTick();
  for (uint16_t c = 0; c < replay.ChannelCount; ++c) {
    EXPECT_LE(replay.Channels[c].Volume, 63);
    // Period indexes FrequencyTable, so it must stay below the table's size.
    EXPECT_LT(replay.Channels[c].Period, kFrequencyTableSize);
  }
}

}  // namespace
}  // namespace music_test

namespace music_test {
namespace {

// Whatever the bytes say: random headers, cells and lengths, played with both voice stages.
TEST_F(Rows, RandomModulesStayInsideTheirTables) {
  // The fixed seed makes every run play the same modules, so a failure can be repeated.
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short cycles, so the byte is taken from bits
    // 16 to 23.
    return static_cast<uint8_t>(seed >> 16);
  };
  for (int round = 0; round < 40; ++round) {
    // Room for the header, two eight-channel patterns and up to 2040 bytes of sample data; random
    // order entries can name patterns far beyond that.
    std::vector<uint8_t> bytes(1084 + 2048 * 2 + static_cast<size_t>(next()) * 8);
    for (uint8_t& byte : bytes) byte = next();
    // Even rounds carry a valid tag, while odd rounds leave whatever random bytes fall there.
    if (round % 2 == 0) std::copy_n("8CHN", 4, bytes.begin() + 1080);
    // This is the high byte of each sample's length, so the mask caps a sample at 1023 words.
    for (size_t i = 0; i < 31; ++i) bytes[20 + 30 * i + 22] &= 0x03;  // keep uploads short
    LoadBytes(bytes);
    for (int tick = 0; tick < 300; ++tick) {
      ModuleTick();
      show::DeclickVoices();
      show::UpdateVoices();
    }
    for (uint16_t c = 0; c < show::replay.ChannelCount; ++c) {
      EXPECT_LE(show::replay.Channels[c].Volume, 63);
      EXPECT_LT(show::replay.Channels[c].Period, show::kFrequencyTableSize);
    }
  }
}

}  // namespace
}  // namespace music_test
