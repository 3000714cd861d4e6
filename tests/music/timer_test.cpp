// The timer interrupt's clock rules.
#include "music/timer.h"

#include <gtest/gtest.h>

#include "music_fixture.h"

namespace music_test {
namespace {

// A song that holds still: one pattern, no commands, speed 6.
ModuleBuilder QuietSong() {
  ModuleBuilder b;
  b.AddSample(64, 40);
  // The cell holds sample 1 at period 428, so the first row starts one voice. Tests that watch the
  // card need that note, since without it the declick stage would have no voice to fade.
  b.At(0, 0, 0) = {1, 428, 0, 0};
  return b;
}

class Timer : public MusicTest {};

TEST_F(Timer, FirstModuleTickOnThe21stInterruptThenEvery20th) {
  Load(QuietSong());
  show::InstallTimer();
  std::vector<int> ticks;
  // Interrupts run one at a time because SubTick is zero only on the interrupt that makes a module
  // tick; a larger batch would step over it.
  for (int i = 1; i <= 101; ++i) {
    RunInterrupts(1);
    if (show::timer.SubTick == 0) ticks.push_back(i);
  }
  EXPECT_EQ(ticks, (std::vector<int>{21, 41, 61, 81, 101}));
  // The first tick read a row at once: order 0, row 0.
  EXPECT_EQ(show::replay.Row, 1);
  EXPECT_EQ(show::replay.OrderPos, 1);
}

TEST_F(Timer, VoiceStagesOnlyOnThe4thAnd5thInterruptAfterAModuleTick) {
  Load(QuietSong());
  show::InstallTimer();
  std::vector<int> card_busy;
  // The run takes in a second module tick at 41. Its declick stage falls on 45 and writes nothing,
  // as no note is starting, and the loop ends before the update stage at 46.
  for (int i = 1; i <= 45; ++i) {
    const size_t before = card_.accesses.size();
    RunInterrupts(1);
    if (card_.accesses.size() != before) card_busy.push_back(i);
  }
  // Nothing before the first module tick (21); then 25 (declick) and 26 (update).
  EXPECT_EQ(card_busy, (std::vector<int>{25, 26}));
  // 25 ramped the starting voice down, 26 started it.
  EXPECT_EQ(card_.LastWrite(show::kRegVoiceControl, 0), show::kLoopModeOnce);
}

TEST_F(Timer, TickCounterReadsOneLessThanTheInterruptCount) {
  Load(QuietSong(), /*mute=*/true);
  show::InstallTimer();
  int done = 0;
  // These are running totals, so each pass runs only the difference: 1, 1, 1, 997, 64535 and 1
  // interrupts.
  for (int n : {1, 2, 3, 1000, 65535, 65536}) {
    RunInterrupts(n - done);
    done = n;
    EXPECT_EQ(show::clocks.TickCounter, static_cast<uint32_t>(n - 1)) << n;
  }
  RunInterrupts(1);  // the second lag comes after 65536 more
  EXPECT_EQ(show::clocks.TickCounter, 65535u);
}

TEST_F(Timer, EveryFiftyFifthInterruptGoesToTheSavedHandlerWhichSendsTheOnlyEoi) {
  Load(QuietSong(), /*mute=*/true);
  const uint32_t bios_before = machine_->bios_ticks();
  show::InstallTimer();
  std::vector<uint16_t> eoi_at;  // FreeTicks when each end-of-interrupt is sent
  machine_->ObservePorts(0x20, 1, [&](vk::Nanos, uint16_t, bool write, int, uint16_t value) {
    if (write && value == 0x20) eoi_at.push_back(show::clocks.FreeTicks);
  });
  // 165 is three times 55, so the saved handler runs three times. It sends its own
  // end-of-interrupt, and a total of 165 rather than 168 shows that the timer sends none on those
  // three.
  RunInterrupts(165);
  EXPECT_EQ(machine_->bios_ticks() - bios_before, 3u);
  ASSERT_EQ(eoi_at.size(), 165u);  // exactly one per interrupt
  EXPECT_EQ(machine_->pic().in_service(), 0);
  EXPECT_EQ(show::timer.ChainCount, 55);
}

TEST_F(Timer, FreeTicksWrapsWithoutOtherEffect) {
  Load(QuietSong(), /*mute=*/true);
  // The value is set before the install, which must leave it alone: 0xFFFE and three interrupts
  // wrap to 1.
  show::clocks.FreeTicks = 0xFFFE;
  show::InstallTimer();
  RunInterrupts(3);
  EXPECT_EQ(show::clocks.FreeTicks, 1);
  EXPECT_EQ(show::clocks.TickCounter, 2u);
}

TEST_F(Timer, TempoTableGivesWholeTicksPerSecond) {
  struct Case {
    uint8_t bpm;
    int ticks_per_second;
  };
  // The rate is bpm * 2 / 5 rounded down: 126 gives 50.4 and so 50, 128 gives 51.2 and so 51. The
  // step is that rate's share of 2^32 for one of 1000 interrupts.
  for (const Case& c : {Case{32, 12}, Case{125, 50}, Case{126, 50}, Case{127, 50}, Case{128, 51},
                        Case{150, 60}, Case{255, 102}}) {
    show::SetTempo(c.bpm);
    EXPECT_EQ(
        show::timer.TempoStep,
        static_cast<uint32_t>((uint64_t{static_cast<uint32_t>(c.ticks_per_second)} << 32) / 1000))
        << int{c.bpm};
  }
  show::SetTempo(125);
  // 50 * 2^32 / 1000 rounds down to 214748364. Twenty such steps fall 16 short of 2^32, which
  // agrees with a first module tick on interrupt 21 and not 20.
  EXPECT_EQ(show::timer.TempoStep, 0x0CCCCCCCu);
}

TEST_F(Timer, ANewTempoCountsFromTheNextInterruptWithoutAJumpInPhase) {
  Load(QuietSong(), /*mute=*/true);
  show::InstallTimer();
  RunInterrupts(21);
  const uint32_t phase = show::timer.TempoPhase;
  show::SetTempo(128);
  EXPECT_EQ(show::timer.TempoPhase, phase);
  int ticks = 0;
  // A thousand interrupts are one second of steps. Rounding leaves them 96 short of 51 full turns
  // of the 32-bit phase, and the phase kept from before the change makes that up.
  for (int i = 0; i < 1000; ++i) {
    RunInterrupts(1);
    ticks += show::timer.SubTick == 0;
  }
  EXPECT_EQ(ticks, 51);
}

TEST_F(Timer, InstallClearsFrequencyAndVolumeAndTurnsTheLineOutputOn) {
  Load(QuietSong());
  // Nonzero values are planted first, so that the zeros below can only come from the install.
  show::replay.Channels[3].Frequency = 99;
  show::replay.Channels[3].Volume = 12;
  show::InstallTimer();
  EXPECT_EQ(show::replay.Channels[3].Frequency, 0);
  EXPECT_EQ(show::replay.Channels[3].Volume, 0);
  EXPECT_EQ(card_.last_mix_control, 1);
  EXPECT_EQ(machine_->pit().divisor(), 1193u);
}

TEST_F(Timer, RemoveRestoresThePitAndTheVectorAndSilencesTheCard) {
  Load(QuietSong());
  const vk::FarPtr bios = machine_->Vector(8);
  show::InstallTimer();
  EXPECT_NE(machine_->Vector(8), bios);
  RunInterrupts(200);
  // Dropping the log of the 200 interrupts leaves just the writes that the removal makes.
  card_.accesses.clear();
  show::RemoveTimer();
  EXPECT_EQ(machine_->Vector(8), bios);
  EXPECT_EQ(machine_->pit().mode(), 3);
  EXPECT_EQ(machine_->pit().divisor(), 65536u);
  EXPECT_EQ(card_.last_mix_control, 3);
  std::vector<uint8_t> stopped;
  for (const CardAccess& a : card_.accesses)
    if (a.write && a.reg == show::kRegVoiceControl && a.value == 3) stopped.push_back(a.voice);
  // Fourteen voices are stopped, from 13 down to 0, each with one ramp write as well, though the
  // song uses fewer channels.
  ASSERT_EQ(stopped.size(), 14u);
  EXPECT_EQ(stopped.front(), 13);
  EXPECT_EQ(stopped.back(), 0);
  EXPECT_EQ(card_.Writes(show::kRegRampControl).size(), 14u);
  // Nothing advances afterwards.
  const uint16_t free = show::clocks.FreeTicks;
  machine_->Advance(1'000'000'000);
  EXPECT_EQ(show::clocks.FreeTicks, free);
}

// A song that moves: speed changes, a break and a jump, so rows are uneven.
ModuleBuilder BusySong() {
  ModuleBuilder b;
  b.AddSample(200, 64).loop_length = 100;
  b.song_length = 3;
  b.order = {0, 1, 0};
  b.At(0, 0, 0) = {1, 428, 0xF, 3};
  b.At(0, 10, 2) = {1, 320, 0xD, 0x16};
  b.At(1, 0, 5) = {0, 0, 0xF, 1};
  // In ProTracker an F parameter of 32 or more sets the tempo, so 0x9A asks for 154 beats a
  // minute, not a speed.
  b.At(1, 30, 7) = {1, 214, 0xF, 0x9A};
  b.At(1, 40, 1) = {0, 0, 0xB, 0x02};
  return b;
}

TEST_F(Timer, MuteAdvancesThePartClockExactlyAsSound) {
  std::vector<std::vector<int>> timelines;
  for (bool mute : {false, true}) {
    // The test framework calls this once per test; the second run needs it again to start from the
    // same state as the first.
    SetUp();
    Load(BusySong(), mute);
    show::InstallTimer();
    std::vector<int> timeline;
    for (int i = 0; i < 200; ++i) {
      RunInterrupts(50);
      timeline.push_back(show::clocks.PartClock);
      timeline.push_back(show::replay.Row);
      timeline.push_back(show::replay.OrderPos);
    }
    // This is read before the timer is removed, because removal writes to the card too.
    EXPECT_EQ(card_.accesses.empty(), mute);
    timelines.push_back(timeline);
    show::RemoveTimer();
  }
  EXPECT_EQ(timelines[0], timelines[1]);
  // Each sample adds three numbers, so the third from the end is the last PartClock. The check
  // keeps two clocks that both stood still from passing as equal.
  EXPECT_GT(timelines[0][timelines[0].size() - 3], 200);
}

}  // namespace
}  // namespace music_test
