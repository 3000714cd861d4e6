#include "frontend/outputs/video_writer.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// The most encoders a recording runs at once, whatever the machine.
constexpr int kMaxLanes = 8;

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

int EncoderLanes(const VideoFormat& f, bool live) {
  if (live || f.container != "webm") return 1;
  if (f.lanes > 0) return f.lanes;
  cpu_set_t cores;
  const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  return std::clamp(usable, 1, kMaxLanes);
}

std::vector<std::string> EncoderArgs(const VideoFormat& f, bool live, int lanes) {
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
    // VP8's real-time mode at its fastest, at a constant quality (the rate
    // only a ceiling that a picture never reaches). The grain that changes
    // on every picture costs VP9 at its fastest about 44 core-ms a picture
    // at 1600 x 1200, more than twice the show's pace on four cores; VP8
    // takes 13 to 18 on one, but its own threads keep only about two cores
    // busy, so a recording made as fast as it can go is cut into stretches,
    // one encoder each, one thread each (see VideoWriter).
    const char* crf[] = {"18", "32", "44"};
    args.insert(args.end(), {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "16", "-crf",
                             crf[q], "-b:v", "1000M"});
    if (lanes > 1) args.insert(args.end(), {"-threads", "1"});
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
  live_ = live;
  lane_count_ = EncoderLanes(format_, live);
  if (format_.chunk_pictures < 1) format_.chunk_pictures = 1;
  slots_.resize(lane_count_ == 1 ? kSlots
                                 : static_cast<size_t>(lane_count_ + 1) *
                                       static_cast<size_t>(format_.chunk_pictures));
  int pipe = -1;
  const pid_t first =
      StartEncoder(lane_count_ == 1 ? video_part_ : folder_ + "/" + StretchName(0), &pipe);
  if (first < 0) {
    RemoveFolder();
    throw HostError{"cannot start " + ffmpeg_ + " for " + path_};
  }
  lanes_.emplace_back(&VideoWriter::Lane, this, first, pipe);
  for (int i = 1; i < lane_count_; ++i) lanes_.emplace_back(&VideoWriter::Lane, this, -1, -1);
}

std::string VideoWriter::StretchName(uint64_t stretch) {
  char name[32];
  std::snprintf(name, sizeof name, "stretch-%06llu.mkv", static_cast<unsigned long long>(stretch));
  return name;
}

pid_t VideoWriter::StartEncoder(const std::string& output, int* pipe) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> encode = {"-hide_banner", "-loglevel", "error", "-y"};
  // Lanes side by side: each ffmpeg one thread (its scaling too).
  if (lane_count_ > 1) encode.insert(encode.end(), {"-filter_threads", "1"});
  encode.insert(encode.end(),
                {"-f", "image2pipe", "-c:v", "ppm", "-framerate", kVideoFrameRate, "-i", "-"});
  for (const std::string& a : EncoderArgs(format_, live_, lane_count_)) encode.push_back(a);
  encode.insert(encode.end(), {"-f", "matroska", output});
  const pid_t pid = Spawn(ffmpeg_, encode, fds[0], log_);
  close(fds[0]);
  if (pid < 0) {
    close(fds[1]);
    return -1;
  }
  *pipe = fds[1];
  return pid;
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
  changed_.wait(lock, [&] { return frames_ - oldest_ < slots_.size() || broken_; });
  if (broken_) {
    lock.unlock();
    Finish();  // ends the encoders and says why
    return;
  }
  Slot& slot = slots_[frames_ % slots_.size()];
  slot.mode = picture.mode;
  std::memcpy(slot.pixels.data(), picture.pixels,
              picture.mode == VideoMode::kGraphics320x200 ? kScreenBytes : kTextBytes);
  std::memcpy(slot.dac.data(), picture.dac, kDacBytes);
  slot.sent = false;
  ++frames_;
  changed_.notify_all();
}

bool VideoWriter::FeedPictures(int pipe, uint64_t first, uint64_t end) {
  std::vector<uint8_t> rgb;
  for (uint64_t n = first; n < end; ++n) {
    Picture picture;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return n < frames_ || closing_ || broken_; });
      if (broken_ || n >= frames_) return !broken_;
      const Slot& slot = slots_[n % slots_.size()];
      picture.mode = slot.mode;
      picture.pixels = slot.pixels.data();
      picture.dac = slot.dac.data();
    }
    PipePicture(picture, rgb);  // the slot stays ours until it is marked sent
    const uint8_t* p = rgb.data();
    size_t left = rgb.size();
    while (left > 0) {
      const ssize_t written = write(pipe, p, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      p += written;
      left -= static_cast<size_t>(written);
    }
    std::lock_guard lock(mutex_);
    slots_[n % slots_.size()].sent = true;
    while (oldest_ < frames_ && slots_[oldest_ % slots_.size()].sent) ++oldest_;
    changed_.notify_all();
    if (left > 0) return false;
  }
  return true;
}

void VideoWriter::Lane(pid_t pid, int pipe) {
  const uint64_t length = static_cast<uint64_t>(format_.chunk_pictures);
  uint64_t first = 0;  // the constructor's encoder takes the first stretch
  for (;;) {
    if (pid < 0) {
      uint64_t stretch = 0;
      {
        std::unique_lock lock(mutex_);
        stretch = next_stretch_++;
        first = stretch * length;
        changed_.wait(lock, [&] { return first < frames_ || closing_ || broken_; });
        if (broken_ || first >= frames_) return;
      }
      pid = StartEncoder(folder_ + "/" + StretchName(stretch), &pipe);
      if (pid < 0) {
        std::lock_guard lock(mutex_);
        if (ended_.empty()) ended_ = std::string("not started: ") + std::strerror(errno);
        broken_ = true;
        changed_.notify_all();
        return;
      }
    }
    const bool fed = FeedPictures(pipe, first, lane_count_ == 1 ? UINT64_MAX : first + length);
    close(pipe);
    std::string how;
    const bool encoded = Succeeded(pid, &how);
    pid = -1;
    if (!fed || !encoded) {
      std::lock_guard lock(mutex_);
      if (!encoded && ended_.empty()) ended_ = how;
      broken_ = true;
      changed_.notify_all();
      return;
    }
    if (lane_count_ == 1) return;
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

// Lets the lanes finish what is waiting; each closes its pipe and sees its ffmpeg end.
void VideoWriter::StopEncoder() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  for (std::thread& lane : lanes_)
    if (lane.joinable()) lane.join();
  lanes_.clear();
}

// The stretches end to end, each packet given its own picture's time (the
// stretches' files keep times to the millisecond, which summed would drift).
void VideoWriter::JoinStretches() {
  const uint64_t length = static_cast<uint64_t>(format_.chunk_pictures);
  const std::string list = folder_ + "/stretches.txt";
  {
    std::ofstream out(list);
    // Named beside the list, which is how ffmpeg finds them.
    for (uint64_t s = 0; s * length < frames_; ++s) out << "file '" << StretchName(s) << "'\n";
    if (!out) {
      broken_ = true;
      ended_ = "could not list the stretches";
      return;
    }
  }
  const pid_t joiner =
      Spawn(ffmpeg_,
            {"-hide_banner", "-loglevel", "error", "-y", "-f", "concat", "-safe", "0", "-i", list,
             "-c", "copy", "-bsf:v", std::string("setts=ts=N/(") + kVideoFrameRate + ")/TB", "-f",
             "matroska", video_part_},
            -1, log_);
  if (joiner < 0) ended_ = std::string("not started: ") + std::strerror(errno);
  if (joiner < 0 || !Succeeded(joiner, &ended_)) broken_ = true;
  // Each stretch is in the video part now; the folder need not hold the video twice.
  std::error_code ec;
  for (uint64_t s = 0; s * length < frames_; ++s)
    std::filesystem::remove(folder_ + "/" + StretchName(s), ec);
}

void VideoWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  StopEncoder();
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
  if (!broken_ && lane_count_ > 1) JoinStretches();
  if (broken_) {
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
