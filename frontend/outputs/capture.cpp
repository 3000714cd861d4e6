/*
 * Writes a run's pictures and sound to the outputs the options ask for, and keeps the flag by
 * which a signal asks the run to stop. The constructor opens the outputs or, if one fails,
 * discards those already made. OnPicture then feeds the trace, the picture files and the video,
 * and OnAudio feeds the WAV, the FLAC and the video; an output not asked for is a closed file or a
 * null pointer and is passed over. Finish completes the outputs and lets errors through, while the
 * destructor completes what is left after an early end and swallows HostError.
 */
#include "frontend/outputs/capture.h"

#include <atomic>
#include <charconv>
#include <csignal>
#include <filesystem>

#include "frontend/hosts/session.h"
#include "frontend/outputs/flac_writer.h"
#include "frontend/outputs/render.h"
#include "frontend/outputs/wav_writer.h"

namespace vk {

namespace {

// Atomic because the handler can interrupt the program at any point. The handler does nothing but
// store to it, as little else is allowed inside a signal handler.
std::atomic<bool> g_interrupt{false};

void OnInterruptSignal(int) {
  g_interrupt = true;
}

}  // namespace

// The flags stay zero: the handler remains installed after the first signal, so a second Ctrl+C
// just sets the flag again, and without SA_RESTART a blocking system call it interrupts can return
// early with EINTR.
void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterruptSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() {
  return g_interrupt;
}

bool AsksForFiles(const Options& o) {
  for (const std::string* path :
       {&o.trace_path, &o.frames_dir, &o.wav_path, &o.flac_path, &o.gus_trace_path,
        &o.dump_tables_dir, &o.music_trace_path, &o.video_path})
    if (!path->empty()) return true;
  return false;
}

// The frames and tables directories and the video are not compared, so "-" given for one of them
// does not count here.
bool WritesStandardOutput(const Options& o) {
  for (const std::string* path :
       {&o.trace_path, &o.wav_path, &o.flac_path, &o.gus_trace_path, &o.music_trace_path})
    if (*path == kStandardOutputPath) return true;
  return false;
}

const char* StoppedMessage(const Options& options) {
  return AsksForFiles(options) ? "stopped; the files so far are complete" : "stopped";
}

Capture::Capture(const Options& options, bool live) : options_(options) {
  try {
    Open(live);
  } catch (const HostError&) {
    // The destructor does not run for an object whose constructor throws, so the clean-up has to
    // be called here.
    Discard();
    throw;
  }
}

void Capture::Open(bool live) {
  if (!options_.trace_path.empty())
    trace_ = OutputFile(options_.trace_path, OutputFile::Kind::kStream);
  if (!options_.frames_dir.empty()) {
    std::error_code ec;
    // True only when the directory was not there before. Discard relies on this to leave a
    // directory that already existed alone.
    made_frames_dir_ = std::filesystem::create_directories(options_.frames_dir, ec);
    if (ec || !std::filesystem::is_directory(options_.frames_dir))
      throw HostError{"cannot make the frames directory " + options_.frames_dir +
                      (ec ? ": " + ec.message() : "")};
    frames_ = std::make_unique<FrameFiles>(options_.frames_dir, options_.frames_4x3);
  }
  if (!options_.wav_path.empty()) {
    wav_ = OutputFile(options_.wav_path, OutputFile::Kind::kStream);
    WriteWavHeader(wav_, kWavRateHz);
  }
  if (!options_.flac_path.empty()) {
    flac_file_ = OutputFile(options_.flac_path, OutputFile::Kind::kStream);
    flac_ = std::make_unique<FlacWriter>(flac_file_, kWavRateHz);
  }
  if (!options_.video_path.empty())
    video_ = std::make_unique<VideoWriter>(
        options_.video_path, live,
        VideoFormatFor(options_.video_path, options_.video_width, options_.video_height,
                       options_.video_quality));
}

void Capture::Discard() {
  if (frames_) frames_->Discard();
  frames_.reset();
  trace_.Discard();
  wav_.Discard();
  // The FLAC writer goes before its file is discarded, since it writes to that file.
  flac_.reset();
  flac_file_.Discard();
  video_.reset();
  // With an error code, remove does not throw, so a failure here cannot take the place of the
  // HostError the constructor is passing on.
  std::error_code ec;
  if (made_frames_dir_) std::filesystem::remove(options_.frames_dir, ec);  // only when empty
}

// The run ended early (a failure, a stop): each file complete as far as it
// goes, in its place; one with nothing yet leaves the earlier file.
Capture::~Capture() {
  // Each output has its own try: an exception leaving a destructor would end the program, and a
  // failure in one file must not keep the next from being completed.
  if (wav_.is_open() && wav_.past_header()) {
    try {
      CompleteWav(wav_, kWavRateHz);
    } catch (const HostError&) {
    }
  }
  if (flac_) {
    try {
      flac_->Settle();  // the file is this thread's again
    } catch (const HostError&) {
    }
    if (flac_file_.past_header()) {
      try {
        flac_->Complete();
      } catch (const HostError&) {
      }
    }
  }
  if (video_) {
    std::unique_ptr<VideoWriter> video = std::move(video_);
    try {
      video->Finish();
    } catch (const HostError&) {
    }
  }
}

// Put off until the first picture, or Finish, because the column names come from the machine's
// watches, which the constructor does not have.
void Capture::WriteTraceHeader(const Machine& machine) {
  trace_row_.clear();
  AppendTraceHeader(trace_row_, machine.watches());
  trace_.Append(trace_row_);
  trace_.EndHeader();
  trace_header_written_ = true;
}

void AppendTraceHeader(std::string& out, const std::vector<Machine::Watch>& watches) {
  out.append("frame\ttime_s\tmode\thash");
  for (const Machine::Watch& w : watches) out.append("\t").append(w.name);
  out.push_back('\n');
}

namespace {

// Digits as printf writes them: at least `width`, zero-padded.
void AppendDigits(std::string& out, uint64_t value, int base, int width, bool upper = false) {
  // Room for the 20 decimal digits of the largest 64-bit value; base 2 would not fit.
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
  for (int n = static_cast<int>(end - digits); n < width; ++n) out.push_back('0');
  for (char* c = digits; c < end; ++c)
    out.push_back(upper && *c >= 'a' ? static_cast<char>(*c - 'a' + 'A') : *c);
}

void AppendSigned(std::string& out, int64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

void AppendTraceRow(std::string& out, uint64_t number, Nanos time, unsigned mode, uint64_t hash,
                    const std::vector<Machine::Watch>& watches) {
  AppendDigits(out, number, 10, 0);
  out.push_back('\t');
  // `time` must not be negative. The fraction is cut, not rounded: 2005000999 ns gives 2 and 5000
  // microseconds, padded to "2.005000".
  AppendSigned(out, time / kNanosPerSecond);
  out.push_back('.');
  AppendDigits(out, static_cast<uint64_t>(time % kNanosPerSecond / 1000), 10, 6);
  // Hexadecimal values end in h, so that a spreadsheet reads them as text.
  out.push_back('\t');
  AppendDigits(out, mode, 16, 2, true);
  out.append("h\t");
  AppendDigits(out, hash, 16, 16);
  out.push_back('h');
  // Same order as in AppendTraceHeader, so each value falls under its name.
  for (const Machine::Watch& w : watches) {
    out.push_back('\t');
    AppendSigned(out, Machine::ReadWatch(w));
  }
  out.push_back('\n');
}

void Capture::OnPicture(const Picture& picture, const Machine& machine) {
  if (trace_.is_open()) {
    if (!trace_header_written_) WriteTraceHeader(machine);
    trace_row_.clear();
    AppendTraceRow(trace_row_, picture.number, picture.time, static_cast<unsigned>(picture.mode),
                   PictureHash(picture), machine.watches());
    trace_.Append(trace_row_);
    trace_.EndUnit();
  }
  if (frames_) frames_->Add(picture);
  if (video_) {
    // From power-on the sound starts at time 0, a frame before the first
    // retrace: the screen as it was then (the same) fills that frame, so the
    // n-th video frame shows what the monitor showed from n frame times on.
    if (first_picture_ && options_.start_entry == 0) video_->Frame(picture);
    video_->Frame(picture);
  }
  first_picture_ = false;
}

// Takes no sample rate: the WAV and FLAC were opened at kWavRateHz, so the sound handed in must
// already be at that rate.
void Capture::OnAudio(const int16_t* samples, size_t frames) {
  if (wav_.is_open()) WriteWavSamples(wav_, samples, frames);
  if (flac_) flac_->Add(samples, frames);
  if (video_) video_->Audio(samples, frames);
}

// If a step throws, the later ones are skipped here, and the destructor still tries the sound and
// video outputs that remain.
void Capture::Finish(const Machine& machine) {
  if (frames_) frames_->Finish();
  if (trace_.is_open()) {
    // A run without a picture still gets its line of column names.
    if (!trace_header_written_) WriteTraceHeader(machine);
    trace_.Commit();
  }
  if (wav_.is_open()) CompleteWav(wav_, kWavRateHz);
  if (flac_) {
    std::unique_ptr<FlacWriter> flac = std::move(flac_);  // the destructor completes no more
    flac->Complete();
  }
  if (video_) {
    // Taken out of the member first, so that neither a second call nor the destructor after a
    // failure finishes the video again.
    std::unique_ptr<VideoWriter> video = std::move(video_);
    video->Finish();
  }
}

}  // namespace vk
