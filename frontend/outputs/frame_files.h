// Every displayed picture as DIR/frame-NNNNNN.png: indexed PNGs of the
// exact picture (or its 4:3 enlargement), encoded on worker threads and
// written in the order of the pictures.
//
// A run's frames are one set: they are made in a part inside DIR (see Part)
// and take their places together at the end (Finish, or when the writer
// goes after a stop or a failure), when the frames an earlier run left in
// DIR are removed, so that DIR never holds frames of two runs; one line says
// so. A run that made no frame leaves DIR as it was; so does a SIGKILL (the
// part stays for the next run to remove). DIR's other files are never touched.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/outputs/output_file.h"
#include "frontend/outputs/render.h"

namespace vk {

class FrameFiles {
 public:
  // `workers`: encoding threads; 0 picks one from the machine's processors.
  // Throws HostError when DIR's part cannot be made, or another running
  // program is writing frames there.
  FrameFiles(std::string dir, bool enlarge_4x3, int workers = 0);
  // Writes what is still queued and puts the frames in place (errors are
  // dropped), then stops the workers.
  ~FrameFiles();
  FrameFiles(const FrameFiles&) = delete;
  FrameFiles& operator=(const FrameFiles&) = delete;

  // Takes a copy of the picture. Throws HostError when an earlier picture's
  // file could not be written; no later picture is written after that.
  void Add(const Picture& picture);
  // Every picture added is written and the set takes its place; throws
  // HostError as Add does, or when a frame cannot take its place.
  void Finish();
  // Nothing is put in place: DIR stays as it was.
  void Discard();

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
  void Install();
  void StopWorkers();

  std::string dir_;
  bool enlarge_;
  Part part_;                        // the set being made
  std::vector<std::string> staged_;  // the names of its frames, in order
  bool installed_ = false;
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
