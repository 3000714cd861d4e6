#include "frontend/outputs/video_writer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "frontend/hosts/session.h"
#include "frontend/outputs/render.h"
#include "frontend/outputs/wav_writer.h"

extern char** environ;

namespace vk {

namespace {

// Runs ffmpeg with `args`, its standard input `input` (or /dev/null), its
// output into `output` (or /dev/null), its messages into `log`, in a process group of its own so
// that a Ctrl+C at the terminal reaches only us and we can finish the file. Returns the pid.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int input,
            const std::string& log, int output = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0)
    posix_spawn_file_actions_adddup2(&actions, input, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output >= 0)
    posix_spawn_file_actions_adddup2(&actions, output, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) errno = rc;
  return rc == 0 ? pid : -1;
}

// True when ffmpeg ended well; otherwise `how` says how it ended (for the
// message, when ffmpeg itself said nothing).
bool Succeeded(pid_t pid, std::string* how = nullptr) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno == EINTR) continue;
    if (how) *how = std::string("lost: ") + std::strerror(errno);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (how)
    *how = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                               : "exit status " + std::to_string(WEXITSTATUS(status));
  return false;
}

// The value after `flag` in ffmpeg's arguments (the codec after -c:v), or empty.
std::string ValueAfter(const std::vector<std::string>& args, const char* flag) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == flag) return args[i + 1];
  return "";
}

// False only when ffmpeg lists its encoders and `codec` is not among them;
// an ffmpeg that gives no list leaves the question to the encode itself.
bool MayHaveEncoder(const std::string& ffmpeg, const std::string& codec,
                    const std::string& folder) {
  const std::string list = folder + "/encoders.txt";
  const int out = open(list.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return true;
  const pid_t pid = Spawn(ffmpeg, {"-hide_banner", "-encoders"}, -1, "/dev/null", out);
  close(out);
  const bool listed = pid >= 0 && Succeeded(pid);
  std::ifstream in(list);
  bool any = false;
  for (std::string flags, name, rest; listed && in >> flags >> name && std::getline(in, rest);) {
    if (name == codec) return true;
    any = true;
  }
  return !any;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return "";
}

VideoFormat VideoFormatFor(const std::string& path, int width, int height, VideoQuality quality) {
  VideoFormat f;
  const std::string ext = std::filesystem::path(path).extension().string();
  if (ext == ".mp4") f.container = "mp4";
  if (ext == ".mkv") f.container = "matroska";
  if (ext == ".webm") f.container = "webm";
  f.width = width;
  f.height = height;
  f.quality = quality;
  return f;
}

std::vector<std::string> EncoderArgs(const VideoFormat& f, bool live) {
  const int q = static_cast<int>(f.quality);  // best, good, small
  // Scaled by ffmpeg, nearest neighbour, before the colour subsampling, to
  // BT.709 (and tagged so).
  std::vector<std::string> args = {
      "-vf",
      "scale=" + std::to_string(f.width) + ":" + std::to_string(f.height) +
          ":flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p",
      "-colorspace",
      "bt709",
      "-color_primaries",
      "bt709",
      "-color_trc",
      "bt709",
      "-color_range",
      "tv",
      "-aspect",
      "4:3"};
  if (f.container == "webm") {
    // VP9's real-time mode at its fastest, a row of blocks to each thread:
    // its other modes take many times the show's length for a grain that
    // changes on every picture. The best quality searches a little more.
    const char* crf[] = {"24", "32", "40"};
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf", crf[q], "-row-mt", "1",
                             "-deadline", "realtime", "-cpu-used", q == 0 && !live ? "6" : "8"});
  } else {
    // The grain on every picture is what costs the bits and the time: x264's
    // fastest preset, with its arithmetic coding back (a sixth smaller for
    // a tenth more time), keeps well ahead of the show; live, the fastest alone.
    const char* crf[] = {"16", "23", "28"};
    args.insert(args.end(), {"-c:v", "libx264", "-crf", crf[q], "-preset",
                             q == 0 && !live ? "superfast" : "ultrafast"});
    if (!live) args.insert(args.end(), {"-x264-params", "cabac=1"});
  }
  return args;
}

std::vector<std::string> SoundArgs(const VideoFormat& f) {
  if (f.container == "webm") return {"-c:a", "libopus", "-b:a", "192k"};
  if (f.container == "matroska") return {"-c:a", "flac"};
  return {"-c:a", "aac", "-b:a", "256k"};
}

void PipePicture(const Picture& picture, std::vector<uint8_t>& ppm) {
  char header[32];
  const int length = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", PictureWidth(picture),
                                   PictureHeight(picture));
  RenderRgb(picture, ppm);
  ppm.insert(ppm.begin(), header, header + length);
}

VideoWriter::VideoWriter(const std::string& path, bool live, const VideoFormat& format)
    : format_(format), path_(path) {
  if (format_.container.empty())
    throw HostError{"--video: " + path_ + " is neither .mp4, .mkv nor .webm"};
  ffmpeg_ = FindProgram("ffmpeg");
  if (ffmpeg_.empty())
    throw HostError{"--video needs ffmpeg, which is not installed (on Debian: apt install ffmpeg)"};
  target_ = OutputFile(path_, OutputFile::Kind::kWhole);
  const char* tmp = std::getenv("TMPDIR");
  const std::string temporary = std::string(tmp && *tmp ? tmp : "/tmp") + "/";
  // The folders of recordings whose writer was killed; a running one's lock keeps its own.
  RemoveLeftovers(temporary, kFolderPrefix);
  std::string folder = temporary + kFolderPrefix + "XXXXXX";
  if (!mkdtemp(folder.data()))
    throw HostError{"cannot make a temporary folder for " + path_ + " in " + folder + ": " +
                    std::strerror(errno)};
  folder_ = folder;
  folder_lock_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_lock_ >= 0) flock(folder_lock_, LOCK_EX);
  // A container this ffmpeg has no encoder for is refused before the show.
  for (const std::string& codec :
       {ValueAfter(EncoderArgs(format_, live), "-c:v"), ValueAfter(SoundArgs(format_), "-c:a")}) {
    if (!codec.empty() && !MayHaveEncoder(ffmpeg_, codec, folder_)) {
      RemoveFolder();
      throw HostError{"--video " + path_ + ": this ffmpeg cannot write " + format_.container +
                      " (it has no " + codec + " encoder)"};
    }
  }
  video_part_ = folder_ + "/video.mkv";
  audio_part_ = folder_ + "/audio.wav";
  joined_ = folder_ + "/joined.mp4";
  log_ = folder_ + "/ffmpeg.log";
  try {
    audio_ = OutputFile(audio_part_, OutputFile::Kind::kStream);
    WriteWavHeader(audio_, kWavRateHz);
  } catch (const HostError& e) {
    RemoveFolder();
    throw HostError{"cannot keep the sound for " + path_ + " (" + e.message + ")"};
  }
  // A reader gone away must be an error we see, not a signal that kills us.
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw HostError{"cannot make a pipe to ffmpeg"};
  std::vector<std::string> encode = {"-hide_banner", "-loglevel",     "error", "-y",
                                     "-f",           "image2pipe",    "-c:v",  "ppm",
                                     "-framerate",   kVideoFrameRate, "-i",    "-"};
  for (const std::string& a : EncoderArgs(format_, live)) encode.push_back(a);
  encode.insert(encode.end(), {"-f", "matroska", video_part_});
  encoder_ = Spawn(ffmpeg_, encode, fds[0], log_);
  close(fds[0]);
  pipe_ = fds[1];
  if (encoder_ < 0) {
    close(pipe_);
    pipe_ = -1;
    RemoveFolder();
    throw HostError{"cannot start " + ffmpeg_ + " for " + path_};
  }
  feeder_ = std::thread(&VideoWriter::Feed, this);
}

VideoWriter::~VideoWriter() {
  if (!finished_) {
    try {
      Finish();
    } catch (const HostError&) {
    }
  }
  RemoveFolder();
}

void VideoWriter::RemoveFolder() {
  if (folder_.empty()) return;
  audio_ = OutputFile();
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
  folder_.clear();
  if (folder_lock_ >= 0) close(folder_lock_);
  folder_lock_ = -1;
}

HostError VideoWriter::EncoderError(const std::string& what) const {
  std::ifstream log(log_);
  std::string line, last;
  while (std::getline(log, line))
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  if (last.empty() && !ended_.empty()) last = "ffmpeg " + ended_;
  return HostError{"ffmpeg could not " + what + " " + path_ +
                   (last.empty() ? "" : ": " + last.substr(0, 200))};
}

void VideoWriter::Frame(const Picture& picture) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return count_ < kSlots || broken_; });
  if (broken_) {
    lock.unlock();
    Finish();  // ends the encoder and says why
    return;
  }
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
      if (count_ == 0) return;
      const Slot& slot = slots_[head_];
      picture.mode = slot.mode;
      picture.pixels = slot.pixels.data();
      picture.dac = slot.dac.data();
    }
    PipePicture(picture, rgb);  // the slot stays ours until it is counted off
    const uint8_t* p = rgb.data();
    size_t left = rgb.size();
    while (left > 0) {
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
  if (!audio_.is_open()) return;
  try {
    WriteWavSamples(audio_, interleaved, frames);
  } catch (const HostError& e) {
    throw HostError{"cannot keep the sound for " + path_ + " (" + e.message + ")"};
  }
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
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
}

void VideoWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  StopEncoder();
  const bool encoded = encoder_ >= 0 && Succeeded(encoder_, &ended_);
  encoder_ = -1;
  std::string sound_error;
  try {
    CompleteWav(audio_, kWavRateHz);
  } catch (const HostError& e) {
    sound_error = e.message;
  }
  if (frames_ == 0) {
    target_.Discard();
    throw HostError{"no pictures were recorded for " + path_};
  }
  if (!sound_error.empty()) {
    target_.Discard();
    throw HostError{"cannot keep the sound for " + path_ + " (" + sound_error + ")"};
  }
  if (!encoded || broken_) {
    target_.Discard();
    throw EncoderError("encode");
  }
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-y"};
  // Opus begins with 312 samples at 48 kHz (6.5 ms) that the player drops,
  // and WebM cannot start before 0, so the muxer moves everything that much
  // later: the pictures go that much earlier to stay with the sound.
  if (audio_frames_ > 0 && ValueAfter(SoundArgs(format_), "-c:a") == "libopus")
    args.insert(args.end(), {"-itsoffset", "-0.0065"});
  args.insert(args.end(), {"-i", video_part_});
  if (audio_frames_ > 0) {
    args.insert(args.end(), {"-i", audio_part_, "-map", "0:v", "-map", "1:a"});
    for (const std::string& a : SoundArgs(format_)) args.push_back(a);
  }
  args.insert(args.end(), {"-c:v", "copy"});
  if (format_.container == "mp4") args.insert(args.end(), {"-movflags", "+faststart"});
  args.insert(args.end(), {"-f", format_.container, joined_});
  const pid_t joiner = Spawn(ffmpeg_, args, -1, log_);
  if (joiner < 0) ended_ = std::string("not started: ") + std::strerror(errno);
  if (joiner < 0 || !Succeeded(joiner, &ended_)) {
    target_.Discard();
    throw EncoderError("make");
  }
  // The joined file, copied into the named one, which then takes its name.
  std::ifstream joined(joined_, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  while (joined) {
    joined.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    target_.Append(chunk.data(), static_cast<size_t>(joined.gcount()));
  }
  if (joined.bad()) {
    target_.Discard();
    throw HostError{"cannot read back " + joined_ + " for " + path_};
  }
  target_.Commit();
}

}  // namespace vk
