// The window host (SDL2): shows each picture, turns window keys into the
// machine's keys and paces virtual time against the sound the listener hears.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "frontend/cli/options.h"
#include "platform/host.h"

namespace vk {

// The host's monotonic time, and the means to let it pass.
class HostTime {
 public:
  virtual ~HostTime() = default;
  virtual Nanos Now() = 0;
  virtual void Sleep(Nanos duration) = 0;
};

// A sound device fed through a queue (16-bit stereo at kPlaybackRateHz).
class SoundOut {
 public:
  virtual ~SoundOut() = default;
  virtual void Queue(const int16_t* samples, size_t frames) = 0;
  // Frames handed over and not yet taken by the device.
  virtual int64_t Queued() = 0;
  // Starts (or pauses) the device taking from the queue; it opens paused.
  virtual void Play(bool on) = 0;
  // Drops what waits in the queue.
  virtual void Clear() = 0;
  // Frames the device takes at a time.
  virtual int64_t BlockFrames() const = 0;
};

// What a run uses instead of the machine's own clock and SDL's sound device
// (a test drives both); empty members keep the real ones.
struct WindowDevices {
  HostTime* time = nullptr;
  // Opens the sound device; null for none.
  std::function<std::unique_ptr<SoundOut>()> open_sound;
  // Told of each picture as it is drawn, with the host time.
  std::function<void(const Picture&, Nanos)> shown;
};

// Plays the show in a window; returns the process exit code.
int RunWindow(const Options& options, const WindowDevices& devices = {});

}  // namespace vk
