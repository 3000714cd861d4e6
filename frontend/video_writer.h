// An MP4 made by ffmpeg: the pictures, at 4:3 (1600 x 1200, nearest
// neighbour), go down a pipe to one ffmpeg that encodes them as H.264; the
// sound is kept in a WAV beside it; Finish joins the two into the named file
// (AAC sound) and removes the parts. The enlarging and the pipe are the work
// of a thread of the writer's own, which only reads copies of the pictures;
// the emulation waits for it only when it falls a few pictures behind.
#pragma once

#include <sys/types.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"

namespace vk {

// Mode 13h's refresh, 25 175 000 / (800 x 449) Hz, as ffmpeg reads a rational.
inline constexpr char kVideoFrameRate[] = "25175000/359200";

// The path of an executable found through PATH, or empty.
std::string FindProgram(const std::string& name);

class VideoWriter {
 public:
  // Starts ffmpeg; throws HostError when it is missing or cannot start.
  // `live`: the pictures come in real time (the window), so the encoder
  // must keep up: x264's fastest preset, at a higher rate for the same quality.
  VideoWriter(const std::string& path, bool live);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // The next frame shows this picture.
  void Frame(const Picture& picture);
  void Audio(const int16_t* interleaved, size_t frames);
  // Ends the encoder and joins picture and sound; throws HostError on failure.
  void Finish();
  uint64_t frames() const { return frames_; }

 private:
  void StopEncoder();
  void Feed();

  // Copies of the pictures waiting for the feeding thread.
  struct Slot {
    VideoMode mode;
    std::array<uint8_t, kScreenBytes> pixels;
    std::array<uint8_t, kDacBytes> dac;
  };
  static constexpr size_t kSlots = 6;
  std::vector<Slot> slots_{kSlots};
  size_t head_ = 0, count_ = 0;
  bool closing_ = false;
  bool broken_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread feeder_;

  std::string path_, video_part_, audio_part_, log_;
  std::string ffmpeg_;
  pid_t encoder_ = -1;
  int pipe_ = -1;
  FILE* audio_ = nullptr;
  uint64_t frames_ = 0;
  uint64_t audio_frames_ = 0;
  bool finished_ = false;
};

}  // namespace vk
