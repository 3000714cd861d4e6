#include "frontend/outputs/frame_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>

#include "frontend/hosts/session.h"
#include "frontend/outputs/png_file.h"

namespace vk {

namespace {

int DefaultWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(cores) - 1, 1, 4);
}

std::string NameOf(uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06" PRIu64 ".png", number);
  return name;
}

// frame-DIGITS.png: a frame, this run's or an earlier one's.
bool IsFrameName(const std::string& name) {
  constexpr size_t kHead = sizeof "frame-" - 1, kTail = sizeof ".png" - 1;
  if (name.size() <= kHead + kTail || name.compare(0, kHead, "frame-") != 0 ||
      name.compare(name.size() - kTail, kTail, ".png") != 0)
    return false;
  return std::all_of(name.begin() + kHead, name.end() - kTail,
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Writes `bytes` as `name` in the folder `dir_fd`; errno when it cannot.
bool WriteInto(int dir_fd, const std::string& name, const std::vector<uint8_t>& bytes) {
  const int fd = openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      const int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0;
}

}  // namespace

FrameFiles::FrameFiles(std::string dir, bool enlarge_4x3, int workers)
    : dir_(std::move(dir)),
      enlarge_(enlarge_4x3),
      part_(dir_ + "/frames", Part::Form::kFolder, "the frames folder " + dir_) {
  // Frames an older version of the program was making one at a time when
  // it was killed (.frame-NNNNNN.png.part-PID-N).
  RemoveLeftovers(dir_ + "/", ".frame-", ".png.part-");
  if (workers <= 0) workers = DefaultWorkers();
  // Two pictures a worker in flight keeps every worker busy while the
  // oldest is written.
  slots_.resize(static_cast<size_t>(workers) * 2 + 1);
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

FrameFiles::~FrameFiles() {
  try {
    Finish();
  } catch (const HostError&) {
  }
  StopWorkers();
}

void FrameFiles::StopWorkers() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void FrameFiles::Discard() {
  {
    std::lock_guard lock(mutex_);
    failed_ = true;  // nothing more is written
  }
  StopWorkers();
  installed_ = true;
  part_.Remove();
}

void FrameFiles::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return stop_ || next_encode_ < added_; });
    if (stop_) return;
    Slot& slot = slots_[next_encode_++ % slots_.size()];
    if (slot.same_as_previous) {
      slot.state = State::kDone;
      encoded_.notify_all();
      continue;
    }
    lock.unlock();
    const IndexedImage* image = &slot.image;
    if (enlarge_) {
      Upscale4x3(slot.image, slot.enlarged);
      image = &slot.enlarged;
    }
    const bool ok = EncodeIndexedPng(*image, slot.png);
    lock.lock();
    slot.state = ok ? State::kDone : State::kFailed;
    encoded_.notify_all();
  }
}

void FrameFiles::WriteOldest(std::unique_lock<std::mutex>& lock) {
  Slot& slot = slots_[oldest_ % slots_.size()];
  encoded_.wait(lock, [&] { return slot.state == State::kDone || slot.state == State::kFailed; });
  const bool encoded = slot.state == State::kDone;
  lock.unlock();
  const std::string name = NameOf(slot.number);
  std::string error = "cannot encode " + dir_ + "/" + name;
  // A picture the same as the one before is that one's file again.
  bool ok = encoded && WriteInto(part_.fd(), name, slot.same_as_previous ? last_png_ : slot.png);
  if (encoded && !ok) error = "cannot write " + dir_ + "/" + name + ": " + std::strerror(errno);
  if (ok) staged_.push_back(name);
  if (ok && !slot.same_as_previous) std::swap(slot.png, last_png_);
  lock.lock();
  slot.state = State::kFree;
  ++oldest_;
  if (!ok) {
    failed_ = true;
    throw HostError{error};
  }
}

void FrameFiles::Add(const Picture& picture) {
  std::unique_lock lock(mutex_);
  if (failed_) throw HostError{"cannot write the frames to " + dir_};
  // Whatever is ready goes out now; a full ring waits for its oldest.
  while (oldest_ < added_ && (added_ - oldest_ == slots_.size() ||
                              slots_[oldest_ % slots_.size()].state != State::kQueued))
    WriteOldest(lock);
  Slot& slot = slots_[added_ % slots_.size()];
  lock.unlock();
  slot.number = picture.number;
  RenderIndexed(picture, slot.image);
  // Held pictures (a still screen, a pause in the text) come often: about a
  // third of the show's. The previous slot keeps its picture until reused.
  const Slot& previous = slots_[(added_ + slots_.size() - 1) % slots_.size()];
  slot.same_as_previous = added_ > 0 && previous.image.width == slot.image.width &&
                          previous.image.height == slot.image.height &&
                          previous.image.palette == slot.image.palette &&
                          previous.image.pixels == slot.image.pixels;
  lock.lock();
  slot.state = State::kQueued;
  ++added_;
  queued_.notify_one();
}

void FrameFiles::Finish() {
  {
    std::unique_lock lock(mutex_);
    while (!failed_ && oldest_ < added_) WriteOldest(lock);
  }
  Install();
}

// The set takes its place: each frame over its namesake, then the earlier
// run's others go. A frame that cannot take its place stops it there.
void FrameFiles::Install() {
  if (installed_) return;
  installed_ = true;
  if (staged_.empty()) {
    part_.Remove();  // no frame: DIR as it was
    return;
  }
  std::set<std::string> earlier;
  if (DIR* d = opendir(dir_.c_str())) {
    while (const dirent* e = readdir(d)) {
      struct stat st {};
      if (IsFrameName(e->d_name) && fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode))
        earlier.insert(e->d_name);
    }
    closedir(d);
  }
  const size_t replaced = earlier.size();
  for (const std::string& name : staged_) {
    if (renameat(part_.fd(), name.c_str(), AT_FDCWD, (dir_ + "/" + name).c_str()) != 0) {
      const int error = errno;
      part_.Remove();
      throw HostError{"cannot write " + dir_ + "/" + name + ": " + std::strerror(error)};
    }
    earlier.erase(name);
  }
  for (const std::string& name : earlier) unlink((dir_ + "/" + name).c_str());
  part_.Remove();
  if (replaced > 0)
    std::fprintf(stderr,
                 "vornalisk: %s held %zu frames of an earlier run; this run's %zu took their "
                 "place\n",
                 dir_.c_str(), replaced, staged_.size());
}

}  // namespace vk
