// What both hosts can keep of a run: the trace, every picture as a PNG, the
// sound as a WAV and an MP4 of both. The host decides what it hands over; the
// capture writes it the same way for either host.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/cli/options.h"
#include "frontend/outputs/flac_writer.h"
#include "frontend/outputs/frame_files.h"
#include "frontend/outputs/output_file.h"
#include "frontend/outputs/video_writer.h"
#include "platform/machine.h"

namespace vk {

class Capture {
 public:
  // Opens every output; throws HostError when one cannot be made. `live`:
  // the pictures come in real time (see VideoWriter).
  explicit Capture(const Options& options, bool live = false);
  // Without Finish (a failure, a stop), each file is still closed complete
  // as far as it goes.
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  void OnPicture(const Picture& picture, const Machine& machine);
  void OnAudio(const int16_t* samples, size_t frames);
  // Writes the trace's rows so far at once, for a reader that follows it as
  // it grows (the page); throws HostError.
  void FlushTrace() {
    if (trace_.is_open()) trace_.Flush();
  }
  // Completes the files (sizes, the MP4); safe to call more than once.
  void Finish(const Machine& machine);
  // Closes and removes the files made (another output could not be made, so
  // nothing starts and nothing stays behind).
  void Discard();
  bool recording() const { return video_ || wav_.is_open() || flac_; }
  // Any file is being written.
  bool writing() const { return recording() || trace_.is_open() || frames_; }

 private:
  void Open(bool live);
  void WriteTraceHeader(const Machine& machine);

  Options options_;
  OutputFile trace_;
  bool trace_header_written_ = false;
  std::string trace_row_;  // kept, so that its room is made once
  OutputFile wav_;
  OutputFile flac_file_;
  std::unique_ptr<FlacWriter> flac_;
  bool made_frames_dir_ = false;
  std::unique_ptr<VideoWriter> video_;
  bool first_picture_ = true;
  std::unique_ptr<FrameFiles> frames_;
};

// One row of the trace, its newline included: the picture's number, its time
// in seconds to the microsecond, its mode (two hexadecimal digits at least)
// and hash (sixteen), each ending in h, then each watch's value; tab-separated.
// By hand, as printf's %u, %d.%06d, %02X and %016x would write them: a row
// for every picture, and printf cost several times the row's other work.
void AppendTraceRow(std::string& out, uint64_t number, Nanos time, unsigned mode, uint64_t hash,
                    const std::vector<Machine::Watch>& watches);
// The trace's first line, its newline included: the columns' names.
void AppendTraceHeader(std::string& out, const std::vector<Machine::Watch>& watches);

// True when the options ask for any file (a trace, pictures, sound, tables).
bool AsksForFiles(const Options& options);
// True when an output goes to the standard output (its path is "-"): the
// console's copy goes to the standard error then.
bool WritesStandardOutput(const Options& options);
// What a stop (Ctrl+C) says: whether the files asked for are complete so far.
const char* StoppedMessage(const Options& options);

// Ctrl+C (and SIGTERM) ask the program to stop; the hosts look at each
// picture and unwind with Interrupted, finishing their files.
struct Interrupted {};
void CatchInterrupts();
bool InterruptRequested();

}  // namespace vk
