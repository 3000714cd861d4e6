// The window host: sound and time, virtual time paced against what the listener hears.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "frontend/hosts/window/window.h"

namespace vk {

void WindowHost::Start(Nanos origin) {
  started_ = true;
  if (options_.verbose && !start_.from_power_on())
    std::fprintf(stderr, "vornalisk: %s reached in %.0f ms\n", start_.Describe().c_str(),
                 static_cast<double>(time_->Now() - move_began_) / 1e6);
  stream_ = AudioStream(origin);
  wall_ = WallPlayback();
  wall_.Start(time_->Now());
  if (device_live_) {
    // After a jump: the device begins again, empty, from here.
    sound_->Play(false);
    sound_->Clear();
    playing_ = false;
    fine_ = FineClock(sound_->BlockFrames());
    underruns_.Refill();
  } else if (startup_done_) {
    HandOverToDevice();
  }
  UpdateTitle();
}

void WindowHost::HandOverToDevice() {
  if (!sound_ || device_live_) return;
  const int64_t waiting = wall_.Queued(stream_.handed(), time_->Now());
  const size_t frames = std::min(static_cast<size_t>(waiting), early_.size() / 2);
  if (frames) sound_->Queue(early_.data() + early_.size() - frames * 2, frames);
  early_.clear();
  early_.shrink_to_fit();
  fine_ = FineClock(sound_->BlockFrames(), stream_.handed() - static_cast<int64_t>(frames));
  device_live_ = true;
}

Nanos WindowHost::UntilDue(int64_t queued) {
  const Nanos now = time_->Now();
  Nanos wait = kLongestSleep;
  if (message_drawn_) {
    if (now >= message_until_) {
      message_drawn_ = false;
      redraw_ = true;  // drawn again without it at the next look
      return 0;
    }
    wait = std::min(wait, message_until_ - now);
  }
  if (paused_) return wait;
  // What is heard moves a frame at a time: to the frame that reaches the picture.
  const Nanos heard = Heard(queued);
  for (const KeptPicture& k : kept_)
    if (k.valid && k.time > heard)
      wait = std::min(wait, TimeOfFrames(FramesIn(k.time - heard) + 1) + 1);
  if (!device_live_) return std::min(wait, TimeOfFrames(queued - kAheadFrames + 1) + 1);
  if (!playing_) return wait;
  const Nanos take = fine_.NextTake() - now;
  return std::min(wait, take > 0 ? take : kPollNanos);
}

int64_t WindowHost::Queued() {
  const Nanos now = time_->Now();
  if (!device_live_) return wall_.Queued(stream_.handed(), now);
  const int64_t queued = sound_->Queued();
  // The device starts once the queue holds what it should, so that its
  // first pull does not find it short.
  if (!playing_ && !paused_ && AudioStream::FarEnoughAhead(queued)) {
    sound_->Play(true);
    playing_ = true;
  }
  if (underruns_.Saw(queued, playing_ && !paused_) && options_.verbose)
    std::fprintf(stderr, "vornalisk: the sound ran dry at %.3f s\n",
                 static_cast<double>(stream_.Heard(0)) / kNanosPerSecond);
  return queued;
}

Nanos WindowHost::Heard(int64_t queued) {
  if (!device_live_) return stream_.Heard(queued);
  return stream_.TimeAt(fine_.Heard(stream_.handed() - queued, time_->Now()));
}

void WindowHost::Play(const int16_t* samples, size_t frames) {
  stream_.Handed(static_cast<int64_t>(frames));
  if (!sound_) return;
  const int16_t* out = samples;
  const int volume = muted_ ? 0 : options_.volume_percent;
  if (volume != 100) {
    scaled_.resize(frames * 2);
    for (size_t i = 0; i < frames * 2; ++i) {
      const int32_t v = samples[i] * volume / 100;
      scaled_[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
    out = scaled_.data();
  }
  if (!device_live_) {
    // Kept for the device until it takes over (a second at most is wanted).
    early_.insert(early_.end(), out, out + frames * 2);
    constexpr size_t kSecond = 2 * kPlaybackRateHz;
    if (early_.size() > 2 * kSecond) early_.erase(early_.begin(), early_.end() - kSecond);
    return;
  }
  Queued();  // a queue that ran dry while we were away is counted before it fills
  sound_->Queue(out, frames);
}

void WindowHost::QueueSilence(int64_t frames) {
  silence_.assign(static_cast<size_t>(frames) * 2, 0);
  Play(silence_.data(), static_cast<size_t>(frames));
}

}  // namespace vk
