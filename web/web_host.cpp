// The web host: the show in a browser page. The program's main flow stays a
// straight line; at every picture it yields to the browser (Asyncify), hands
// over the newest picture that has been heard and the sound made since, and
// waits while the AudioWorklet's queue is full: virtual time follows the sound
// played, as in the window. The page (web/page.js) draws, plays and sends keys.
#include <emscripten.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/cli/options.h"
#include "frontend/cli/part_list.h"
#include "frontend/hosts/live_host.h"
#include "frontend/hosts/osd_text.h"
#include "frontend/hosts/pacing.h"
#include "frontend/hosts/parts.h"
#include "frontend/hosts/session.h"
#include "frontend/hosts/start_point.h"
#include "frontend/outputs/capture.h"
#include "frontend/outputs/render.h"
#include "image/colour.h"
#include "platform/machine.h"

// ---- the page's side (Module.vkHost in web/page.js)

// Lets the browser run: wakes after `ms` milliseconds (0: at once, after the
// events waiting have been handled). Non-zero: the page has moved on to
// another run, and this one stops (the instance runs the program again).
EM_ASYNC_JS(int, vk_page_yield, (int ms), { return (await Module.vkHost.yield(ms)) ? 1 : 0; });
// Frames of sound the worklet has played so far, read finely (see page.js).
EM_JS(double, vk_page_played, (), { return Module.vkHost.played(); });
EM_JS(void, vk_page_audio, (const int16_t* samples, int frames),
      { Module.vkHost.audio(HEAP16.subarray(samples >> 1, (samples >> 1) + frames * 2)); });
// The picture in colours: red, green, blue, alpha bytes, read where they are
// in the program's memory; its number and its time in the show (seconds).
EM_JS(void, vk_page_show,
      (const uint8_t* rgba, int width, int height, double number, double seconds),
      { Module.vkHost.show(HEAPU8, rgba, width, height, number, seconds); });
// Whether the page draws DAC indices itself (with its GPU), for
// vk_page_show_indexed: 0 no, 1 yes, 2 yes and it holds none of them yet.
EM_JS(int, vk_page_indexed, (), { return Module.vkHost.indexed(); });
// The picture as DAC indices, a byte a pixel, and the 256 colours they name
// (red, green, blue, alpha): both read where they are in the program's memory,
// each left out (0) when the page holds it already; its number and time.
EM_JS(void, vk_page_show_indexed,
      (const uint8_t* indices, int width, int height, const uint8_t* colours, double number,
       double seconds),
      { Module.vkHost.showIndexed(HEAPU8, indices, width, height, colours, number, seconds); });
// A newer picture has been heard: the page calls vk_page_render at its next
// display refresh, which draws the newest heard then (so a picture no
// refresh shows is never drawn).
EM_JS(void, vk_page_want, (), { Module.vkHost.want(); });
// The next key the person pressed: (down << 16) | (scan code << 8) | character, or -1.
// Asked only while the page has said that keys wait (vk_page_keys_arrived).
EM_JS(int, vk_page_key, (), { return Module.vkHost.key(); });
// What the last picture cost: the show's own work since the picture before
// (`show_ms`) and the host's (`host_ms`: handing over and drawing, not
// waiting), and the running-order entry of the picture just made.
EM_JS(void, vk_page_cost, (double show_ms, double host_ms, int entry),
      { Module.vkHost.cost(show_ms, host_ms, entry); });
EM_JS(void, vk_page_console, (int character), { Module.vkHost.console(character); });
// Whether the page keeps the trace's rows (a script asked for them): asked
// once a run. Without them a picture costs the page no hash and no row.
EM_JS(int, vk_page_tracing, (), { return Module.vkHost.tracing() ? 1 : 0; });
// A line of the trace (the header, or a picture's row), without its newline:
// ASCII, which a string takes faster byte by byte than through a decoder.
EM_JS(void, vk_page_trace, (const char* line, int length), {
  Module.vkHost.trace(String.fromCharCode.apply(null, HEAPU8.subarray(line, line + length)));
});
// Whether the page shows the on-screen display; only then does it take its lines:
// the picture drawn last's (the window's: the part, the song's position, the
// time), and how far through the running order it is (0 to 1, by rows).
EM_JS(int, vk_page_display_shown, (), { return Module.vkHost.displayShown() ? 1 : 0; });
EM_JS(void, vk_page_position, (const char* part_line, const char* time_line, double bar),
      { Module.vkHost.position(UTF8ToString(part_line), UTF8ToString(time_line), bar); });
EM_JS(void, vk_page_started, (), { Module.vkHost.started(); });
// The running-order entry of the pictures made from now on, and the time of
// the first of them in whole milliseconds (as the trace's time column has it):
// said with the run's first picture and whenever the entry changes.
EM_JS(void, vk_page_entry, (int entry, double ms), { Module.vkHost.entry(entry, ms); });
// No more sound comes: the worklet's queue running dry now is the end, no underrun.
EM_JS(void, vk_page_sound_ends, (), { Module.vkHost.soundEnds(); });
EM_JS(void, vk_page_message, (const char* text), { Module.vkHost.message(UTF8ToString(text)); });
EM_JS(void, vk_page_ended, (int code), { Module.vkHost.ended(code); });

namespace vk {

namespace {

// While going silently to a later entry the browser still gets a turn now and then.
constexpr uint64_t kPicturesPerTurnUnseen = 32;
// The sound goes to the worklet in batches of this much (75 ms, about every
// fifth picture), or at once when the worklet holds less than kShortFrames
// (25 ms): a message costs this thread 30 to 50 us, whatever it holds.
constexpr int64_t kSoundBatchFrames = kPlaybackRateHz * 75 / 1000;
constexpr int64_t kShortFrames = kPlaybackRateHz * 25 / 1000;
// The show runs until this much sound is made and not yet heard (100 ms):
// the worklet's shortest queue and a batch being gathered. The window keeps
// half as much: a key pressed in the page is heard and seen 50 ms later than there.
constexpr int64_t kPageAheadFrames = kShortFrames + kSoundBatchFrames;
// Until its start-up is complete the program keeps twice as much (200 ms):
// the start-up builds its tables in one go between two pictures, and in a
// browser that takes longer than 100 ms.
constexpr int64_t kStartupAheadFrames = kPageAheadFrames * 2;

// The page moved on to another run while this one waited: it unwinds to
// main, so that the same instance can run the program again.
struct PageMovedOn {};

// A turn for the browser; throws PageMovedOn when the page has moved on.
void YieldToPage(int ms) {
  if (vk_page_yield(ms)) throw PageMovedOn{};
}

class WebHost;
// The host of the program's run, for vk_page_render.
WebHost* page_host = nullptr;

// What the page says between the program's turns, through the calls at the
// end of this file, so that the show need not ask at every turn: whether
// keys wait to be read, and whether the show is paused.
bool keys_waiting = true;
bool page_paused = false;

class WebHost final : public Host {
 public:
  WebHost(const Options& options, const StartPoint& start) : options_(options), start_(start) {
    page_host = this;
  }
  ~WebHost() override {
    if (page_host == this) page_host = nullptr;
  }
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Draws the newest picture heard by now, unless it is on the canvas already.
  void Render() {
    if (!started_) return;
    const KeptPicture* best = NewestHeard(kept_, stream_.Heard(Queued()));
    if (!best || (has_shown_ && best->number == shown_number_)) return;
    Draw(*best);
  }

  // The display's lines for the picture on the canvas, at once (the display
  // has just been shown).
  void PositionNow() {
    has_position_ = false;
    if (has_shown_) ShowPosition(shown_time_);
  }

  // The time in the show of the picture on the canvas (as --start-time
  // counts it: without the dialogue's wait for the person), or -1 before the first.
  Nanos ShownShowTime() const { return has_shown_ ? shown_time_ - waited_ : -1; }

  void OnPicture(const Picture& picture) override {
    const double entered_ms = emscripten_get_now();
    const double show_ms = left_ms_ > 0 ? entered_ms - left_ms_ : 0;
    asleep_ms_ = 0;
    struct Leave {
      WebHost& host;
      double entered_ms;
      ~Leave() {
        host.left_ms_ = emscripten_get_now();
        host.host_ms_ = host.left_ms_ - entered_ms - host.asleep_ms_;
      }
    } leave{*this, entered_ms};
    Machine& machine = CurrentMachine();
    Pump(machine);
    if (!start_.Reached(machine, waited_)) {
      if (++unseen_ % kPicturesPerTurnUnseen == 0) Yield(0);
      return;  // on at full speed, unseen and unheard
    }
    if (!started_) Start(start_.from_power_on() ? 0 : picture.time);
    const int entry = Entry(machine);
    vk_page_cost(show_ms, host_ms_, entry);
    if (entry != told_entry_) {
      vk_page_entry(entry, static_cast<double>(picture.time / 1'000'000));
      told_entry_ = entry;
    }
    if (tracing_) Trace(picture, machine);
    kept_[next_kept_].Keep(picture);
    next_kept_ = (next_kept_ + 1) % kKeptPictures;
    if (const int64_t silence = stream_.SilenceToReach(picture.time)) {
      silence_.assign(static_cast<size_t>(silence) * 2, 0);
      OnAudio(silence_.data(), static_cast<size_t>(silence), kPlaybackRateHz);
    }
    // The sound made goes in batches, or at once when the worklet runs short.
    const int64_t played = Played();
    if (Pending() >= kSoundBatchFrames || Posted(played) < kShortFrames) HandOverSound();
    // The browser gets a turn for every picture; while enough sound waits to
    // be heard the show waits for the listener.
    bool yielded = false;
    for (int64_t now_played = played;; now_played = Played()) {
      const int64_t queued = QueuedAt(now_played);
      ShowHeard(stream_.Heard(queued));
      const bool paused = page_paused;
      const int64_t ahead = startup_complete_ ? kPageAheadFrames : kStartupAheadFrames;
      if (!paused && queued < ahead) break;
      // Sleep about until the queue is short again, at most one refresh.
      const int64_t over_ms = (queued - ahead) * 1000 / kPlaybackRateHz;
      Yield(paused ? 16 : static_cast<int>(over_ms < 1 ? 1 : over_ms > 16 ? 16 : over_ms));
      yielded = true;
      Pump(machine);
    }
    if (!yielded) {
      Yield(0);
      Pump(machine);
    }
  }

  void OnAudio(const int16_t* samples, size_t frames, uint32_t /*rate_hz*/) override {
    if (!started_) {
      if (!start_.reached()) return;
      Start(0);  // from power-on: the sound comes before the first picture
    }
    pending_.insert(pending_.end(), samples, samples + frames * 2);
    stream_.Handed(static_cast<int64_t>(frames));
  }

  void OnConsole(uint8_t character) override { vk_page_console(character); }

  bool WantsTrace(const char* stream) const override { return std::strcmp(stream, "music") == 0; }
  void OnTraceRow(const char*, const TraceField* fields, size_t count) override {
    for (size_t i = 0; i < count; ++i) {
      if (std::strcmp(fields[i].name, "order") == 0)
        song_order_ = static_cast<int>(fields[i].value);
      if (std::strcmp(fields[i].name, "row") == 0) song_row_ = static_cast<int>(fields[i].value);
    }
  }

  void OnStartupComplete() override { startup_complete_ = true; }

  bool WaitForKey(Machine& machine) override {
    // Time goes on while the person thinks; pictures keep coming (and pace
    // it, once the presentation has started).
    while (!machine.BiosKeyWaiting()) {
      if (!start_.reached()) {
        Pump(machine);
        KeptPicture now;
        now.Keep(machine.CurrentPicture());
        Draw(now);
        YieldToPage(10);
      }
      machine.Advance(kWaitStep);
      waited_ += kWaitStep;
    }
    return true;
  }

  // The last of the sound plays out (a second at most) before the page says the show ended.
  void Finish(const Machine& machine) {
    HandOverSound();
    vk_page_sound_ends();
    for (int i = 0; i < 100 && Queued() > 0 && !page_paused; ++i) YieldToPage(10);
    if (tracing_ && !trace_begun_)
      TraceHeader(machine);  // a run without pictures has its header too
  }

 private:
  // The trace's row of the picture, as --trace writes it, goes to the page
  // with its picture (window.vornalisk.trace), the header before the first.
  void Trace(const Picture& picture, const Machine& machine) {
    if (!trace_begun_) TraceHeader(machine);
    trace_row_.clear();
    AppendTraceRow(trace_row_, picture.number, picture.time, static_cast<unsigned>(picture.mode),
                   PictureHash(picture), machine.watches());
    SendTraceRow();
  }
  void TraceHeader(const Machine& machine) {
    trace_row_.clear();
    AppendTraceHeader(trace_row_, machine.watches());
    SendTraceRow();
    trace_begun_ = true;
  }
  void SendTraceRow() {
    vk_page_trace(trace_row_.data(), static_cast<int>(trace_row_.size()) - 1);  // no newline
  }

  void Yield(int ms) {
    const double before = emscripten_get_now();
    const int moved_on = vk_page_yield(ms);
    asleep_ms_ += emscripten_get_now() - before;
    if (moved_on) throw PageMovedOn{};
  }

  void Start(Nanos origin) {
    started_ = true;
    stream_ = AudioStream(origin);
    vk_page_started();
  }

  // The running-order entry the show is in (0 without its watch).
  static int Entry(const Machine& machine) {
    for (const Machine::Watch& w : machine.watches())
      if (w.name == "entry") return static_cast<int>(Machine::ReadWatch(w));
    return 0;
  }

  static int64_t Played() { return static_cast<int64_t>(vk_page_played()); }
  // The sound made and not yet heard, in the worklet's queue or not yet sent.
  int64_t QueuedAt(int64_t played) const {
    const int64_t queued = stream_.handed() - played;
    return queued > 0 ? queued : 0;
  }
  int64_t Queued() const { return QueuedAt(Played()); }
  // The sound in the worklet's queue.
  int64_t Posted(int64_t played) const { return posted_ > played ? posted_ - played : 0; }
  int64_t Pending() const { return static_cast<int64_t>(pending_.size() / 2); }

  void HandOverSound() {
    if (pending_.empty()) return;
    vk_page_audio(pending_.data(), static_cast<int>(pending_.size() / 2));
    posted_ += Pending();
    pending_.clear();
  }

  void Pump(Machine& machine) {
    presses_.ReleaseDue(machine);
    while (keys_waiting) {
      const int key = vk_page_key();
      if (key < 0) {
        keys_waiting = false;  // until the page says more have come
        break;
      }
      const bool down = (key >> 16) & 1;
      const uint8_t character = static_cast<uint8_t>(key & 0xFF);
      uint8_t code = static_cast<uint8_t>((key >> 8) & 0xFF);
      if (!code && character) code = ScanCodeForCharacter(character);
      if (!code) continue;
      presses_.Key(machine, code, down, character);
    }
  }

  // Asks the page to show the newest picture whose time has been heard (the
  // oldest kept one when none has), at its next display refresh: once for
  // each picture (that refresh draws it, or a newer one).
  void ShowHeard(Nanos heard) {
    const KeptPicture* best = NewestHeard(kept_, heard);
    if (!best || (has_shown_ && best->number == shown_number_)) return;
    if (has_wanted_ && best->number == wanted_number_) return;
    vk_page_want();
    wanted_number_ = best->number;
    has_wanted_ = true;
  }

  void Draw(const KeptPicture& kept) {
    if (const int indexed = vk_page_indexed())
      DrawIndexed(kept, /*fresh=*/indexed == 2);
    else
      DrawColours(kept);
    ShowPosition(kept.time);
    shown_number_ = kept.number;
    shown_time_ = kept.time;
    has_shown_ = true;
  }

  // The page looks the colours up itself: the screen's bytes as they are
  // (text mode drawn with its font and cursor first), and the DAC's colours.
  // Each goes only when it differs from the picture on the canvas's (while
  // that is still kept): most pictures keep the colours of the one before,
  // and a text screen stays as it is for many. `fresh`: the page holds none yet.
  void DrawIndexed(const KeptPicture& kept, bool fresh) {
    const Picture picture = kept.View();
    const KeptPicture* before = fresh ? nullptr : Kept(shown_number_);
    const bool same_dac = before && SameBytes(before->dac.data(), kept.dac.data(), kDacBytes);
    const bool same_screen = before && DrawnAlike(before->View(), picture);
    if (!same_dac) {
      for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) colours_[i * 4 + c] = DacTo8(kept.dac[i * 3 + c]);
        colours_[i * 4 + 3] = 0xFF;
      }
    }
    const uint8_t* indices = kept.pixels.data();
    if (same_screen) {
      indices = nullptr;
    } else if (picture.mode != VideoMode::kGraphics320x200) {
      RenderIndexed(picture, text_);
      DrawTextCursor(picture, text_.pixels.data(), text_.width);
      indices = text_.pixels.data();
    }
    vk_page_show_indexed(indices, PictureWidth(picture), PictureHeight(picture),
                         same_dac ? nullptr : colours_.data(), static_cast<double>(kept.number),
                         Seconds(kept.time));
  }

  // The kept picture of this number, if it is still kept.
  const KeptPicture* Kept(uint64_t number) const {
    if (!has_shown_) return nullptr;
    for (const KeptPicture& k : kept_)
      if (k.valid && k.number == number) return &k;
    return nullptr;
  }

  // The picture as a 2D canvas takes it: red, green, blue, alpha bytes.
  // RenderArgb writes 0xAARRGGBB words, so the DAC's red and blue are swapped
  // first: each word is then 0xAABBGGRR, whose bytes in memory are R, G, B, A.
  void DrawColours(const KeptPicture& kept) {
    Picture picture = kept.View();
    for (int i = 0; i < kDacBytes; i += 3) {
      swapped_dac_[i] = kept.dac[i + 2];
      swapped_dac_[i + 1] = kept.dac[i + 1];
      swapped_dac_[i + 2] = kept.dac[i];
    }
    picture.dac = swapped_dac_.data();
    const int w = PictureWidth(picture), h = PictureHeight(picture);
    argb_.resize(static_cast<size_t>(w) * h);
    RenderArgb(picture, argb_.data(), w);
    DrawTextCursor(picture, argb_.data(), w);
    vk_page_show(reinterpret_cast<const uint8_t*>(argb_.data()), w, h,
                 static_cast<double>(kept.number), Seconds(kept.time));
  }

  // The on-screen display's lines for the picture drawn, made and sent only
  // while the page shows them, and only when something they show has changed
  // (a row, a tenth of a second).
  void ShowPosition(Nanos time) {
    if (!vk_page_display_shown()) {
      has_position_ = false;
      return;
    }
    Position now;
    for (const Machine::Watch& watch : CurrentMachine().watches()) {
      if (watch.name == "entry") now.entry = static_cast<int>(Machine::ReadWatch(watch));
      if (watch.name == "PartClock") now.part_row = static_cast<int>(Machine::ReadWatch(watch));
    }
    now.order = song_order_;
    now.row = song_row_;
    now.tenths = (time > 0 ? time : 0) / (kNanosPerSecond / 10);
    if (has_position_ && now == position_) return;
    position_ = now;
    has_position_ = true;
    vk_page_position(OsdPartLine(now.entry, now.order, now.row).c_str(),
                     OsdTimeLine(time, 0, false, false).c_str(),
                     BarFraction(now.entry, now.part_row));
  }

  static double Seconds(Nanos time) { return static_cast<double>(time) / kNanosPerSecond; }

  // The dialogue's wait for the person goes on in steps of this much virtual time.
  static constexpr Nanos kWaitStep = kNanosPerSecond / 100;

  Options options_;
  StartPoint start_;
  const bool tracing_ = vk_page_tracing() != 0;
  int told_entry_ = -1;  // the entry the page was last told of (none yet)
  AudioStream stream_;
  std::vector<int16_t> pending_, silence_;
  std::string trace_row_;  // kept, so that its room is made once
  bool trace_begun_ = false;
  std::vector<uint32_t> argb_;
  std::array<uint8_t, kDacBytes> swapped_dac_{};
  alignas(4) std::array<uint8_t, 256 * 4> colours_{};  // the page reads it as 256 words
  IndexedImage text_;  // a text screen drawn with its font, as DAC indices
  // What the display's lines were last made from.
  struct Position {
    int entry = 0, part_row = 0, order = 0, row = 0;
    int64_t tenths = 0;
    bool operator==(const Position&) const = default;
  };
  Position position_;
  bool has_position_ = false;
  KeyPresses presses_;
  KeptPictures kept_;
  size_t next_kept_ = 0;
  int64_t posted_ = 0;  // frames sent to the worklet
  uint64_t shown_number_ = 0, wanted_number_ = 0;
  bool has_wanted_ = false;
  Nanos shown_time_ = 0;
  uint64_t unseen_ = 0;
  Nanos waited_ = 0;  // virtual time the dialogue spent waiting for the person's keys
  int song_order_ = 0, song_row_ = 0;  // the music's last tick
  bool has_shown_ = false;
  bool started_ = false;
  bool startup_complete_ = false;
  // For the page's figures: when the host last returned to the show, the
  // time it spent on the last picture, and the part of that it slept.
  double left_ms_ = 0, host_ms_ = 0, asleep_ms_ = 0;
};

// What the page cannot do: write files, or be told to run without itself.
std::string RefusedInPage(const Options& o) {
  const std::pair<const std::string*, const char*> outputs[] = {
      {&o.trace_path, "--trace"},
      {&o.frames_dir, "--frames"},
      {&o.wav_path, "--wav"},
      {&o.gus_trace_path, "--gus-trace"},
      {&o.video_path, "--video"},
      {&o.dump_tables_dir, "--dump-tables"},
      {&o.music_trace_path, "--music-trace"}};
  for (const auto& [value, name] : outputs)
    if (!value->empty())
      return std::string(name) + " needs files, and the page has none; run the program for it";
  if (o.headless) return "--headless runs without a picture; the page always has one";
  return {};
}

}  // namespace

}  // namespace vk

// The page's display refresh: the newest picture heard goes on the canvas.
extern "C" EMSCRIPTEN_KEEPALIVE void vk_page_render() {
  if (vk::page_host) vk::page_host->Render();
}

// Keys have come: the show reads them at its next turn.
extern "C" EMSCRIPTEN_KEEPALIVE void vk_page_keys_arrived() {
  vk::keys_waiting = true;
}

// The show is paused (non-zero), or goes on.
extern "C" EMSCRIPTEN_KEEPALIVE void vk_page_set_paused(int paused) {
  vk::page_paused = paused != 0;
}

// The on-screen display has been shown: its lines at once (also while paused).
extern "C" EMSCRIPTEN_KEEPALIVE void vk_page_show_position() {
  if (vk::page_host) vk::page_host->PositionNow();
}

// The time in the show of the picture on the canvas, in seconds (-1: none
// yet), for a move in time from it.
extern "C" EMSCRIPTEN_KEEPALIVE double vk_page_shown_seconds() {
  const vk::Nanos t = vk::page_host ? vk::page_host->ShownShowTime() : -1;
  return t < 0 ? -1 : static_cast<double>(t) / vk::kNanosPerSecond;
}

namespace {

// Where the next run begins when the page's display bar was clicked: the
// point under the click, by rows, as the window's bar has it (no option says it).
std::optional<vk::BarPoint> bar_start;

}  // namespace

// The next run of the program begins at `fraction` (0 to 1) of the display's bar.
extern "C" EMSCRIPTEN_KEEPALIVE void vk_page_start_at_bar(double fraction) {
  bar_start = vk::PointOnBar(fraction);
}

namespace {

// Runs the program as the page's address asked; returns its exit code.
int RunPage(const std::vector<std::string>& args) {
  const std::optional<vk::BarPoint> bar = std::exchange(bar_start, std::nullopt);
  std::string error;
  auto options = vk::ParseOptions(args, error);
  if (options && options->help) {
    vk_page_message(vk::kUsage);
    return 0;
  }
  if (options && options->version) {
    vk_page_message(vk::kVersion);
    return 0;
  }
  if (options && options->list_parts) {
    vk_page_message(vk::PartTable(vk::MeasureParts(*options)).c_str());
    return 0;
  }
  if (options) error = vk::RefusedInPage(*options);
  if (!options || !error.empty()) throw vk::HostError{error};
  const vk::StartPoint start = bar ? vk::StartPoint(bar->entry, bar->row) : vk::StartOf(*options);
  vk::Session session(*options);
  vk::WebHost host(*options, start);
  int code = 0;
  try {
    code = session.Run(host);
  } catch (const vk::NoKeyAvailable&) {
    throw vk::HostError{"the dialogue is waiting for a key that cannot come"};
  }
  host.Finish(session.machine());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  int code = 0;
  try {
    code = RunPage(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const vk::PageMovedOn&) {
    code = -1;  // nobody hears it: the page runs the program again
  } catch (const vk::HostError& e) {
    // The same line the program writes on the command line.
    const std::string line = "vornalisk: " + e.message;
    std::fprintf(stderr, "%s\n", line.c_str());
    vk_page_message(line.c_str());
    code = 2;
  }
  vk_page_ended(code);
  return code;
}
