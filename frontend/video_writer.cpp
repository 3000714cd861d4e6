/*
 * Records pictures and sound through two runs of ffmpeg. Frame copies each picture into a ring of
 * slots, and the Feed thread enlarges the oldest one and writes it to the encoder's standard
 * input, while Audio appends to a WAV on the caller's thread. Finish must come after the last
 * picture and sample: it drains the ring, ends the encoder, completes the WAV and starts the
 * second run, which joins them. The ring's indices and the closing_ and broken_ flags are shared
 * between the threads under mutex_, and changed_ wakes whichever side is waiting.
 */
#include "frontend/video_writer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "frontend/render.h"
#include "frontend/session.h"
#include "frontend/wav_writer.h"

extern char** environ;

namespace vk {

namespace {

// Runs ffmpeg with `args`, its standard input `input` (or /dev/null), its
// messages into `log`, in a process group of its own so that a Ctrl+C at the
// terminal reaches only us and we can finish the file. Returns the pid.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int input,
            const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on descriptor 0 lacks the close-on-exec flag that the pipe's own descriptors
  // carry, so it survives into ffmpeg.
  if (input >= 0)
    posix_spawn_file_actions_adddup2(&actions, input, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Append mode lets the encoder and the later joining run share one log.
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  // Ignored signals stay ignored across exec, and the constructor ignores SIGPIPE in this process,
  // so the child needs its defaults restored.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // These pointers borrow from `program` and `args`, which outlive the spawn call. The list must
  // end with a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns its error number directly. A program that cannot be executed may instead
  // show up later as exit status 127, which Succeeded rejects.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return rc == 0 ? pid : -1;
}

bool Succeeded(pid_t pid) {
  int status = 0;
  // An interrupted wait is retried; giving up would leave the child unreaped and count a good run
  // as failed.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets a trailing colon yield one last empty entry, which stands for the current
  // directory: "/bin:" searches /bin, then ".".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    struct stat st;
    // Directories can pass the X_OK test too, hence the check for a regular file.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return "";
}

VideoWriter::VideoWriter(const std::string& path, bool live)
    : path_(path),
      video_part_(path + ".part-video.mp4"),
      audio_part_(path + ".part-audio.wav"),
      log_(path + ".ffmpeg.log") {
  ffmpeg_ = FindProgram("ffmpeg");
  if (ffmpeg_.empty())
    throw HostError{"--video needs ffmpeg, which is not installed (on Debian: apt install ffmpeg)"};
  audio_ = std::fopen(audio_part_.c_str(), "wb");
  if (!audio_) throw HostError{"cannot write " + audio_part_ + ": " + std::strerror(errno)};
  // A header for zero frames holds the place; Finish rewrites it once the length is known.
  WriteWavHeader(audio_, 0, kWavRateHz);
  std::remove(log_.c_str());
  // A reader gone away must be an error we see, not a signal that kills us.
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  // Close-on-exec keeps the write end out of the child. If ffmpeg inherited it, closing ours would
  // never give it an end of input.
  if (pipe2(fds, O_CLOEXEC) != 0) throw HostError{"cannot make a pipe to ffmpeg"};
  const std::string size = std::to_string(k43Width) + "x" + std::to_string(k43Height);
  encoder_ = Spawn(ffmpeg_,
                   {"-hide_banner",
                    "-loglevel",
                    "error",
                    "-y",
                    "-f",
                    "rawvideo",
                    "-pixel_format",
                    "rgb24",
                    "-video_size",
                    size,
                    "-framerate",
                    kVideoFrameRate,
                    "-i",
                    "-",
                    "-c:v",
                    "libx264",
                    "-preset",
                    live ? "ultrafast" : "veryfast",
                    "-crf",
                    "16",
                    "-pix_fmt",
                    "yuv420p",
                    "-f",
                    "mp4",
                    video_part_},
                   fds[0], log_);
  // With our copy of the read end closed, a write fails once the encoder is gone instead of
  // blocking on a full pipe.
  close(fds[0]);
  pipe_ = fds[1];
  if (encoder_ < 0) {
    close(pipe_);
    pipe_ = -1;
    throw HostError{"cannot start " + ffmpeg_};
  }
  // Started last, because Feed uses pipe_ as soon as a picture arrives.
  feeder_ = std::thread(&VideoWriter::Feed, this);
}

VideoWriter::~VideoWriter() {
  if (!finished_) {
    // An exception leaving a destructor would terminate the program, so a failure here goes
    // unreported; call Finish to learn of it.
    try {
      Finish();
    } catch (const HostError&) {
    }
  }
}

void VideoWriter::Frame(const Picture& picture) {
  std::unique_lock lock(mutex_);
  // Waits while all six slots are taken. broken_ must also end the wait, since Feed has then
  // returned and will free no more slots.
  changed_.wait(lock, [&] { return count_ < kSlots || broken_; });
  if (broken_) {
    // Finish locks mutex_ again through StopEncoder, which would deadlock if it were still held
    // here.
    lock.unlock();
    Finish();  // ends the encoder and says why
    return;
  }
  // The first free slot follows the waiting ones: head_ 4 and count_ 3 give (4 + 3) % 6 = 1.
  Slot& slot = slots_[(head_ + count_) % kSlots];
  slot.mode = picture.mode;
  std::memcpy(slot.pixels.data(), picture.pixels,
              picture.mode == VideoMode::kGraphics320x200 ? kScreenBytes : kTextBytes);
  std::memcpy(slot.dac.data(), picture.dac, kDacBytes);
  ++count_;
  ++frames_;
  changed_.notify_all();
}

// The feeding thread: each waiting picture, enlarged, down the pipe.
void VideoWriter::Feed() {
  std::vector<uint8_t> rgb;
  for (;;) {
    Picture picture;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return count_ > 0 || closing_; });
      // closing_ alone does not end the thread: pictures still waiting are written first.
      if (count_ == 0) return;
      // Frame writes only past the waiting slots, and count_ still includes this one, so its bytes
      // can be read after the lock is released.
      const Slot& slot = slots_[head_];
      picture.mode = slot.mode;
      picture.pixels = slot.pixels.data();
      picture.dac = slot.dac.data();
    }
    Upscale4x3(picture, rgb);  // the slot stays ours until it is counted off
    const uint8_t* p = rgb.data();
    size_t left = rgb.size();
    while (left > 0) {
      // A pipe may take only part of a picture, so the loop continues from where the last write
      // stopped.
      const ssize_t n = write(pipe_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
    std::lock_guard lock(mutex_);
    head_ = (head_ + 1) % kSlots;
    --count_;
    if (left > 0) broken_ = true;
    changed_.notify_all();
    if (broken_) return;
  }
}

void VideoWriter::Audio(const int16_t* interleaved, size_t frames) {
  // After Finish audio_ is null, and further samples are dropped silently.
  if (!audio_) return;
  if (!WriteWavSamples(audio_, interleaved, frames))
    throw HostError{"cannot write " + audio_part_ + ": " + std::strerror(errno)};
  audio_frames_ += frames;
}

// Lets the feeding thread finish what is waiting, then closes the pipe.
void VideoWriter::StopEncoder() {
  if (feeder_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      changed_.notify_all();
    }
    feeder_.join();
  }
  // Closed only after the join, because Feed writes to this descriptor. Closing it gives the
  // encoder its end of input.
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
}

void VideoWriter::Finish() {
  if (finished_) return;
  // Set before anything can throw, so the destructor does not repeat the work after a failure.
  finished_ = true;
  // Has to precede the wait for the encoder, which runs until its input ends. With the feeding
  // thread joined, broken_ can be read below without the lock.
  StopEncoder();
  const bool encoded = encoder_ >= 0 && Succeeded(encoder_);
  encoder_ = -1;
  const bool sound_ok = FinishWav(audio_, audio_frames_, kWavRateHz);
  std::fclose(audio_);
  audio_ = nullptr;
  if (!encoded || broken_ || !sound_ok || frames_ == 0) {
    std::remove(audio_part_.c_str());
    std::remove(video_part_.c_str());
    // Otherwise the log stays, because the error message refers to it.
    if (frames_ == 0) std::remove(log_.c_str());
    throw HostError{frames_ == 0 ? "no pictures were recorded for " + path_
                                 : "ffmpeg could not encode " + path_ + " (see " + log_ + ")"};
  }
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-y", "-i", video_part_};
  // Without samples the WAV is left out and the result has a picture track only.
  if (audio_frames_ > 0) {
    for (const char* a :
         {"-i", audio_part_.c_str(), "-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "256k"})
      args.emplace_back(a);
  }
  // The encoded video is copied, not encoded again; faststart moves the MP4's index to the front.
  for (const char* a : {"-c:v", "copy", "-movflags", "+faststart", "-f", "mp4", path_.c_str()})
    args.emplace_back(a);
  const pid_t joiner = Spawn(ffmpeg_, args, -1, log_);
  const bool joined = joiner >= 0 && Succeeded(joiner);
  std::remove(audio_part_.c_str());
  std::remove(video_part_.c_str());
  if (!joined) throw HostError{"ffmpeg could not make " + path_ + " (see " + log_ + ")"};
  std::remove(log_.c_str());
}

}  // namespace vk
