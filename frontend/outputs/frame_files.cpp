#include "frontend/outputs/frame_files.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "frontend/outputs/png_file.h"
#include "frontend/hosts/session.h"

namespace vk {

namespace {

int DefaultWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(cores) - 1, 1, 4);
}

}  // namespace

FrameFiles::FrameFiles(std::string dir, bool enlarge_4x3, int workers)
    : dir_(std::move(dir)), enlarge_(enlarge_4x3) {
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
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  for (std::thread& t : workers_) t.join();
}

std::string FrameFiles::PathOf(uint64_t number) const {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06" PRIu64 ".png", number);
  return dir_ + name;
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
  const std::string path = PathOf(slot.number);
  std::string error = "cannot encode " + path;
  // A picture the same as the one before is that one's file again.
  const bool ok =
      encoded && WriteFileBytes(path, slot.same_as_previous ? last_png_ : slot.png, error);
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
  std::unique_lock lock(mutex_);
  while (!failed_ && oldest_ < added_) WriteOldest(lock);
}

}  // namespace vk
