// Keeping virtual time in step with what is heard.
#include "frontend/hosts/pacing.h"

#include <gtest/gtest.h>

namespace {

using vk::kNanosPerSecond;

TEST(Pacing, FrameCountsFollowVirtualTimeWithoutDrift) {
  EXPECT_EQ(vk::FramesIn(kNanosPerSecond), 44100);
  EXPECT_EQ(vk::FramesIn(3600 * kNanosPerSecond), 3600 * 44100);  // an hour, to the frame
  EXPECT_EQ(vk::FramesIn(22'675), 0);                             // just under one frame
  EXPECT_EQ(vk::FramesIn(22'676), 1);
  for (int64_t f : {int64_t{1}, int64_t{441}, int64_t{44099}, int64_t{158'760'001}})
    EXPECT_EQ(vk::FramesIn(vk::TimeOfFrames(f) + 1), f) << f;
}

TEST(AudioStream, SilenceFillsOnlyAStreamNothingFeeds) {
  vk::AudioStream s;
  const vk::Nanos t = kNanosPerSecond / 10;  // 4410 frames due
  EXPECT_EQ(s.SilenceToReach(t), 4410);
  s.Handed(4410 - vk::kSilenceSlackFrames);  // a card that is a little behind is left alone
  EXPECT_EQ(s.SilenceToReach(t), 0);
  vk::AudioStream late(2 * kNanosPerSecond);  // starting where the presentation starts
  EXPECT_EQ(late.SilenceToReach(2 * kNanosPerSecond + t), 4410);
}

TEST(AudioStream, WhatIsHeardIsWhatWasHandedLessTheQueue) {
  vk::AudioStream s(kNanosPerSecond);
  s.Handed(44100);
  EXPECT_EQ(s.Heard(0), 2 * kNanosPerSecond);
  EXPECT_EQ(s.Heard(vk::kAheadFrames), 2 * kNanosPerSecond - 50'000'000);
  EXPECT_FALSE(vk::AudioStream::FarEnoughAhead(vk::kAheadFrames - 1));
  EXPECT_TRUE(vk::AudioStream::FarEnoughAhead(vk::kAheadFrames));
}

TEST(WallPlayback, PlaysAtTheRateStopsWhenPausedAndWaitsWhenDry) {
  vk::WallPlayback w;
  const vk::Nanos ms = 1'000'000;
  w.Start(1000 * ms);
  EXPECT_EQ(w.Queued(4410, 1000 * ms), 4410);
  EXPECT_EQ(w.Queued(4410, 1050 * ms), 2205);
  w.Pause(1050 * ms);
  EXPECT_EQ(w.Queued(4410, 5000 * ms), 2205);  // paused: nothing plays
  w.Resume(5000 * ms);
  EXPECT_EQ(w.Queued(4410, 5025 * ms), 4410 - 3307);
  EXPECT_EQ(w.underruns(), 0u);
  // Dry: one underrun however long it lasts, and the clock waits for the stream.
  EXPECT_EQ(w.Queued(4410, 6000 * ms), 0);
  EXPECT_EQ(w.Queued(4410, 7000 * ms), 0);
  EXPECT_EQ(w.underruns(), 1u);
  EXPECT_EQ(w.Queued(4410 + 441, 7000 * ms), 441);
  EXPECT_EQ(w.Queued(4410 + 441, 7010 * ms), 0);
  EXPECT_EQ(w.Queued(4410 + 441, 7020 * ms), 0);
  EXPECT_EQ(w.underruns(), 2u);
}

TEST(UnderrunCounter, CountsEachTimeAPlayingQueueRunsDry) {
  vk::UnderrunCounter u;
  u.Saw(0, true);  // not yet filled: no underrun
  u.Saw(1000, true);
  u.Saw(0, true);
  u.Saw(0, true);
  EXPECT_EQ(u.count(), 1u);
  u.Saw(500, true);
  u.Saw(0, false);  // paused
  EXPECT_EQ(u.count(), 1u);
  u.Saw(500, true);
  u.Saw(0, true);
  EXPECT_EQ(u.count(), 2u);
}

}  // namespace

namespace {

// Between the device's takes, what is heard moves on with host time, within
// the block that is playing; it never goes back and stands still in a pause.
TEST(FineClock, MovesBetweenTakesWithinTheBlockPlaying) {
  const vk::Nanos ms = 1'000'000;
  vk::FineClock c(1024);
  EXPECT_EQ(c.Heard(1024, 0), 0);            // the first block just taken
  EXPECT_EQ(c.Heard(1024, 10 * ms), 441);    // 10 ms into it
  EXPECT_EQ(c.Heard(1024, 100 * ms), 1024);  // never past it, however late the next take
  EXPECT_EQ(c.Heard(2048, 100 * ms), 1024);  // the next one taken: it plays from here
  EXPECT_EQ(c.Heard(2048, 105 * ms), 1024 + 220);
  c.Pause(105 * ms);
  EXPECT_EQ(c.Heard(2048, 900 * ms), 1024 + 220);
  c.Resume(900 * ms);
  EXPECT_EQ(c.Heard(2048, 905 * ms), 1024 + 441);
  EXPECT_EQ(c.Heard(3072, 905 * ms), 2048);  // a take says the block before it has played
  EXPECT_EQ(c.Heard(3072, 906 * ms), 2048 + 44);
  // Taking over from another clock at 5000 frames heard: no step.
  vk::FineClock later(1024, 5000);
  EXPECT_EQ(later.Heard(5000, 7 * ms), 5000);
  EXPECT_EQ(later.Heard(6024, 8 * ms), 5000);
  EXPECT_EQ(later.Heard(6024, 18 * ms), 5441);
}

}  // namespace
