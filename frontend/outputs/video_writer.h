// A video made by ffmpeg: the pictures go down a pipe to ffmpeg, which
// scales them to the recording's size (4:3, nearest neighbour) and encodes
// them; the sound is kept in a WAV; Finish joins the two and the file takes
// the named one's place. The parts and ffmpeg's messages live in a private
// temporary folder that goes with the writer; the named file is made (under
// a temporary name beside it) before the first picture, so that a target
// that cannot be written is found before the show, not after it. The
// enlarging and the pipes are the work of threads of the writer's own, which
// only read copies of the pictures; the emulation waits for them only when
// it runs a ring of copies ahead of them.
//
// One ffmpeg encodes the whole recording, except where its encoder keeps
// too few cores busy (VP8 in a WebM made as fast as it can go): there the
// pictures are cut into stretches of `chunk_pictures`, each its own ffmpeg
// (each stretch begins with a key frame), `lanes` of them at once, and the
// stretches are put end to end, every picture at its own frame time.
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
  // Where the recording is encoded in stretches: pictures in each, and how
  // many encode at once (0: one for each core this process may use).
  int chunk_pictures = 128;  // VP8's own key frame distance
  int lanes = 0;
};
VideoFormat VideoFormatFor(const std::string& path, int width, int height, VideoQuality quality);
// How many ffmpegs encode at once: 1 (one for the whole recording) unless
// the encoder is one that is cut into stretches and the pictures do not come
// in real time.
int EncoderLanes(const VideoFormat& format, bool live);
// ffmpeg's arguments for the picture (scaling, colour tags, the encoder) and
// for the sound in the finished file.
std::vector<std::string> EncoderArgs(const VideoFormat& format, bool live, int lanes = 1);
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
  // A lane's thread: its encoder's pictures down its pipe, then, when the
  // recording is cut into stretches, the next stretch not yet taken, and so on.
  void Lane(pid_t pid, int pipe);
  // Pictures [first, end) down `pipe`; false when the pipe broke.
  bool FeedPictures(int pipe, uint64_t first, uint64_t end);
  // ffmpeg encoding what comes down a new pipe into `output`; -1 when it did not start.
  pid_t StartEncoder(const std::string& output, int* pipe);
  // The stretches put end to end into the video part.
  void JoinStretches();
  static std::string StretchName(uint64_t stretch);
  // The error for the named file, with the last thing ffmpeg said.
  HostError EncoderError(const std::string& what) const;
  void RemoveFolder();

  // Copies of the pictures waiting for the lanes: picture n in slot n % size,
  // from the oldest one not yet sent (`oldest_`) to the newest (`frames_` - 1).
  struct Slot {
    VideoMode mode;
    std::array<uint8_t, kScreenBytes> pixels;
    std::array<uint8_t, kDacBytes> dac;
    bool sent;
  };
  // One encoder's few pictures of slack; lanes hold one more stretch than
  // there are lanes, so that each has its whole stretch while the next fills.
  static constexpr size_t kSlots = 6;
  std::vector<Slot> slots_;
  uint64_t oldest_ = 0;
  uint64_t next_stretch_ = 1;  // the first goes to the encoder the constructor starts
  bool closing_ = false;
  bool broken_ = false;  // a pipe broke, or an encoder failed or did not start
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> lanes_;
  int lane_count_ = 1;
  bool live_ = false;

  VideoFormat format_;
  // The temporary folder's name begins so; it is locked (flock) while its
  // writer runs, so that a later recording removes it only once that writer is gone.
  static constexpr char kFolderPrefix[] = "vornalisk-video-";
  std::string path_, folder_, video_part_, audio_part_, joined_, log_;
  int folder_lock_ = -1;
  std::string ffmpeg_;
  OutputFile target_;
  OutputFile audio_;
  uint64_t frames_ = 0;
  uint64_t audio_frames_ = 0;
  bool finished_ = false;
  std::string ended_;  // how an ffmpeg that failed ended, when it said nothing
};

}  // namespace vk
