// An MP4 made by ffmpeg: the pictures, at 4:3 (1600 x 1200, nearest
// neighbour), go down a pipe to one ffmpeg that encodes them as H.264; the
// sound is kept in a WAV; Finish joins the two (AAC sound) and the MP4 takes
// the named file's place. The parts and ffmpeg's messages live in a private
// temporary folder that goes with the writer; the named file is made (under
// a temporary name beside it) before the first picture, so that a target
// that cannot be written is found before the show, not after it. The enlarging and the pipe are the
// work of a thread of the writer's own, which only reads copies of the pictures; the emulation
// waits for it only when it falls a few pictures behind.
#pragma once

#include <sys/types.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/cli/options.h"
#include "frontend/outputs/output_file.h"
#include "platform/host.h"

namespace vk {

// Mode 13h's refresh, 25 175 000 / (800 x 449) Hz, as ffmpeg reads a rational.
inline constexpr char kVideoFrameRate[] = "25175000/359200";

// The recording's form: its container from the file's extension (empty when
// it is none ffmpeg is asked to write here), its size and quality.
struct VideoFormat {
  std::string container;  // ffmpeg's name: mp4, matroska, webm
  int width = 1600, height = 1200;
  VideoQuality quality = VideoQuality::kGood;
};
VideoFormat VideoFormatFor(const std::string& path, int width, int height, VideoQuality quality);
// ffmpeg's arguments for the picture (scaling, colour tags, the encoder) and
// for the sound in the finished file.
std::vector<std::string> EncoderArgs(const VideoFormat& format, bool live);
std::vector<std::string> SoundArgs(const VideoFormat& format);
// The picture as the pipe carries it: at its own size (320 x 200, text
// mode's 640 x 400) as a binary PPM, whose header tells ffmpeg the size of
// each picture; ffmpeg scales them all to the recording's size.
void PipePicture(const Picture& picture, std::vector<uint8_t>& ppm);

// The path of an executable found through PATH, or empty.
std::string FindProgram(const std::string& name);

class VideoWriter {
 public:
  // Starts ffmpeg; throws HostError when it is missing or cannot start.
  // `live`: the pictures come in real time (the window), so the encoder
  // must keep up: x264's fastest preset, at a higher rate for the same quality.
  VideoWriter(const std::string& path, bool live, const VideoFormat& format);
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
  // The error for the named file, with the last thing ffmpeg said.
  HostError EncoderError(const std::string& what) const;
  void RemoveFolder();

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

  VideoFormat format_;
  // The temporary folder's name begins so; it is locked (flock) while its
  // writer runs, so that a later recording removes it only once that writer is gone.
  static constexpr char kFolderPrefix[] = "vornalisk-video-";
  std::string path_, folder_, video_part_, audio_part_, joined_, log_;
  int folder_lock_ = -1;
  std::string ffmpeg_;
  OutputFile target_;
  pid_t encoder_ = -1;
  int pipe_ = -1;
  OutputFile audio_;
  uint64_t frames_ = 0;
  uint64_t audio_frames_ = 0;
  bool finished_ = false;
  std::string ended_;  // how an ffmpeg that failed ended, when it said nothing
};

}  // namespace vk
