/*
 * Sends one run's pictures and sound to the outputs the options name: a tab-separated trace,
 * picture files, a WAV file and a video. The constructor opens them, OnPicture and OnAudio feed
 * whichever are open, and Finish completes them and throws if that fails. The destructor completes
 * what Finish did not reach. The signal flag and the latch for a run's start entry are also kept
 * here.
 */
#include "frontend/capture.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "frontend/render.h"
#include "frontend/session.h"
#include "frontend/wav_writer.h"

namespace vk {

namespace {

std::atomic<bool> g_interrupt{false};

void OnInterruptSignal(int) {
  // Only a store to the flag: little else is allowed inside a signal handler, so stopping is left
  // to code that polls InterruptRequested.
  g_interrupt = true;
}

}  // namespace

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

// Latches: once the "entry" watch has reached entry_, later values no longer matter. The watch's
// address is kept between calls, so the machine's list must stay in place.
bool StartPoint::Reached(const Machine& machine) {
  if (reached_) return true;
  if (!watch_) {
    for (const Machine::Watch& w : machine.watches())
      if (w.name == "entry") watch_ = &w;
    if (!watch_) return false;
  }
  reached_ = Machine::ReadWatch(*watch_) >= entry_;
  return reached_;
}

Capture::Capture(const Options& options, bool live) : options_(options) {
  try {
    Open(live);
  } catch (const HostError&) {
    // A constructor that throws gets no destructor call, so the files opened so far are closed and
    // removed here.
    Discard();
    throw;
  }
}

void Capture::Open(bool live) {
  if (!options_.trace_path.empty()) {
    trace_ = std::fopen(options_.trace_path.c_str(), "w");
    if (!trace_)
      throw HostError{"cannot write " + options_.trace_path + ": " + std::strerror(errno)};
  }
  if (!options_.frames_dir.empty()) {
    std::error_code ec;
    // False for a directory that already existed, so Discard removes only one made here.
    made_frames_dir_ = std::filesystem::create_directories(options_.frames_dir, ec);
    if (ec || !std::filesystem::is_directory(options_.frames_dir))
      throw HostError{"cannot make the frames directory " + options_.frames_dir};
    frames_ = std::make_unique<FrameFiles>(options_.frames_dir, options_.frames_4x3);
  }
  if (!options_.wav_path.empty()) {
    wav_ = std::fopen(options_.wav_path.c_str(), "wb");
    if (!wav_) throw HostError{"cannot write " + options_.wav_path + ": " + std::strerror(errno)};
    WriteWavHeader(wav_, 0, kWavRateHz);
  }
  // Last to open: if this throws, video_ is still empty and Discard has no video to handle.
  if (!options_.video_path.empty())
    video_ = std::make_unique<VideoWriter>(options_.video_path, live);
}

void Capture::Discard() {
  frames_.reset();
  if (trace_) {
    std::fclose(trace_);
    trace_ = nullptr;
    std::remove(options_.trace_path.c_str());
  }
  if (wav_) {
    std::fclose(wav_);
    wav_ = nullptr;
    std::remove(options_.wav_path.c_str());
  }
  std::error_code ec;
  if (made_frames_dir_) std::filesystem::remove(options_.frames_dir, ec);  // only when empty
}

// The run ended early (a failure, a stop): each file complete as far as it goes.
Capture::~Capture() {
  if (trace_) std::fclose(trace_);
  if (wav_) CloseWav();
  if (video_) {
    std::unique_ptr<VideoWriter> video = std::move(video_);
    try {
      video->Finish();
    } catch (const HostError&) {
    }
  }
}

bool Capture::CloseWav() {
  bool ok = false;
  // After a failed write wav_frames_ no longer tells what reached the file, so it is not used.
  if (wav_failed_) {
    ok = CloseWavAsWritten(wav_, kWavRateHz);
  } else {
    ok = FinishWav(wav_, wav_frames_, kWavRateHz);
    // fclose stands first in the test so that the file is closed even when FinishWav failed.
    ok = std::fclose(wav_) == 0 && ok;
  }
  wav_ = nullptr;
  return ok;
}

void Capture::WriteTraceHeader(const Machine& machine) {
  std::fputs("frame\ttime\tmode\thash", trace_);
  for (const Machine::Watch& w : machine.watches()) std::fprintf(trace_, "\t%s", w.name.c_str());
  std::fputc('\n', trace_);
  trace_header_written_ = true;
}

void Capture::OnPicture(const Picture& picture, const Machine& machine) {
  if (trace_) {
    if (!trace_header_written_) WriteTraceHeader(machine);
    // Nanoseconds print as seconds with six decimals, cut off, not rounded: 1234567890 gives
    // 1.234567.
    std::fprintf(trace_, "%" PRIu64 "\t%" PRId64 ".%06" PRId64 "\t%02X\t%016" PRIx64,
                 picture.number, picture.time / kNanosPerSecond,
                 picture.time % kNanosPerSecond / 1000, static_cast<unsigned>(picture.mode),
                 PictureHash(picture));
    for (const Machine::Watch& w : machine.watches())
      std::fprintf(trace_, "\t%" PRId64, Machine::ReadWatch(w));
    std::fputc('\n', trace_);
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

void Capture::OnAudio(const int16_t* samples, size_t frames) {
  if (wav_) {
    if (!WriteWavSamples(wav_, samples, frames)) {
      wav_failed_ = true;
      throw HostError{"cannot write " + options_.wav_path + ": " + std::strerror(errno)};
    }
    wav_frames_ += frames;
  }
  if (video_) video_->Audio(samples, frames);
}

void Capture::Finish(const Machine& machine) {
  if (frames_) frames_->Finish();
  if (trace_) {
    // A run without a single picture still gets its column names.
    if (!trace_header_written_) WriteTraceHeader(machine);
    if (std::fflush(trace_) != 0)
      throw HostError{"cannot write " + options_.trace_path + ": " + std::strerror(errno)};
  }
  if (wav_) {
    if (!CloseWav())
      throw HostError{"cannot write " + options_.wav_path + ": " + std::strerror(errno)};
  }
  if (video_) {
    // Moved out first, so that if Finish throws, the destructor finds video_ empty and does not
    // finish it twice.
    std::unique_ptr<VideoWriter> video = std::move(video_);
    video->Finish();
  }
}

}  // namespace vk
