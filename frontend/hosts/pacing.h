// How the window host keeps virtual time in step with what the listener
// hears: pure arithmetic over frame counts, so that it can be tested without
// a sound device or a clock.
//
// The emulation runs until about kAheadFrames of sound wait in the device's
// queue, then waits while the queue plays down. What is heard is therefore
// the virtual time of the last frame handed over, less the queue. Without a
// sound device the wall clock plays a virtual queue at the same rate.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"
#include "platform/gus/registers.h"

namespace vk {

inline constexpr int64_t kPlaybackRateHz = gf1::kHighestRateHz;  // the card's rate at 14 voices
// Emulate until this much sound is queued (50 ms), so the queue stays
// between about 40 and 60 ms ahead of the listener.
inline constexpr int64_t kAheadFrames = kPlaybackRateHz * 50 / 1000;
// A stream this far behind virtual time has no card feeding it: silence fills it.
inline constexpr int64_t kSilenceSlackFrames = 64;

// Frames of sound from the start of the stream to `t` after its start.
constexpr int64_t FramesIn(Nanos t) {
  return static_cast<int64_t>(static_cast<__int128>(t) * kPlaybackRateHz / kNanosPerSecond);
}
constexpr Nanos TimeOfFrames(int64_t frames) {
  return static_cast<Nanos>(static_cast<__int128>(frames) * kNanosPerSecond / kPlaybackRateHz);
}

class AudioStream {
 public:
  // The stream begins at virtual time `origin` (0, or where the presentation starts).
  explicit AudioStream(Nanos origin = 0) : origin_(origin) {}
  void Handed(int64_t frames) { handed_ += frames; }
  int64_t handed() const { return handed_; }
  // Frames of silence that bring the stream up to virtual time `now` when
  // nothing feeds it (no card, or a card that is not there).
  int64_t SilenceToReach(Nanos now) const {
    const int64_t due = FramesIn(now - origin_) - handed_;
    return due > kSilenceSlackFrames ? due : 0;
  }
  // The virtual time being heard while `queued` frames still wait.
  Nanos Heard(int64_t queued) const { return origin_ + TimeOfFrames(handed_ - queued); }
  // The virtual time `frames` into the stream.
  Nanos TimeAt(int64_t frames) const { return origin_ + TimeOfFrames(frames); }
  static bool FarEnoughAhead(int64_t queued) { return queued >= kAheadFrames; }

 private:
  Nanos origin_;
  int64_t handed_ = 0;
};

// The wall clock in place of a sound device: it plays `handed` frames at the
// playback rate from the moment it started, stops while paused, and when the
// stream runs dry it waits for it, as a device playing silence would.
class WallPlayback {
 public:
  void Start(Nanos wall) { origin_ = wall; }
  // Frames still waiting at wall time `wall`.
  int64_t Queued(int64_t handed, Nanos wall) {
    if (paused_) wall = paused_at_;
    const int64_t played = FramesIn(wall - origin_);
    if (played <= handed) {
      dry_ = false;
      return handed - played;
    }
    if (!dry_ && handed > 0) ++underruns_;
    dry_ = true;
    origin_ = wall - TimeOfFrames(handed);  // the clock waits for the stream
    return 0;
  }
  void Pause(Nanos wall) {
    if (!paused_) paused_ = true, paused_at_ = wall;
  }
  void Resume(Nanos wall) {
    if (paused_) paused_ = false, origin_ += wall - paused_at_;
  }
  uint64_t underruns() const { return underruns_; }

 private:
  Nanos origin_ = 0;
  Nanos paused_at_ = 0;
  bool paused_ = false;
  bool dry_ = false;
  uint64_t underruns_ = 0;
};

// What the listener hears between the device's takes. A sound device takes
// its queue a block at a time (1024 frames, 23 ms), so what it has taken
// moves in steps. The block taken last is the one playing: what is heard is
// the frames taken before it plus the host time since it was taken, at the
// playback rate, never more than the block itself. It never goes back, and
// stands still while the device is paused.
class FineClock {
 public:
  // `from`: frames already heard when the device begins (paced by another clock till then).
  explicit FineClock(int64_t block_frames = 1024, int64_t from = 0)
      : block_(block_frames), taken_(from), heard_(from) {}
  // Frames heard at host time `now`, when the device has taken `taken` in all.
  int64_t Heard(int64_t taken, Nanos now) {
    if (taken != taken_) {
      taken_ = taken;
      since_ = now;
    }
    if (paused_) return heard_;
    const int64_t playing = std::min(taken_, block_);
    const int64_t into = std::min(FramesIn(std::max<Nanos>(now - since_, 0)), playing);
    heard_ = std::max(heard_, taken_ - playing + into);
    return heard_;
  }
  void Pause(Nanos now) {
    if (!paused_) paused_ = true, paused_at_ = now;
  }
  void Resume(Nanos now) {
    if (paused_) paused_ = false, since_ += now - paused_at_;
  }
  // The host time by which a device taking a block each block's length has
  // taken its next one: the block now playing has been heard to its end.
  Nanos NextTake() const { return since_ + TimeOfFrames(block_) + 1; }

 private:
  int64_t block_;
  int64_t taken_ = 0;
  int64_t heard_ = 0;
  Nanos since_ = 0;
  Nanos paused_at_ = 0;
  bool paused_ = false;
};

// Counts the times a device's queue ran dry while it was meant to play.
class UnderrunCounter {
 public:
  // True when this look finds a new underrun.
  bool Saw(int64_t queued, bool playing) {
    const bool dry = playing && queued == 0;
    const bool fresh = dry && !dry_;
    if (fresh) ++count_;
    dry_ = dry;
    return fresh;
  }
  uint64_t count() const { return count_; }
  // The queue starts again from empty: its first fill is no underrun.
  void Refill() { dry_ = true; }

 private:
  bool dry_ = true;  // the first fill is no underrun
  uint64_t count_ = 0;
};

}  // namespace vk
