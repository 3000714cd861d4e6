// 16-bit stereo FLAC, lossless as the WAV and about half its size: frames of
// 4096 sound frames, each channel coded as FLAC's constant subframe (a
// silence), its fixed second-order predictor with Rice-coded residuals in
// 16 partitions, or verbatim, whichever is smallest; the stream's length is
// filled in at the end. Written from the format's description
// (xiph.org/flac/format.html), as a plain encoder: no LPC, no stereo
// decorrelation, no MD5 (all zero: "not computed", which the format allows).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "frontend/outputs/output_file.h"

namespace vk {

// The frames are coded in threads of their own and written in order, so
// that coding them costs the render nothing; the file is the threads'
// until Settle or Complete.
class FlacWriter {
 public:
  // Writes the stream's header to `file` (a stream OutputFile).
  FlacWriter(OutputFile& file, uint32_t rate_hz);
  ~FlacWriter();
  FlacWriter(const FlacWriter&) = delete;
  FlacWriter& operator=(const FlacWriter&) = delete;
  // Interleaved stereo, left first. Each FLAC frame is a unit of the file:
  // a failed write keeps whole frames. Throws HostError (a failed write of
  // an earlier frame).
  void Add(const int16_t* interleaved, size_t frames);
  // Waits until every whole frame given is written, and ends the thread:
  // then the file is the caller's again. Throws HostError as Add.
  void Settle();
  // The last, short frame, the length of every whole frame the file holds
  // (all of them, or as many as fitted before a write failed), and closes
  // the file. Throws HostError.
  void Complete();

  static constexpr uint32_t kBlockFrames = 4096;

 private:
  // Codes a frame into `bits` (its size the frame's); PutFrame writes it.
  void CodeFrame(std::vector<uint8_t>& bits, const int16_t* interleaved, uint32_t frames,
                 uint64_t number) const;
  void PutFrame(const std::vector<uint8_t>& bits, uint32_t frames);
  void WriteFrame(const int16_t* interleaved, uint32_t frames);  // both, here
  void Hand(std::vector<int16_t> block);
  void Code();   // a coder's thread
  void Throw();  // the failure a frame's write met, once

  OutputFile& file_;
  uint32_t rate_hz_;
  std::vector<int16_t> pending_;  // fewer than kBlockFrames frames, interleaved
  uint64_t frame_number_ = 0;
  // Where each written FLAC frame ends in the file and the sound frames up
  // to it, to count only whole frames when a write has failed.
  std::vector<std::pair<uint64_t, uint64_t>> frame_ends_;
  uint64_t bytes_ = 0, samples_ = 0;
  std::vector<uint8_t> bits_;  // the frame being made
  // Whole blocks handed to the coders, oldest first, with their frame
  // numbers; the number whose turn it is to be written; a write's failure.
  struct Block {
    std::vector<int16_t> samples;
    uint64_t number = 0;
  };
  std::mutex mutex_;
  std::condition_variable wake_, turned_;
  std::deque<Block> blocks_;
  uint64_t turn_ = 0;
  bool closing_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> coders_;
};

}  // namespace vk
