// An MP4 made by ffmpeg: the pictures go down a pipe to one ffmpeg that
// encodes them as H.264; the sound is kept in a WAV beside it; Finish joins
// the two into the named file (AAC sound) and removes the parts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vk {

// The recording's picture: 4:3 at 1600 x 1200, nearest neighbour.
inline constexpr int kVideoWidth = 1600;
inline constexpr int kVideoHeight = 1200;
// Mode 13h's refresh, 25 175 000 / (800 x 449) Hz, as ffmpeg reads a rational.
inline constexpr char kVideoFrameRate[] = "25175000/359200";

// The path of an executable found through PATH, or empty.
std::string FindProgram(const std::string& name);

class VideoWriter {
 public:
  // Starts ffmpeg; throws HostError when it is missing or cannot start.
  explicit VideoWriter(const std::string& path);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // One picture, kVideoWidth x kVideoHeight RGB.
  void Frame(const std::vector<uint8_t>& rgb);
  void Audio(const int16_t* interleaved, size_t frames);
  // Ends the encoder and joins picture and sound; throws HostError on failure.
  void Finish();
  uint64_t frames() const { return frames_; }

 private:
  void StopEncoder();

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
