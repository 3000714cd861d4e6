// Every displayed picture as DIR/frame-NNNNNN.png: indexed PNGs of the
// exact picture (or its 4:3 enlargement), encoded on worker threads and
// written in the order of the pictures.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/outputs/render.h"

namespace vk {

class FrameFiles {
 public:
  // `workers`: encoding threads; 0 picks one from the machine's processors.
  FrameFiles(std::string dir, bool enlarge_4x3, int workers = 0);
  // Writes what is still queued (errors are dropped), then stops the workers.
  ~FrameFiles();
  FrameFiles(const FrameFiles&) = delete;
  FrameFiles& operator=(const FrameFiles&) = delete;

  // Takes a copy of the picture. Throws HostError when an earlier picture's
  // file could not be written; no later picture is written after that.
  void Add(const Picture& picture);
  // Every picture added is written; throws HostError as Add does.
  void Finish();

 private:
  enum class State { kFree, kQueued, kDone, kFailed };
  struct Slot {
    uint64_t number = 0;
    IndexedImage image;
    IndexedImage enlarged;
    std::vector<uint8_t> png;
    bool same_as_previous = false;  // then no encoding: the previous file's bytes again
    State state = State::kFree;
  };

  void Work();
  void WriteOldest(std::unique_lock<std::mutex>& lock);  // waits for it
  std::string PathOf(uint64_t number) const;

  std::string dir_;
  bool enlarge_;
  std::vector<Slot> slots_;
  std::vector<std::thread> workers_;
  std::vector<uint8_t> last_png_;  // the file last written (the caller's thread only)
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable encoded_;
  uint64_t oldest_ = 0;       // the first picture not yet written
  uint64_t next_encode_ = 0;  // the first picture no worker has taken
  uint64_t added_ = 0;
  bool stop_ = false;
  bool failed_ = false;
};

}  // namespace vk
