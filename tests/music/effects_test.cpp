// The effect commands' numbers.
#include "music/effects.h"

#include <gtest/gtest.h>

#include "music/periods.h"
#include "music_fixture.h"

namespace music_test {
namespace {

using namespace show;

// Each test writes rows, ticks the replay and checks the copies taken. Unless a speed command is
// used a row lasts six ticks, so t[0] to t[5] belong to row 0 and t[6] is the tick that reads row
// 1.
class Effects : public MusicTest {
 protected:
  // Channel 0 plays `rows` (sample 1: 2000 words, volume 32); its record after
  // each module tick. The voice stage's reset of Action is done here, so a
  // tick that requests a start shows ActionStart.
  std::vector<ChannelState> Run(const std::vector<Cell>& rows, int ticks,
                                const std::vector<Cell>& channel1 = {}) {
    ModuleBuilder b;
    // 2000 words are 4000 bytes, the length the sample offsets are limited by.
    b.AddSample(2000, 32);
    for (size_t r = 0; r < rows.size(); ++r) b.At(0, static_cast<int>(r), 0) = rows[r];
    for (size_t r = 0; r < channel1.size(); ++r) b.At(0, static_cast<int>(r), 1) = channel1[r];
    Load(b);
    std::vector<ChannelState> out;
    for (int i = 0; i < ticks; ++i) {
      ModuleTick();
      out.push_back(replay.Channels[0]);
      replay.Channels[0].Action = ActionNone;
    }
    return out;
  }
  // Expected frequencies go through the replay's own table, so a test pins which period was
  // played, not the card's value for it.
  static uint16_t F(uint16_t period) { return gus.FrequencyTable[period]; }
};

TEST_F(Effects, ArpeggioPlaysNoteXYFromTheFirstTick) {
  const auto t = Run({{1, 428, 0x0, 0x37}, {0, 0, 0x0, 0x37}}, 7);
  EXPECT_EQ(t[0].ArpPeriods[0], 428);
  EXPECT_EQ(t[0].ArpPeriods[1], 360);
  EXPECT_EQ(t[0].ArpPeriods[2], 285);
  // The period changes on each tick of row 0 in turns of three. The tick that reads row 1 still
  // shows tick 5's 285, not the base note.
  const uint16_t want[] = {F(428), F(360), F(285), F(428), F(360), F(285), F(285)};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t[i].Frequency, want[i]) << "tick " << i;
  // A note 15 above note 30 is clamped to the highest note.
  const auto u = Run({{1, PeriodTable[0][30], 0x0, 0xF0}}, 1);
  EXPECT_EQ(u[0].ArpPeriods[1], 113);
  EXPECT_EQ(u[0].ArpPeriods[2], PeriodTable[0][30]);
}

TEST_F(Effects, VibratoRemembersSpeedAndDepthSeparately) {
  // 0x48 is speed 4 and depth 8. A zero digit keeps its remembered value, so 0x00 leaves 0x48 and
  // 0x02 gives 0x42. The phase moves by 4 * speed, but not on a row's first tick: five steps in
  // row 0 and one by t[7] make 96.
  const auto t = Run({{1, 428, 0x4, 0x48}, {0, 0, 0x4, 0x00}, {0, 0, 0x4, 0x02}}, 13);
  EXPECT_EQ(t[1].VibratoPos, 16);
  EXPECT_EQ(t[1].Frequency, F(428 - 6));  // (98 * 8) >> 7 = 6, pitch up
  EXPECT_EQ(t[1].Period, 428);
  EXPECT_EQ(t[6].Param, 0x48);
  EXPECT_EQ(t[7].VibratoPos, 16 * 6);  // the phase runs on across rows
  EXPECT_EQ(t[12].Param, 0x42);
  // The second half of the cycle lowers the pitch.
  const auto u = Run({{1, 428, 0x4, 0xF8}}, 4);
  // Speed 15 moves 60 a tick, so three ticks give 180. That is past 128, half the cycle, where the
  // table value is added to the period.
  EXPECT_EQ(u[3].VibratoPos, 180);
  EXPECT_EQ(u[3].Frequency, F(428 + ((VibratoTable[(180 >> 2) & 31] * 8) >> 7)));
}

TEST_F(Effects, VibratoClampsToTheFinetuneRange) {
  // Depth 15 would take 11 off the period ((98 * 15) >> 7), giving 102, but the pitch stays at the
  // highest note, 113.
  const auto t = Run({{1, 113, 0x4, 0x4F}}, 2);
  EXPECT_EQ(t[1].Frequency, F(113));
}

TEST_F(Effects, TonePortamentoSlidesToTheTargetAndStopsThere) {
  // Five steps of 16 a row: thirteen steps bring 428 to 220, and the fourteenth, in row 3, would
  // pass the target with 204 and must end on 214.
  const auto t =
      Run({{1, 428, 0, 0}, {0, 214, 0x3, 0x10}, {0, 0, 0x3, 0x00}, {0, 0, 0x3, 0x00}}, 24);
  EXPECT_EQ(t[6].Period, 428);  // the note only sets the target
  EXPECT_EQ(t[7].Period, 412);
  EXPECT_EQ(t[12].Param, 0x10);  // 300 uses the last speed
  for (const ChannelState& ch : t) EXPECT_GE(ch.Period, 214);
  EXPECT_EQ(t.back().Period, 214);
  EXPECT_EQ(t.back().Frequency, F(214));
  // Downward too, from a higher note.
  const auto u = Run({{1, 113, 0, 0}, {0, 856, 0x3, 0xFF}}, 12);
  EXPECT_EQ(u[7].Period, 368);
  EXPECT_EQ(u[8].Period, 623);
  // 623 + 255 = 878 would pass the target, so the slide ends on 856.
  EXPECT_EQ(u[9].Period, 856);
}

TEST_F(Effects, PortamentosStopAtTheChannelsNoteRange) {
  struct Case {
    uint16_t note;
    uint8_t effect, param;
    uint16_t after_tick1, after_tick2;
  };
  // The limits are 113 and 856. 202 - 255 is below zero and must give 113 rather than wrap; 683 +
  // 255 = 938 gives 856. Tick 0 does not slide, so the first change shows in t[1].
  for (const Case& c : {Case{202, 0x1, 0xFF, 113, 113}, Case{428, 0x1, 0x10, 412, 396},
                        Case{428, 0x2, 0xFF, 683, 856}, Case{808, 0x2, 0x20, 840, 856}}) {
    const auto t = Run({{1, c.note, c.effect, c.param}}, 3);
    EXPECT_EQ(t[1].Period, c.after_tick1) << int{c.effect} << " " << int{c.param};
    EXPECT_EQ(t[2].Period, c.after_tick2);
    EXPECT_EQ(t[2].Frequency, F(c.after_tick2));
  }
}

TEST_F(Effects, VolumeCommands) {
  struct Case {
    Cell cell;
    int ticks;
    uint16_t volume;
  };
  // From volume 32, slides act on five of the six ticks (32 + 5 * 2 = 42), while the fine ones,
  // 0xEA and 0xEB, act once. Results stay within 0 to 63, so even a set volume of 64 becomes 63.
  // The last case has no sample and counts up from 0.
  for (const Case& c :
       {Case{{1, 428, 0xA, 0x21}, 6, 42},  // x wins
        Case{{1, 428, 0xA, 0x02}, 6, 22}, Case{{1, 428, 0xA, 0xF0}, 6, 63},
        Case{{1, 428, 0xA, 0x0F}, 6, 0}, Case{{1, 428, 0x5, 0x21}, 6, 37},  // both count: 2 - 1
        Case{{1, 428, 0x6, 0x12}, 6, 27}, Case{{1, 428, 0xC, 0x40}, 1, 63},
        Case{{1, 428, 0xC, 0x7F}, 1, 63}, Case{{1, 428, 0xC, 0x05}, 1, 5},
        Case{{1, 428, 0xE, 0xA5}, 6, 37}, Case{{1, 428, 0xE, 0xBF}, 6, 17},
        Case{{0, 0, 0xE, 0xAF}, 1, 15}}) {
    const auto t = Run({c.cell}, c.ticks);
    EXPECT_EQ(t.back().Volume, c.volume) << int{c.cell.effect} << " " << int{c.cell.param};
  }
}

TEST_F(Effects, SetSpeedAndTempo) {
  struct Case {
    uint8_t param;
    uint16_t speed;
    uint32_t ticks_per_second;
  };
  // Values below 0x20 set the speed, with 0 ignored; the others are a tempo of 2 * bpm / 5 whole
  // ticks a second, so 0x7F (127) gives 50, not 50.8.
  for (const Case& c :
       {Case{0x03, 3, 50}, Case{0x1F, 31, 50}, Case{0x00, 6, 50}, Case{0x20, 6, 12},
        Case{0x7D, 6, 50}, Case{0x7E, 6, 50}, Case{0x7F, 6, 50}, Case{0x80, 6, 51}}) {
    // The cases that only set the speed expect the tempo left at 50 ticks a second.
    SetTempo(125);
    Run({{0, 0, 0xF, c.param}}, 1);
    EXPECT_EQ(replay.Speed, c.speed) << int{c.param};
    EXPECT_EQ(replay.TickCountdown, c.speed) << int{c.param};  // the row already lasts that long
    // The step is a thousandth of the rate as a 32-bit fraction, rounded down: 50 gives 214748364.
    // The shift needs 64 bits.
    EXPECT_EQ(timer.TempoStep, static_cast<uint32_t>((uint64_t{c.ticks_per_second} << 32) / 1000));
  }
}

TEST_F(Effects, TimedExtendedCommandsFireOnTheirTick) {
  struct Case {
    uint8_t param;
    std::vector<int> starts;  // ticks of the row with ActionStart
    int cut_from;             // first tick with Frequency 0, or -1
  };
  // A retrigger or cut of 0 does nothing beyond the note's own start, and a delay of 7 lies
  // outside a six-tick row, so that note never starts.
  for (const Case& c :
       {Case{0x92, {0, 2, 4}, -1}, Case{0x93, {0, 3}, -1}, Case{0x90, {0}, -1}, Case{0xC3, {0}, 3},
        Case{0xC0, {0}, -1}, Case{0xD2, {2}, -1}, Case{0xD0, {0}, -1}, Case{0xD7, {}, -1}}) {
    const auto t = Run({{1, 428, 0xE, c.param}}, 6);
    std::vector<int> starts;
    int cut_from = -1;
    for (int i = 0; i < 6; ++i) {
      if (t[i].Action == ActionStart) starts.push_back(i);
      // A delayed note has Frequency 0 until it starts, so only a row that sounds at tick 0 can
      // count as cut.
      if (t[0].Frequency != 0 && t[i].Frequency == 0 && cut_from < 0) cut_from = i;
    }
    EXPECT_EQ(starts, c.starts) << std::hex << int{c.param};
    EXPECT_EQ(cut_from, c.cut_from) << std::hex << int{c.param};
  }
}

TEST_F(Effects, NoteDelayStartsTheNoteLaterOrNever) {
  // Another note is playing when the delayed one arrives.
  const auto t = Run({{1, 214, 0x4, 0x48}, {1, 428, 0xE, 0xD2}}, 10);
  EXPECT_EQ(t[6].Period, 214);
  EXPECT_EQ(t[6].TargetPeriod, 428);
  EXPECT_EQ(t[7].Period, 214);
  EXPECT_EQ(t[8].Action, ActionStart);
  EXPECT_EQ(t[8].Period, 428);
  EXPECT_EQ(t[8].Frequency, F(428));
  EXPECT_EQ(t[8].VibratoPos, 0);
  // At speed 2 the tick never comes.
  const auto u = Run({{1, 428, 0xE, 0xD2}, {}}, 4, {{0, 0, 0xF, 2}});
  for (const ChannelState& ch : u) EXPECT_NE(ch.Action, ActionStart);
  EXPECT_EQ(u.back().Period, 0);
}

TEST_F(Effects, FineSlidesRetuneOnTheirOwnRow) {
  // Fine slides act once, on the tick that reads the row: 428 - 3 = 425, then 425 + 15 = 440.
  const auto t =
      Run({{1, 428, 0, 0}, {0, 0, 0xE, 0x13}, {0, 0, 0xE, 0x2F}, {0, 113, 0xE, 0x1F}}, 19);
  EXPECT_EQ(t[6].Period, 425);
  EXPECT_EQ(t[6].Frequency, F(425));
  EXPECT_EQ(t[12].Period, 440);
  EXPECT_EQ(t[18].Period, 113);  // not below the highest note
}

TEST_F(Effects, SampleOffsetIsKeptBelowTheEnd) {
  struct Case {
    Cell cell;
    uint16_t offset;
  };
  // The offset is the parameter times 256 bytes: 0x0F gives 3840, while 0x10 gives 4096, past the
  // 4000 bytes, and is held at the last one, 3999.
  for (const Case& c : {Case{{1, 428, 0x9, 0x01}, 256}, Case{{1, 428, 0x9, 0x0F}, 3840},
                        Case{{1, 428, 0x9, 0x10}, 3999}, Case{{1, 428, 0x9, 0xFF}, 3999},
                        Case{{0, 0, 0x9, 0x02}, 0}}) {  // no sample yet: EndOffset 0
    const auto t = Run({c.cell}, 1);
    EXPECT_EQ(t[0].StartOffset, c.offset) << int{c.cell.param};
  }
}

}  // namespace
}  // namespace music_test
