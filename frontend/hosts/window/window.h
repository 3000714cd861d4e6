// The window host's one class, spread over the files of this folder (each
// member group is marked with the file that holds it): private to the
// window host; the rest of the program sees window_host.h.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frontend/hosts/checkpoints.h"
#include "frontend/hosts/layout.h"
#include "frontend/hosts/live_host.h"
#include "frontend/hosts/pacing.h"
#include "frontend/hosts/start_point.h"
#include "frontend/hosts/window/window_host.h"
#include "frontend/outputs/capture.h"
#include "platform/machine.h"

namespace vk {

// The person closed the window: the run ends at once, files finished.
struct WindowClosed {};
// The person asked for an earlier point of the show (or a later one past a
// part's start the window has saved): it runs again from its start or from
// the latest saved part's start before that point, in this window, going
// there at full speed.
struct MoveBack {
  StartPoint to;
  std::string module;  // a module dropped on the window, to play from here on
};

inline constexpr char kTitle[] = "Vornalisk";
// Frames of sound the device asks for at a time.
inline constexpr Uint16 kDeviceFrames = 1024;

inline std::string SdlError(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

// keys.cpp
// The character a key types, as the machine's keyboard would deliver it.
uint8_t CharacterFor(const SDL_Keysym& key);
// Set 1 make code of a key, or 0 for keys the machine does not get.
uint8_t ScanCodeFor(const SDL_Keysym& key);

// devices.cpp
// SDL's sound device, fed through its queue; null when none could be opened
// (SDL_GetError says why).
std::unique_ptr<SoundOut> OpenSdlSound();
// SDL chose a driver that shows nothing (its offscreen or dummy display):
// only what was asked for by name is taken.
bool NoRealDisplay();
// What the libraries behind SDL print while it looks for a display or a
// sound device (a missing Wayland, ALSA's cards) is kept off standard error
// for as long as one lives, unless `keep` (--verbose); the program says
// what failed itself, in one line.
class LibrariesQuiet {
 public:
  explicit LibrariesQuiet(bool keep);
  ~LibrariesQuiet();
  LibrariesQuiet(const LibrariesQuiet&) = delete;
  LibrariesQuiet& operator=(const LibrariesQuiet&) = delete;

 private:
  int saved_ = -1;  // standard error's own descriptor, while it is away
};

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

class WindowHost final : public Host {
 public:
  WindowHost(const Options& options, const WindowDevices& devices);
  ~WindowHost() override;
  void OnPicture(const Picture& picture) override;
  void OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) override;
  void OnTraceRow(const char*, const TraceField* fields, size_t count) override;
  // The start-up's tables are built (in real time, no virtual time passing);
  // only now does the sound device take over the pacing from the host's
  // clock, so that the burst never finds it playing.
  void OnStartupComplete() override;
  // The console's copy on stdout goes out as it is typed: a person may be
  // watching it beside the window.
  void OnConsole(uint8_t character) override;
  bool WaitForKey(Machine& machine) override;
  // Answers piped to the program (echo y | vornalisk) are typed as they
  // come; a terminal's keys belong to the window.
  void TypePipedInput(Machine& machine);
  // The last of the sound plays out; the files are finished.
  void Finish(const Machine& machine, bool drain);
  // What the viewer changed in the window (volume, mute, size, fullscreen,
  // the display) goes into the settings file for the next time (not with
  // --no-config); a file that cannot be written is said in one line.
  void RememberSettings();

  // The song's position, for the on-screen display.
  bool WantsTrace(const char* stream) const override { return std::strcmp(stream, "music") == 0; }

  // What the person typed at the dialogue since the last call, to type
  // again in a new run.
  std::string TakeTyped() { return std::exchange(typed_, {}); }
  // A new run of the show begins in this window, presented from `to`: what
  // belonged to the last run goes, the window, the sound device and the
  // viewer's settings stay. `from`: the run goes on from one saved as an
  // entry began (its start-up done, the dialogue's wait as counted then).
  void BeginRun(const StartPoint& to, const Checkpoint* from = nullptr);
  // The runs saved as parts began, which a move ahead may go on from.
  void set_saved(const Checkpoints* saved) { saved_ = saved; }
  // The virtual time the dialogue has waited for the person's keys in this run.
  Nanos waited() const { return waited_; }
  // Ends F9's recording, if one runs, and says where it is.
  void StopRecording(const Machine& machine);
  // The whole show's time with `run`'s module, for the display: the show
  // once at full speed, unseen (a fifth of a second).
  void MeasureShow(const Options& run);

  bool mid_line() const { return mid_line_; }
  // With --music-only: the title and the order entries of the song the display shows.
  void SetSong(std::string title, int orders) {
    song_title_ = std::move(title);
    song_orders_ = orders;
  }

  // osd.cpp
  // A line on the on-screen display for a few seconds, and on stderr.
  // `shown`, when given, is what the display says instead (a file's name
  // where stderr has its path).
  void Say(const std::string& text, const std::string& shown = "");

 private:
  // window_host.cpp
  int Entry(const Machine& machine);

  // devices.cpp
  // The program's icon (as dist/vornalisk.svg): a tunnel of nested frames.
  void SetIcon();
  void OpenSound();

  // pacing.cpp
  // The presentation begins: the sound stream starts at virtual time `origin`.
  void Start(Nanos origin);
  // From here on the device paces: the sound the clock has not yet played
  // goes to it first, so that what is heard goes on without a step.
  void HandOverToDevice();
  // How long the host may sleep while the queue is full: until the next
  // kept picture is heard, the device takes its next block (the queue may
  // then be short) or the clock has played the queue down to short, a
  // message on the display ends, or at most kLongestSleep.
  Nanos UntilDue(int64_t queued);
  // Frames handed over and not yet heard.
  int64_t Queued();
  // The virtual time being heard now, finer than the device's blocks.
  Nanos Heard(int64_t queued);
  void Play(const int16_t* samples, size_t frames);
  void QueueSilence(int64_t frames);

  // keys.cpp
  void Pump(Machine& machine);
  // Focus and the pointer coming and going change nothing on the display.
  static bool NeedsRedraw(Uint8 window_event);
  void Key(Machine& machine, const SDL_KeyboardEvent& e);
  void ChangeVolume(int step);
  // To the next part at full speed, unseen and unheard, as --start-entry
  // goes; to an earlier one by a new run of the show.
  void Jump(int by);
  // To `to`: on at full speed when it lies ahead, by a new run of the show
  // when it lies behind (`behind`).
  void MoveTo(const StartPoint& to, bool behind);
  // The show's time of the picture on the display.
  Nanos ShownShowTime() const;
  // A click: on the display's bar, the show goes to that point.
  void Click(int x, int y);
  // A file dropped on the window: a module plays from the start with the
  // show, as --module; anything else is refused with one line.
  void Dropped(const char* path);
  void ToggleFullscreen();
  void TogglePause();

  // osd.cpp
  void UpdateTitle();
  // What the host draws over the picture (never into the picture itself,
  // so no capture has it): the on-screen display at its lower edge (the
  // part, the song's position and row, the show's time against its length,
  // a bar for the whole show), a passing message, the pause mark, the key help.
  void DrawOsd(const Area& area);
  // While paused: a mark at the picture's top right, so that a paused
  // picture is told from a still one in full screen too.
  void DrawPauseMark(const Area& area);
  // F1 or H: every key of the window, over the picture.
  void DrawKeyHelp(const Area& area);
  // With --music-only, over the whole picture (the text screen, empty): the
  // song's title, its position, speed and time, and each channel's volume.
  void DrawSongPanel(const Area& area);
  // An overlay's texture (made the first time, blended over the picture),
  // locked and filled with `fill`; its pixels and `pitch` in pixels, or null.
  uint32_t* LockOverlay(SDL_Texture*& texture, int width, int height, uint32_t fill, int& pitch);

  // screenshot.cpp
  // F12: the picture shown, at 4:3 and exactly as it is, into the
  // pictures folder, named by the part and the show's time.
  void Screenshot();
  // F9: a recording of what is watched into the videos folder, or its end.
  void ToggleRecording(const Machine& machine);

  // draw.cpp
  const KeptPicture* Shown() const;
  // Shows the newest picture whose time has been heard (the oldest kept one
  // when none has).
  void ShowHeard(Nanos heard);
  // The picture goes to the GPU at its own size, once; the renderer scales
  // it. Sharp: nearest neighbour to the largest whole multiple that fits,
  // in a target texture, then smoothly to the window's area. A picture that
  // looks like the one on the display (a still scene) is not drawn again.
  void Draw(const KeptPicture& kept);
  // The texture to copy to the window's area, with the scale mode that
  // copy uses. The sharp pass is made again only for a new picture or size.
  SDL_Texture* Scaled(int which, int w, int h, const Area& area);
  // The renderer lost what its textures held: everything is made again.
  void TexturesLost(bool all);

  // How often the host looks at a device that is late with its next take.
  static constexpr Nanos kPollNanos = 1'000'000;
  // How often, at least, it looks at the window's events (keys) while
  // waiting: more than a picture's time, so that pictures alone wake it.
  static constexpr Nanos kLongestSleep = 20'000'000;
  // A machine too slow to keep the queue full still shows a picture this often.
  static constexpr Nanos kLongestUndrawn = 50'000'000;
  // How long a message stays on the display.
  static constexpr Nanos kMessageNanos = 2'500'000'000;
  // While the dialogue waits, virtual time goes on in steps of this.
  static constexpr Nanos kWaitStep = kNanosPerSecond / 100;
  // How often an unseen run looks at the window's events.
  static constexpr Nanos kUnseenPumpNanos = 20'000'000;
  // How far the arrow keys move in the show.
  static constexpr Nanos kSeekStep = 5 * kNanosPerSecond;

  Options options_;
  const Options first_options_;  // as the window began: what the viewer changed is told from it
  StartPoint start_;
  WindowDevices devices_;
  SteadyTime steady_;
  HostTime* time_ = nullptr;
  std::unique_ptr<Capture> capture_;
  std::unique_ptr<Capture> recording_;  // F9's, while it runs
  std::string recording_path_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* sources_[2] = {nullptr, nullptr};  // 320 x 200, and text mode's 640 x 400
  SDL_Texture* sharp_ = nullptr;
  SDL_Texture* osd_texture_ = nullptr;
  SDL_Texture* help_texture_ = nullptr;
  SDL_Texture* song_texture_ = nullptr;  // the song panel (--music-only)
  bool osd_ = false;
  bool help_ = false;      // the key help is over the picture
  Nanos show_length_ = 0;  // the whole show's time, once measured (0: not known)
  std::string message_;
  Nanos message_until_ = 0;
  bool message_drawn_ = false;  // the picture on the display carries the message
  SDL_Rect bar_{};              // where the display's bar was drawn, in the renderer's pixels
  Nanos waited_ = 0;            // virtual time the dialogue waited for the person's keys
  Nanos move_began_ = 0;        // host time the last move in time was asked for
  const Checkpoints* saved_ = nullptr;
  Nanos pumped_at_ = 0;  // host time the events were last looked at on an unseen run
  int entry_ = 0;
  int64_t part_row_ = 0, song_order_ = 0, song_row_ = 0;
  // From the music trace, for the song panel: the pattern, speed, and each
  // channel's volume (0..64) and sample; how many channels the song has.
  int64_t song_pattern_ = 0, song_speed_ = 0;
  int64_t channel_volume_[8] = {}, channel_sample_[8] = {};
  int song_channels_ = 0, song_orders_ = 0;
  std::string song_title_;
  bool muted_ = false;
  std::string typed_;
  bool fullscreen_ = false;
  bool covering_ = false;  // fullscreen as a window the display's size (no window manager)
  SDL_Rect windowed_{};    // where the window was before
  // The window's size when not fullscreen, first as made, then as the viewer left it.
  std::pair<int, int> windowed_size_, first_size_;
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

}  // namespace vk
