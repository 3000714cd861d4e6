#include "frontend/hosts/window/window_host.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/outputs/capture.h"
#include "frontend/hosts/layout.h"
#include "frontend/hosts/live_host.h"
#include "frontend/outputs/output_file.h"
#include "frontend/hosts/pacing.h"
#include "frontend/hosts/parts.h"
#include "frontend/outputs/png_file.h"
#include "frontend/outputs/render.h"
#include "frontend/outputs/screenshot.h"
#include "frontend/hosts/window/window_manager.h"
#include "frontend/hosts/session.h"
#include "platform/machine.h"

namespace vk {

namespace {

// The person closed the window: the run ends at once, files finished.
struct WindowClosed {};
// The person asked for an earlier part: the show starts again and goes
// there at full speed.
struct JumpBack {
  int entry;
};

constexpr char kTitle[] = "Vornalisk";
// Frames of sound the device asks for at a time.
constexpr Uint16 kDeviceFrames = 1024;

std::string SdlError(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

// The character a key types, as the machine's keyboard would deliver it.
uint8_t CharacterFor(const SDL_Keysym& key) {
  const SDL_Keycode k = key.sym;
  if (k == SDLK_RETURN || k == SDLK_KP_ENTER) return '\r';
  if (k == SDLK_ESCAPE) return 27;
  if (k == SDLK_BACKSPACE) return 8;
  if (k == SDLK_TAB) return '\t';
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<uint8_t>('1' + (k - SDLK_KP_1));
  if (k == SDLK_KP_0) return '0';
  if (k < 0x20 || k >= 0x7F) return 0;
  uint8_t c = static_cast<uint8_t>(k);
  if (c >= 'a' && c <= 'z' && (key.mod & (KMOD_SHIFT | KMOD_CAPS)))
    c = static_cast<uint8_t>(c - 'a' + 'A');
  return c;
}

// Set 1 make code of a key, or 0 for keys the machine does not get.
uint8_t ScanCodeFor(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_ESCAPE:
      return kScanEsc;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 0x1C;
    case SDLK_BACKSPACE:
      return 0x0E;
    case SDLK_TAB:
      return 0x0F;
    default:
      break;
  }
  const uint8_t c = CharacterFor(key);
  return c ? ScanCodeForCharacter(c) : 0;
}

// The machine's monotonic clock.
class SteadyTime final : public HostTime {
 public:
  Nanos Now() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  // To the nanosecond asked (SDL_Delay's are whole milliseconds).
  void Sleep(Nanos duration) override {
    if (duration > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(duration));
  }
};

// SDL's sound device, fed through its queue.
class SdlSound final : public SoundOut {
 public:
  // Null when no device could be opened (SDL_GetError says why).
  static std::unique_ptr<SoundOut> Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{}, have{};
    want.freq = static_cast<int>(kPlaybackRateHz);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) return nullptr;
    return std::unique_ptr<SoundOut>(new SdlSound(device, have.samples ? have.samples : kDeviceFrames));
  }
  ~SdlSound() override { SDL_CloseAudioDevice(device_); }
  void Queue(const int16_t* samples, size_t frames) override {
    SDL_QueueAudio(device_, samples, static_cast<Uint32>(frames * 4));
  }
  int64_t Queued() override { return SDL_GetQueuedAudioSize(device_) / 4; }
  void Play(bool on) override { SDL_PauseAudioDevice(device_, on ? 0 : 1); }
  void Clear() override { SDL_ClearQueuedAudio(device_); }
  int64_t BlockFrames() const override { return block_; }

 private:
  SdlSound(SDL_AudioDeviceID device, int64_t block) : device_(device), block_(block) {}
  SDL_AudioDeviceID device_;
  int64_t block_;
};

// SDL chose a driver that shows nothing (its offscreen or dummy display):
// only what was asked for by name is taken.
bool NoRealDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return true;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy") return false;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return !asked || name != asked;
}

class WindowHost final : public Host {
 public:
  WindowHost(const Options& options, const WindowDevices& devices)
      : options_(options), start_(options.start_entry), devices_(devices) {
    time_ = devices.time ? devices.time : &steady_;
    // Ctrl+C is ours to handle, so that the files are finished first.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0 || NoRealDisplay()) {
      const std::string why = SDL_GetError();
      SDL_Quit();
      throw HostError{"the window needs a display and none could be opened" +
                      (why.empty() ? std::string() : " (" + why + ")") +
                      "; use --headless to run without one"};
    }
    int width = 0, height = 0;
    WindowSize(options.scale, options.aspect, width, height);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    fullscreen_ = options.fullscreen;
    // Named only once the renderer is made: making it may replace the window.
    window_ =
        SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) throw HostError{SdlError("cannot open a window")};
    SDL_SetWindowMinimumSize(window_, 320, 200);
    SetIcon();
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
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
  }

  ~WindowHost() override {
    sound_.reset();
    for (SDL_Texture* t : {sources_[0], sources_[1], sharp_, osd_texture_})
      if (t) SDL_DestroyTexture(t);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  void OnPicture(const Picture& picture) override {
    Machine& machine = CurrentMachine();
    entry_ = Entry(machine);
    Pump(machine);
    if (!start_.Reached(machine)) return;  // on at full speed, unseen and unheard
    if (!started_) Start(start_.entry() == 0 ? 0 : picture.time);
    ++pictures_made_;
    capture_->OnPicture(picture, machine);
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

  void OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) override {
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
    Play(samples, frames);
  }

  // The song's position, for the on-screen display.
  bool WantsTrace(const char* stream) const override { return std::strcmp(stream, "music") == 0; }
  void OnTraceRow(const char*, const TraceField* fields, size_t count) override {
    for (size_t i = 0; i < count; ++i) {
      if (std::strcmp(fields[i].name, "order") == 0) song_order_ = fields[i].value;
      if (std::strcmp(fields[i].name, "row") == 0) song_row_ = fields[i].value;
    }
  }

  // What the person typed at the dialogue, to type again in a new run.
  const std::string& typed() const { return typed_; }

  // The start-up's tables are built (in real time, no virtual time passing);
  // only now does the sound device take over the pacing from the host's
  // clock, so that the burst never finds it playing.
  void OnStartupComplete() override {
    startup_done_ = true;
    if (started_) HandOverToDevice();
  }

  // The console's copy on stdout goes out as it is typed: a person may be
  // watching it beside the window.
  void OnConsole(uint8_t character) override {
    PutConsole(static_cast<char>(character));
    mid_line_ = character != '\n';
    FlushConsole();
  }

  bool WaitForKey(Machine& machine) override {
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
      machine.Advance(kNanosPerSecond / 100);
    }
    return true;
  }

  // Answers piped to the program (echo y | vornalisk) are typed as they
  // come; a terminal's keys belong to the window.
  void TypePipedInput(Machine& machine) {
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

  // The last of the sound plays out; the files are finished.
  void Finish(const Machine& machine, bool drain) {
    if (drain && device_live_ && !paused_) {
      for (int i = 0; i < 100 && sound_->Queued() > 0; ++i) time_->Sleep(5'000'000);
    }
    FlushConsole();
    capture_->Finish(machine);
    if (options_.verbose) {
      std::fprintf(stderr, "vornalisk: %" PRIu64 " of %" PRIu64 " pictures shown", pictures_shown_,
                   pictures_made_);
      if (sound_) std::fprintf(stderr, ", %" PRIu64 " sound underruns", underruns_.count());
      std::fputc('\n', stderr);
    }
  }

  bool mid_line() const { return mid_line_; }

 private:
  // How often the host looks at a device that is late with its next take.
  static constexpr Nanos kPollNanos = 1'000'000;
  // How often, at least, it looks at the window's events (keys) while
  // waiting: more than a picture's time, so that pictures alone wake it.
  static constexpr Nanos kLongestSleep = 20'000'000;
  // A machine too slow to keep the queue full still shows a picture this often.
  static constexpr Nanos kLongestUndrawn = 50'000'000;
  // How long a message stays on the display.
  static constexpr Nanos kMessageNanos = 2'500'000'000;

  // The program's icon (as dist/vornalisk.svg): a tunnel of nested frames.
  void SetIcon() {
    constexpr int kSize = 32;
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    constexpr uint32_t kFrames[] = {0xFF5A5A70, 0xFF101018, 0xFF2B1F6E, 0xFF101018, 0xFF4A2FA8,
                                    0xFF101018, 0xFF7A4FE0, 0xFF101018, 0xFFC09AF8, 0xFF101018,
                                    0xFF101018, 0xFF101018, 0xFF101018, 0xFF101018, 0xFFFFF4C0};
    auto* pixels = static_cast<uint32_t*>(icon->pixels);
    const int pitch = icon->pitch / 4;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const int dy = y - 4;  // the screen is 4:3, rows 4 to 27
        const int ring = std::min({x, kSize - 1 - x, dy * 4 / 3, (23 - dy) * 4 / 3}) / 1;
        pixels[y * pitch + x] =
            dy < 0 || dy > 23 ? 0 : kFrames[std::min<int>(ring, std::size(kFrames) - 1)];
      }
    }
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }

  void OpenSound() {
    sound_ = devices_.open_sound ? devices_.open_sound() : SdlSound::Open();
    if (!sound_)
      std::fprintf(stderr,
                   "vornalisk: no sound device could be opened (%s); the show runs silent, timed "
                   "by the clock\n",
                   devices_.open_sound ? "none given" : SDL_GetError());
  }

  // ---- sound and time

  // The presentation begins: the sound stream starts at virtual time `origin`.
  void Start(Nanos origin) {
    started_ = true;
    stream_ = AudioStream(origin);
    wall_ = WallPlayback();
    wall_.Start(time_->Now());
    if (device_live_) {
      // After a jump: the device begins again, empty, from here.
      sound_->Play(false);
      sound_->Clear();
      playing_ = false;
      fine_ = FineClock(sound_->BlockFrames());
      underruns_.Refill();
    } else if (startup_done_) {
      HandOverToDevice();
    }
    UpdateTitle();
  }

  // From here on the device paces: the sound the clock has not yet played
  // goes to it first, so that what is heard goes on without a step.
  void HandOverToDevice() {
    if (!sound_ || device_live_) return;
    const int64_t waiting = wall_.Queued(stream_.handed(), time_->Now());
    const size_t frames = std::min(static_cast<size_t>(waiting), early_.size() / 2);
    if (frames) sound_->Queue(early_.data() + early_.size() - frames * 2, frames);
    early_.clear();
    early_.shrink_to_fit();
    fine_ = FineClock(sound_->BlockFrames(), stream_.handed() - static_cast<int64_t>(frames));
    device_live_ = true;
  }

  // How long the host may sleep while the queue is full: until the next
  // kept picture is heard, the device takes its next block (the queue may
  // then be short) or the clock has played the queue down to short, a
  // message on the display ends, or at most kLongestSleep.
  Nanos UntilDue(int64_t queued) {
    const Nanos now = time_->Now();
    Nanos wait = kLongestSleep;
    if (message_drawn_) {
      if (now >= message_until_) {
        message_drawn_ = false;
        redraw_ = true;  // drawn again without it at the next look
        return 0;
      }
      wait = std::min(wait, message_until_ - now);
    }
    if (paused_) return wait;
    // What is heard moves a frame at a time: to the frame that reaches the picture.
    const Nanos heard = Heard(queued);
    for (const KeptPicture& k : kept_)
      if (k.valid && k.time > heard)
        wait = std::min(wait, TimeOfFrames(FramesIn(k.time - heard) + 1) + 1);
    if (!device_live_) return std::min(wait, TimeOfFrames(queued - kAheadFrames + 1) + 1);
    if (!playing_) return wait;
    const Nanos take = fine_.NextTake() - now;
    return std::min(wait, take > 0 ? take : kPollNanos);
  }

  // Frames handed over and not yet heard.
  int64_t Queued() {
    const Nanos now = time_->Now();
    if (!device_live_) return wall_.Queued(stream_.handed(), now);
    const int64_t queued = sound_->Queued();
    // The device starts once the queue holds what it should, so that its
    // first pull does not find it short.
    if (!playing_ && !paused_ && AudioStream::FarEnoughAhead(queued)) {
      sound_->Play(true);
      playing_ = true;
    }
    if (underruns_.Saw(queued, playing_ && !paused_) && options_.verbose)
      std::fprintf(stderr, "vornalisk: the sound ran dry at %.3f s\n",
                   static_cast<double>(stream_.Heard(0)) / kNanosPerSecond);
    return queued;
  }

  // The virtual time being heard now, finer than the device's blocks.
  Nanos Heard(int64_t queued) {
    if (!device_live_) return stream_.Heard(queued);
    return stream_.TimeAt(fine_.Heard(stream_.handed() - queued, time_->Now()));
  }

  void Play(const int16_t* samples, size_t frames) {
    stream_.Handed(static_cast<int64_t>(frames));
    if (!sound_) return;
    const int16_t* out = samples;
    const int volume = muted_ ? 0 : options_.volume_percent;
    if (volume != 100) {
      scaled_.resize(frames * 2);
      for (size_t i = 0; i < frames * 2; ++i) {
        const int32_t v = samples[i] * volume / 100;
        scaled_[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
      }
      out = scaled_.data();
    }
    if (!device_live_) {
      // Kept for the device until it takes over (a second at most is wanted).
      early_.insert(early_.end(), out, out + frames * 2);
      constexpr size_t kSecond = 2 * kPlaybackRateHz;
      if (early_.size() > 2 * kSecond) early_.erase(early_.begin(), early_.end() - kSecond);
      return;
    }
    Queued();  // a queue that ran dry while we were away is counted before it fills
    sound_->Queue(out, frames);
  }

  void QueueSilence(int64_t frames) {
    silence_.assign(static_cast<size_t>(frames) * 2, 0);
    Play(silence_.data(), static_cast<size_t>(frames));
  }

  // ---- events

  void Pump(Machine& machine) {
    if (InterruptRequested()) throw Interrupted{};
    presses_.ReleaseDue(machine);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          throw WindowClosed{};
        case SDL_WINDOWEVENT:
          redraw_ = redraw_ || NeedsRedraw(e.window.event);
          break;
        case SDL_RENDER_TARGETS_RESET:
          TexturesLost(false);
          break;
        case SDL_RENDER_DEVICE_RESET:
          TexturesLost(true);
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          Key(machine, e.key);
          break;
        default:
          break;
      }
    }
  }

  // Focus and the pointer coming and going change nothing on the display.
  static bool NeedsRedraw(Uint8 window_event) {
    switch (window_event) {
      case SDL_WINDOWEVENT_ENTER:
      case SDL_WINDOWEVENT_LEAVE:
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_FOCUS_LOST:
      case SDL_WINDOWEVENT_TAKE_FOCUS:
      case SDL_WINDOWEVENT_MOVED:
        return false;
      default:
        return true;
    }
  }

  void Key(Machine& machine, const SDL_KeyboardEvent& e) {
    const bool down = e.type == SDL_KEYDOWN;
    const SDL_Keycode k = e.keysym.sym;
    const bool alt_enter = (k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.keysym.mod & KMOD_ALT);
    if (k == SDLK_F11 || alt_enter) {
      if (down && !e.repeat) ToggleFullscreen();
      return;
    }
    if (k == SDLK_F12) {
      if (down && !e.repeat) Screenshot();
      return;
    }
    if (k == SDLK_PAUSE || k == SDLK_p) {
      if (down && !e.repeat) TogglePause();
      return;
    }
    if (k == SDLK_q) {
      if (down) throw WindowClosed{};  // Q, and Ctrl+Q
      return;
    }
    if (k == SDLK_PLUS || k == SDLK_EQUALS || k == SDLK_KP_PLUS || k == SDLK_MINUS ||
        k == SDLK_KP_MINUS) {
      if (down) ChangeVolume(k == SDLK_MINUS || k == SDLK_KP_MINUS ? -10 : 10);
      return;
    }
    if (k == SDLK_m || k == SDLK_o || k == SDLK_PAGEDOWN || k == SDLK_PAGEUP) {
      if (!down || e.repeat) return;
      if (k == SDLK_m) {
        muted_ = !muted_;
        Say(muted_ ? "muted" : "sound on");
      } else if (k == SDLK_o) {
        osd_ = !osd_;
        redraw_ = true;
      } else {
        Jump(k == SDLK_PAGEDOWN ? 1 : -1);
      }
      return;
    }
    if (e.repeat) return;
    const uint8_t code = ScanCodeFor(e.keysym);
    if (!code) return;
    const uint8_t character = CharacterFor(e.keysym);
    if (down && character && entry_ == 0) typed_ += static_cast<char>(character);
    presses_.Key(machine, code, down, character);
  }

  void ChangeVolume(int step) {
    options_.volume_percent = std::clamp(options_.volume_percent + step, 0, 200);
    muted_ = false;
    Say("volume " + std::to_string(options_.volume_percent) + " %");
  }

  // To the next part at full speed, unseen and unheard, as --start-entry
  // goes; to an earlier one by a new run of the show.
  void Jump(int by) {
    if (entry_ < 1 || !start_.reached()) return;  // the show has not begun, or is on its way
    if (capture_->writing()) {
      Say("no jumps while files are written");
      return;
    }
    const int to = entry_ + by;
    if (to > kPartCount) {
      Say("the last part");
      return;
    }
    if (by < 0) throw JumpBack{std::max(to, 1)};
    start_ = StartPoint(to);
    started_ = false;
    for (KeptPicture& k : kept_) k.valid = false;
    UpdateTitle();
  }

  // A line on the on-screen display for a few seconds, and on stderr.
  void Say(const std::string& text) {
    // The display has room for a line of 39 characters: a path's end.
    message_ = text.size() > 39 ? "..." + text.substr(text.size() - 36) : text;
    message_until_ = time_->Now() + kMessageNanos;
    redraw_ = true;
    std::fprintf(stderr, "vornalisk: %s\n", text.c_str());
  }

  void ToggleFullscreen() {
    fullscreen_ = !fullscreen_;
    // Without a window manager nobody acts on a fullscreen request, yet SDL
    // takes the window to be the display's size (the picture was drawn
    // clipped): there the window itself is made to cover the display.
    if (WindowManagerRuns(window_) && !covering_) {
      SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    } else if (fullscreen_) {
      SDL_Rect display{};
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) == 0) {
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
        covering_ = true;
      }
    } else {
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
      SDL_SetWindowBordered(window_, SDL_TRUE);
      covering_ = false;
    }
    if (options_.verbose)
      std::fprintf(stderr, "vornalisk: %s\n", fullscreen_ ? "fullscreen" : "in a window");
    redraw_ = true;
  }

  void TogglePause() {
    if (!started_) return;
    paused_ = !paused_;
    const Nanos now = time_->Now();
    if (device_live_ && playing_) sound_->Play(!paused_);
    if (paused_) {
      wall_.Pause(now);
      fine_.Pause(now);
    } else {
      wall_.Resume(now);
      fine_.Resume(now);
    }
    UpdateTitle();
  }

  // F12: the picture shown, at 4:3 and exactly as it is, into the
  // pictures folder, named by the part and the show's time.
  void Screenshot() {
    const KeptPicture* shown = Shown();
    if (!shown) return;
    const Picture picture = shown->View();
    IndexedImage exact, wide;
    RenderIndexed(picture, exact);
    Upscale4x3(exact, wide);
    const std::string base = ScreenshotBase(PicturesFolder(), entry_, picture.time);
    std::string error;
    if (!WriteIndexedPng(base + ".png", wide, error) ||
        !WriteIndexedPng(base + "-" + std::to_string(exact.width) + "x" +
                             std::to_string(exact.height) + ".png",
                         exact, error)) {
      Say(error);
      return;
    }
    Say("screenshot saved as " + base + ".png");
  }

  void UpdateTitle() {
    std::string title = kTitle;
    std::string state;
    if (!start_.reached())
      state = "going to entry " + std::to_string(start_.entry()) + ", " + NameOfEntry(start_.entry());
    if (paused_) state = "paused";
    if (capture_ && capture_->recording()) state += state.empty() ? "recording" : ", recording";
    if (!state.empty()) title += " (" + state + ")";
    SDL_SetWindowTitle(window_, title.c_str());
  }

  // ---- picture

  const KeptPicture* Shown() const {
    for (const KeptPicture& k : kept_)
      if (k.valid && k.number == shown_number_) return &k;
    return nullptr;
  }

  // Shows the newest picture whose time has been heard (the oldest kept one
  // when none has).
  void ShowHeard(Nanos heard) {
    const KeptPicture* best = NewestHeard(kept_, heard);
    if (!best) return;
    const bool fresh = !has_shown_ || best->number != shown_number_;
    if (!fresh && !redraw_) return;
    Draw(*best);
  }

  // The picture goes to the GPU at its own size, once; the renderer scales
  // it. Sharp: nearest neighbour to the largest whole multiple that fits,
  // in a target texture, then smoothly to the window's area. A picture that
  // looks like the one on the display (a still scene) is not drawn again.
  void Draw(const KeptPicture& kept) {
    const Picture picture = kept.View();
    const int which = picture.mode == VideoMode::kText80x25 ? 1 : 0;
    const int w = PictureWidth(picture), h = PictureHeight(picture);
    SDL_Texture*& source = sources_[which];
    if (!source) {
      source = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 w, h);
      if (!source) throw HostError{SdlError("cannot make a texture")};
      uploaded_[which].valid = false;
    }
    const bool changed = !uploaded_[which].valid || !DrawnAlike(uploaded_[which].View(), picture);
    if (changed) {
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(source, nullptr, &pixels, &pitch) == 0) {
        uint32_t* out = static_cast<uint32_t*>(pixels);
        RenderArgb(picture, out, pitch / 4);
        DrawTextCursor(picture, out, pitch / 4);
        SDL_UnlockTexture(source);
        uploaded_[which] = kept;
      }
      if (sharp_from_ == which) sharp_from_ = -1;
    }
    const bool message = time_->Now() < message_until_;
    if (changed || which != presented_ || redraw_ || osd_ || message) {
      int ow = 0, oh = 0;
      SDL_GetRendererOutputSize(renderer_, &ow, &oh);
      const Area area = FitArea(ow, oh, options_.aspect);
      const SDL_Rect dst{area.x, area.y, area.width, area.height};
      SDL_Texture* scaled = Scaled(which, w, h, area);
      SDL_SetRenderTarget(renderer_, nullptr);
      if (area.width < ow || area.height < oh) {  // bars beside the picture
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
      }
      SDL_RenderCopy(renderer_, scaled, nullptr, &dst);
      DrawOsd(kept, area);
      SDL_RenderPresent(renderer_);
      presented_ = which;
    }
    drawn_at_ = time_->Now();
    if (started_ && (!has_shown_ || kept.number != shown_number_)) {
      ++pictures_shown_;
      if (devices_.shown) devices_.shown(picture, time_->Now());
    }
    shown_number_ = kept.number;
    has_shown_ = true;
    redraw_ = false;
  }

  // The on-screen display, drawn over the picture's lower edge (never into
  // the picture itself, so no capture has it): the part, the song's
  // position, the time and a bar for the whole show; or a passing message.
  void DrawOsd(const KeptPicture& kept, const Area& area) {
    const bool message = time_->Now() < message_until_;
    message_drawn_ = message;
    if (!osd_ && !message) return;
    constexpr int kWidth = 320, kHeight = 40;
    if (!osd_texture_) {
      osd_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
      if (!osd_texture_) return;
      SDL_SetTextureBlendMode(osd_texture_, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(osd_texture_, SDL_ScaleModeNearest);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(osd_texture_, nullptr, &pixels, &pitch) != 0) return;
    uint32_t* out = static_cast<uint32_t*>(pixels);
    const int p = pitch / 4;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) out[y * p + x] = 0xB0000000u;
    constexpr uint32_t kText = 0xFFF0F0F0u, kBar = 0xFFC09AF8u, kTrack = 0xFF404050u;
    const double seconds = static_cast<double>(kept.time) / kNanosPerSecond;
    char line[96];
    if (message) {
      std::snprintf(line, sizeof line, "%s", message_.c_str());
    } else {
      std::snprintf(line, sizeof line, "%d %-9s %02" PRId64 ":%02" PRId64 " %2d:%04.1f", entry_,
                    NameOfEntry(entry_), song_order_, song_row_,
                    static_cast<int>(seconds / 60), std::fmod(seconds, 60.0));
    }
    DrawConsoleText(line, kText, out, p, kWidth, kHeight, 4, 4);
    // The bar: how far through the running order, by rows.
    int total = 0, done = 0;
    for (int e = 1; e <= kPartCount; ++e) {
      if (e < entry_) done += RowsOfEntry(e);
      total += RowsOfEntry(e);
    }
    if (entry_ >= 1) done += std::min<int>(static_cast<int>(part_row_), RowsOfEntry(entry_));
    const int filled = total ? (kWidth - 8) * done / total : 0;
    for (int y = 28; y < 34; ++y)
      for (int x = 4; x < kWidth - 4; ++x) out[y * p + x] = x - 4 < filled ? kBar : kTrack;
    SDL_UnlockTexture(osd_texture_);
    const SDL_Rect dst{area.x, area.y + area.height - area.height * kHeight / 240, area.width,
                       area.height * kHeight / 240};
    SDL_RenderCopy(renderer_, osd_texture_, nullptr, &dst);
  }

  int Entry(const Machine& machine) {
    int entry = 0;
    for (const Machine::Watch& w : machine.watches()) {
      if (w.name == "entry") entry = static_cast<int>(Machine::ReadWatch(w));
      if (w.name == "PartClock") part_row_ = Machine::ReadWatch(w);
    }
    return entry;
  }

  // The texture to copy to the window's area, with the scale mode that
  // copy uses. The sharp pass is made again only for a new picture or size.
  SDL_Texture* Scaled(int which, int w, int h, const Area& area) {
    SDL_Texture* source = sources_[which];
    const bool sharp = options_.filter == Filter::kSharp;
    const bool whole = area.width % w == 0 && area.height % h == 0;
    if (!sharp || whole || !SDL_RenderTargetSupported(renderer_)) {
      SDL_SetTextureScaleMode(source, options_.filter == Filter::kLinear ? SDL_ScaleModeLinear
                                                                         : SDL_ScaleModeNearest);
      return source;
    }
    int tw = 0, th = 0;
    SharpSize(w, h, area, tw, th);
    int have_w = 0, have_h = 0;
    if (sharp_) SDL_QueryTexture(sharp_, nullptr, nullptr, &have_w, &have_h);
    if (!sharp_ || have_w != tw || have_h != th) {
      if (sharp_) SDL_DestroyTexture(sharp_);
      sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 tw, th);
      if (!sharp_) throw HostError{SdlError("cannot make a texture")};
      SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
      sharp_from_ = -1;
    }
    if (sharp_from_ != which) {
      SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
      SDL_SetRenderTarget(renderer_, sharp_);
      SDL_RenderCopy(renderer_, source, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      sharp_from_ = which;
    }
    return sharp_;
  }

  // The renderer lost what its textures held: everything is made again.
  void TexturesLost(bool all) {
    sharp_from_ = -1;
    if (all) {
      for (SDL_Texture** t : {&sources_[0], &sources_[1], &sharp_, &osd_texture_}) {
        if (*t) SDL_DestroyTexture(*t);
        *t = nullptr;
      }
      uploaded_[0].valid = uploaded_[1].valid = false;
    }
    redraw_ = true;
  }

  Options options_;
  StartPoint start_;
  WindowDevices devices_;
  SteadyTime steady_;
  HostTime* time_ = nullptr;
  std::unique_ptr<Capture> capture_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* sources_[2] = {nullptr, nullptr};  // 320 x 200, and text mode's 640 x 400
  SDL_Texture* sharp_ = nullptr;
  SDL_Texture* osd_texture_ = nullptr;
  bool osd_ = false;
  std::string message_;
  Nanos message_until_ = 0;
  bool message_drawn_ = false;  // the picture on the display carries the message
  int entry_ = 0;
  int64_t part_row_ = 0, song_order_ = 0, song_row_ = 0;
  bool muted_ = false;
  std::string typed_;
  bool fullscreen_ = false;
  bool covering_ = false;  // fullscreen as a window the display's size (no window manager)
  SDL_Rect windowed_{};    // where the window was before
  std::unique_ptr<SoundOut> sound_;
  AudioStream stream_;
  WallPlayback wall_;
  FineClock fine_;
  UnderrunCounter underruns_;
  std::vector<int16_t> scaled_, silence_, early_;
  KeyPresses presses_;
  KeptPictures kept_;
  size_t next_kept_ = 0;
  uint64_t shown_number_ = 0;
  bool has_shown_ = false;
  KeptPicture uploaded_[2];  // what each of sources_ holds
  int sharp_from_ = -1;      // which of sources_ sharp_ was made from (-1: none, or stale)
  int presented_ = -1;       // which of sources_ the window shows
  bool redraw_ = false;
  bool started_ = false;
  bool startup_done_ = false;
  bool device_live_ = false;  // the sound device paces (from the end of start-up)
  bool paused_ = false;
  bool playing_ = false;  // the sound device has been started
  bool rate_warned_ = false;
  bool mid_line_ = false;
  uint64_t pictures_shown_ = 0;
  uint64_t pictures_made_ = 0;
  Nanos drawn_at_ = 0;
  Nanos trace_flushed_ = 0;
  bool stdin_done_ = false;
};

// This program again, from entry `entry`, with `keys` typed.
void RunAgain(int entry, const std::string& keys) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
  if (args.empty()) return;
  const std::vector<std::string> again =
      ArgsToRunAgain({args.begin() + 1, args.end()}, entry, keys);
  std::vector<char*> argv{args[0].data()};
  std::vector<std::string> kept = again;
  for (std::string& a : kept) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  execv("/proc/self/exe", argv.data());
}

}  // namespace

int RunWindow(const Options& options, const WindowDevices& devices) {
  std::unique_ptr<WindowHost> host;
  auto session = std::make_unique<Session>(options);
  int code = 0;
  bool drain = false;
  std::string stopped;
  try {
    try {
      host = std::make_unique<WindowHost>(options, devices);
    } catch (const HostError&) {
      session->DiscardCardTrace();
      throw;
    }
    code = session->Run(*host);
    drain = true;
  } catch (const JumpBack& back) {
    // The show cannot go back: it starts again, as a new program, going to
    // the entry asked for with the same answers at the dialogue.
    Options again = options;
    again.type_keys += host->typed();
    host.reset();  // the window and the sound device go first
    session.reset();
    if (devices.jump_back) {
      devices.jump_back(back.entry, again.type_keys);
      return 0;
    }
    RunAgain(back.entry, again.type_keys);  // only returns when it could not
    throw HostError{"cannot start the show again: " + std::string(std::strerror(errno))};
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
