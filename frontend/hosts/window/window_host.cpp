#include "frontend/hosts/window/window_host.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/cli/config.h"
#include "frontend/cli/part_list.h"
#include "frontend/hosts/session.h"
#include "frontend/hosts/window/window.h"
#include "frontend/module/module_info.h"
#include "platform/host.h"

namespace vk {

WindowHost::WindowHost(const Options& options, const WindowDevices& devices)
    : options_(options), first_options_(options), start_(StartOf(options)), devices_(devices) {
  time_ = devices.time ? devices.time : &steady_;
  // Ctrl+C is ours to handle, so that the files are finished first.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  bool opened = false;
  {
    const LibrariesQuiet quiet(options.verbose);
    opened = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0 && !NoRealDisplay();
  }
  if (!opened) {
    if (options.verbose) std::fprintf(stderr, "vornalisk: SDL says: %s\n", SDL_GetError());
    SDL_Quit();
    throw HostError{
        "the window needs a display and none could be opened; use --headless to "
        "run without one"};
  }
  int width = options.window_width, height = options.window_height;
  if (width <= 0 || height <= 0) WindowSize(options.scale, options.aspect, width, height);
  muted_ = options.mute;
  osd_ = options.osd;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  fullscreen_ = options.fullscreen;
  // Named only once the renderer is made: making it may replace the window.
  window_ =
      SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window_) throw HostError{SdlError("cannot open a window")};
  first_size_ = windowed_size_ = {width, height};
  SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
  SetIcon();
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) throw HostError{SdlError("cannot draw in the window")};
  if (options.verbose) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    std::fprintf(stderr, "vornalisk: drawing with SDL's %s renderer\n", info.name);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  OpenSound();
  capture_ = std::make_unique<Capture>(options, /*live=*/true);
  CatchInterrupts();
  UpdateTitle();
  move_began_ = time_->Now();  // --start-entry and --start-time are reached from here
}

WindowHost::~WindowHost() {
  sound_.reset();
  for (SDL_Texture* t :
       {sources_[0], sources_[1], sharp_, osd_texture_, help_texture_, song_texture_})
    if (t) SDL_DestroyTexture(t);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void WindowHost::OnPicture(const Picture& picture) {
  Machine& machine = CurrentMachine();
  entry_ = Entry(machine);
  if (!start_.Reached(machine, waited_)) {
    // On at full speed, unseen and unheard; the window's events are looked
    // at now and then on the way (each look costs a trip to the display).
    if (const Nanos now = time_->Now(); now - pumped_at_ >= kUnseenPumpNanos) {
      pumped_at_ = now;
      Pump(machine);
    }
    return;
  }
  Pump(machine);
  if (!started_) Start(start_.from_power_on() ? 0 : picture.time);
  ++pictures_made_;
  capture_->OnPicture(picture, machine);
  if (recording_) recording_->OnPicture(picture, machine);
  // The trace is written out as it goes, for one who follows it.
  if (const Nanos now = time_->Now(); now - trace_flushed_ >= kNanosPerSecond) {
    capture_->FlushTrace();
    trace_flushed_ = now;
  }
  kept_[next_kept_].Keep(picture);
  next_kept_ = (next_kept_ + 1) % kKeptPictures;
  if (const int64_t silence = stream_.SilenceToReach(picture.time)) QueueSilence(silence);
  // Let the listener catch up: show what is heard while the queue is full,
  // sleeping until the next thing is due. A short queue is filled first
  // (presenting may wait for the display), unless nothing has been drawn
  // for a while.
  for (;;) {
    const int64_t queued = Queued();
    const bool behind = !paused_ && !AudioStream::FarEnoughAhead(queued);
    if (!behind || time_->Now() - drawn_at_ >= kLongestUndrawn) ShowHeard(Heard(queued));
    if (behind) break;
    time_->Sleep(UntilDue(queued));
    Pump(machine);
  }
}

void WindowHost::OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) {
  if (!started_) {
    if (!start_.reached()) return;
    Start(0);  // from power-on: the sound comes before the first picture
  }
  if (rate_hz != kPlaybackRateHz && !rate_warned_) {
    std::fprintf(stderr, "vornalisk: the card plays at %u Hz; the window plays %" PRId64 " Hz\n",
                 rate_hz, kPlaybackRateHz);
    rate_warned_ = true;
  }
  capture_->OnAudio(samples, frames);
  if (recording_) recording_->OnAudio(samples, frames);
  Play(samples, frames);
}

void WindowHost::OnTraceRow(const char*, const TraceField* fields, size_t count) {
  int channels = 0;
  for (size_t i = 0; i < count; ++i) {
    const char* name = fields[i].name;
    if (std::strcmp(name, "order") == 0) song_order_ = fields[i].value;
    if (std::strcmp(name, "row") == 0) song_row_ = fields[i].value;
    if (std::strcmp(name, "pattern") == 0) song_pattern_ = fields[i].value;
    if (std::strcmp(name, "speed") == 0) song_speed_ = fields[i].value;
    // The channels' columns: v0 (volume), s0 (sample), ... v7, s7.
    if ((name[0] == 'v' || name[0] == 's') && name[1] >= '0' && name[1] <= '7' && name[2] == 0) {
      const int c = name[1] - '0';
      (name[0] == 'v' ? channel_volume_ : channel_sample_)[c] = fields[i].value;
      channels = std::max(channels, c + 1);
    }
  }
  song_channels_ = channels;
}

void WindowHost::OnStartupComplete() {
  startup_done_ = true;
  if (started_) HandOverToDevice();
}

void WindowHost::OnConsole(uint8_t character) {
  PutConsole(static_cast<char>(character));
  mid_line_ = character != '\n';
  FlushConsole();
}

bool WindowHost::WaitForKey(Machine& machine) {
  FlushConsole();
  // Time goes on while the person thinks; pictures keep coming (and pace
  // it, once the presentation has started).
  while (!machine.BiosKeyWaiting()) {
    TypePipedInput(machine);
    if (machine.BiosKeyWaiting()) break;
    if (!start_.reached()) {
      Pump(machine);
      KeptPicture now;
      now.Keep(machine.CurrentPicture());
      Draw(now);
      time_->Sleep(10'000'000);
    }
    machine.Advance(kWaitStep);
    waited_ += kWaitStep;
  }
  return true;
}

void WindowHost::TypePipedInput(Machine& machine) {
  if (stdin_done_) return;
  if (isatty(STDIN_FILENO)) {
    stdin_done_ = true;
    return;
  }
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (poll(&in, 1, 0) <= 0 || !(in.revents & (POLLIN | POLLHUP))) return;
  char buffer[64];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n <= 0) {
    stdin_done_ = true;  // the end, or nothing to read from
    return;
  }
  machine.TypeKeys(std::string(buffer, static_cast<size_t>(n)));
}

void WindowHost::Finish(const Machine& machine, bool drain) {
  if (drain && device_live_ && !paused_) {
    for (int i = 0; i < 100 && sound_->Queued() > 0; ++i) time_->Sleep(5'000'000);
  }
  FlushConsole();
  RememberSettings();  // first: a file that fails below must not lose them
  capture_->Finish(machine);
  StopRecording(machine);
  if (options_.verbose) {
    std::fprintf(stderr, "vornalisk: %" PRIu64 " of %" PRIu64 " pictures shown", pictures_shown_,
                 pictures_made_);
    if (sound_) std::fprintf(stderr, ", %" PRIu64 " sound underruns", underruns_.count());
    std::fputc('\n', stderr);
  }
}

int WindowHost::Entry(const Machine& machine) {
  int entry = 0;
  for (const Machine::Watch& w : machine.watches()) {
    if (w.name == "entry") entry = static_cast<int>(Machine::ReadWatch(w));
    if (w.name == "PartClock") part_row_ = Machine::ReadWatch(w);
  }
  return entry;
}

namespace {}  // namespace

void WindowHost::RememberSettings() {
  if (options_.no_config || options_.config_path.empty()) return;
  const Options& first = first_options_;
  auto yes = [](bool b) { return std::string(b ? "yes" : "no"); };
  std::vector<std::pair<std::string, std::string>> changed;
  if (options_.volume_percent != first.volume_percent)
    changed.emplace_back("volume", std::to_string(options_.volume_percent));
  if (muted_ != first.mute) changed.emplace_back("mute", yes(muted_));
  if (osd_ != first.osd) changed.emplace_back("osd", yes(osd_));
  if (fullscreen_ != first.fullscreen) changed.emplace_back("fullscreen", yes(fullscreen_));
  if (windowed_size_ != first_size_)
    changed.emplace_back("window-size", std::to_string(windowed_size_.first) + "x" +
                                            std::to_string(windowed_size_.second));
  if (changed.empty()) return;
  std::string error;
  if (!WriteConfig(options_.config_path, changed, error))
    std::fprintf(stderr, "vornalisk: the window's settings were not kept: %s\n", error.c_str());
}

void WindowHost::MeasureShow(const Options& run) {
  show_length_ = 0;
  if (run.music_only) return;  // no show: the song panel has no bar
  try {
    const std::vector<PartTiming> parts = MeasureParts(run);
    if (!parts.empty()) show_length_ = parts.back().begins + parts.back().length;
  } catch (const HostError&) {
    // The run itself says what is wrong; the display does without the length.
  }
}

void WindowHost::BeginRun(const StartPoint& to, const Checkpoint* from) {
  start_ = to;
  started_ = false;
  startup_done_ = false;  // a run from a saved one hears it at once
  paused_ = false;
  waited_ = from ? from->waited : 0;
  entry_ = 0;
  part_row_ = song_order_ = song_row_ = 0;
  for (KeptPicture& k : kept_) k.valid = false;
  next_kept_ = 0;
  has_shown_ = false;  // the new run numbers its pictures from 0 again
  presses_ = {};
  early_.clear();
  UpdateTitle();
}

int RunWindow(const Options& options, const WindowDevices& devices) {
  std::unique_ptr<WindowHost> host;
  Options run = options;  // what the next run of the show is given
  auto session = std::make_unique<Session>(run);
  // Each entry's start, for moves back: a run goes on from the latest one
  // before where it is asked to go, not from power-on.
  Checkpoints saved([&host] { return host->waited(); });
  session->SaveRunsInto(&saved);
  const auto title_song = [&](WindowHost& h) {
    h.SetSong(ModuleTitle(session->module()), ModuleOrders(session->module()));
  };
  const Checkpoint* resume_from = nullptr;
  int code = 0;
  bool drain = false;
  std::string stopped;
  try {
    try {
      host = std::make_unique<WindowHost>(options, devices);
      host->set_saved(&saved);
      title_song(*host);
    } catch (const HostError&) {
      session->DiscardCardTrace();
      throw;
    }
    host->MeasureShow(run);
    for (;;) {
      try {
        code = session->Run(*host, resume_from);
        resume_from = nullptr;
        if (!options.loop || AsksForFiles(options)) {
          drain = true;
          break;
        }
        // --loop: the show again, in this window, from where it began
        // (--start-entry, --start-time), with the same answers at the dialogue.
        run.type_keys += host->TakeTyped();
        host->StopRecording(session->machine());  // it holds the run that ended
        const double gain_db = session->gain_db();
        session.reset();
        resume_from = saved.Before(StartOf(options));
        host->BeginRun(StartOf(options), resume_from);
        session = std::make_unique<Session>(run, true, gain_db);
        session->SaveRunsInto(&saved);
      } catch (const MoveBack& back) {
        // The show cannot go back: it runs again from its start, in this
        // window, with the same answers at the dialogue, going at full
        // speed to where the person asked.
        run.type_keys += host->TakeTyped();
        std::optional<double> gain_db = session->gain_db();
        if (!back.module.empty()) {
          run.module_path = back.module;
          gain_db.reset();  // a new module is measured anew
          saved.Clear();
        }
        session.reset();
        resume_from = saved.Before(back.to);
        host->BeginRun(back.to, resume_from);
        session = std::make_unique<Session>(run, true, gain_db);
        session->SaveRunsInto(&saved);
        title_song(*host);
        if (!back.module.empty()) {
          host->MeasureShow(run);
          host->Say("playing " + back.module);
        }
      }
    }
  } catch (const WindowClosed&) {
    code = 0;
  } catch (const Interrupted&) {
    stopped = StoppedMessage(options);
    code = 130;
  } catch (const NoKeyAvailable&) {
    throw HostError{"the dialogue is waiting for a key that cannot come"};
  }
  if (!host) return code;
  host->Finish(session->machine(), drain);
  if (!stopped.empty())
    std::fprintf(stderr, "%svornalisk: %s\n", host->mid_line() ? "\n" : "", stopped.c_str());
  return code;
}

}  // namespace vk
