/*
 * Turns command-line words into an Options value in two stages. CLI11 first sorts the words into
 * Given, where values are still text; the Check functions then test that text one option at a
 * time, stop at the first fault and fill Options. They ask the CLI11 app whether an option was
 * present, so one left out keeps the default that Options has. ParseOptions runs both stages and
 * records which options were given, and IdleOptionsWarning later reads that record to tell which
 * of them have no effect.
 */
#include "frontend/cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "frontend/hosts/parts.h"
#include "frontend/outputs/output_file.h"

namespace vk {

// The names, ranges and defaults here are plain text that nothing ties to Describe, to the checks
// below or to the settings list in config.cpp: a change there has to be made here by hand.
const char kUsage[] =
    "usage: vornalisk [options] [MODULE]\n"
    "       vornalisk --headless [options] [MODULE]\n"
    "Plays the show in a window; MODULE (as --module) plays a ProTracker module\n"
    "instead of the carried song. Options take --opt VALUE or --opt=VALUE; -- ends them.\n"
    "  --headless            run without a window, as fast as possible\n"
    "  --type KEYS           characters typed at start (the dialogue's answers)\n"
    "  --input EVENTS        timed keys: KEY:down@SECONDS,KEY:up@SECONDS,...\n"
    "  --start-entry N|NAME  run silently at full speed until running-order entry N\n"
    "                        (1..7, or its name: see --list-parts) begins, then show,\n"
    "                        play and record from there\n"
    "  --start-time SECONDS|M:SS\n"
    "                        the same, until that time of the show (its time leaves\n"
    "                        out the wait at the dialogue)\n"
    "  --list-parts          the running order: entry, name, length in rows and seconds\n"
    "  --module FILE         play this ProTracker module instead of the carried song\n"
    "  --replay protracker|show\n"
    "                        how --module is played: as ProTracker plays it\n"
    "                        (default), or exactly as the show's own replay would\n"
    "  --music-only          the song alone through the card, without the show's\n"
    "                        pictures, from its first order entry to its end\n"
    "  --loops N             with --music-only: play the song through N times (default 1)\n"
    "  --stereo PERCENT      a module's channels on the Amiga's sides (left, right,\n"
    "                        right, left, and again for 6 and 8): 0 mono, 100 hard\n"
    "                        left and right (default 50); the carried song and\n"
    "                        --replay show keep the show's own pans\n"
    "  --info                the module's title, tag, channels, length and samples\n"
    "outputs (each made beside its name, which it takes when complete: at the end,\n"
    "  at a stop or a failure, with what is complete so far; until then a file of\n"
    "  that name stays as it was; one run at a time writes an output; - is the\n"
    "  standard output, where a trace can be read as the show runs, e.g.\n"
    "  --trace - | cut -f1,2, the console's text then going to standard error):\n"
    "  --trace FILE          one TSV row per displayed picture\n"
    "  --frames DIR          every displayed picture as DIR/frame-NNNNNN.png (indexed, 320 x "
    "200);\n"
    "                        an earlier run's frames there are replaced as a set\n"
    "  --frames-4x3          the --frames pictures enlarged to 4:3, 1600 x 1200\n"
    "  --wav FILE            the card's output as 16-bit stereo WAV\n"
    "  --flac FILE           the same, losslessly packed as FLAC (about half the size)\n"
    "  --video FILE          a video made with ffmpeg; .mp4 (H.264, AAC), .mkv (H.264,\n"
    "                        FLAC) or .webm (VP8, Opus)\n"
    "  --video-size WxH      1600x1200 (default, exact 4:3), 960x720 (4:3, a third\n"
    "                        of the pixels) or 320x200 (the picture as it is, tagged\n"
    "                        4:3; smallest and fastest)\n"
    "  --video-quality best|good|small\n"
    "                        best: the grain nearly as it is, twice good's size and\n"
    "                        more than twice its time; good (default): H.264 at\n"
    "                        1600x1200 about 21 Mbit/s, headless more than twice as\n"
    "                        fast as the show plays on 4 cores (each container);\n"
    "                        small: under half good's size, a softer grain\n"
    "  --gus-trace FILE      every port access to the card, with its time\n"
    "  --dump-tables DIR     every table the show builds, as DIR/NAME.bin and DIR/tables.tsv\n"
    "  --music-trace FILE    one TSV row per module tick: song position and every channel\n"
    "machine:\n"
    "  --gus-port HEX|none   the card's base port, 210 to 290 as the dialogue offers\n"
    "                        them (default 220), or no card\n"
    "  --memory KB           conventional memory (default 640)\n"
    "  --frame-cost-us N     virtual time one frame copy into screen memory takes\n"
    "window:\n"
    "  --scale N             window size as a multiple of 320x240 (default 3)\n"
    "  --aspect 4:3|square   the picture's shape (default 4:3, as the monitor showed it)\n"
    "  --filter sharp|nearest|linear\n"
    "                        scaling (default sharp: whole-number nearest, then smooth)\n"
    "  --fullscreen          start fullscreen (F11 or Alt+Enter toggles)\n"
    "  --volume PERCENT      playback volume, 0 to 200 (default 100; captures unchanged)\n"
    "  --mute                start muted (M toggles)\n"
    "  --osd                 start with the on-screen display (O toggles)\n"
    "  --window-size WxH     the window's first size in pixels (instead of --scale)\n"
    "  --loop                play the show again when it ends (not while files are\n"
    "                        written)\n"
    "  --verbose             more detail at exit\n"
    "  --quiet               no progress line while rendering headless\n"
    "  --no-config           neither read nor write the settings file\n"
    "  -h, --help            this text\n"
    "  --version             the program's version\n"
    "settings: $XDG_CONFIG_HOME/vornalisk/vornalisk.conf (~/.config/vornalisk/...),\n"
    "  read before the command line, which wins; one setting a line, named as the\n"
    "  long option: volume = 80, type = y, fullscreen = yes (# starts a comment).\n"
    "  It holds: type, replay, gus-port, memory, frame-cost-us, video-size,\n"
    "  video-quality, scale, window-size, aspect, filter, fullscreen, volume,\n"
    "  mute, osd, loop, verbose. A flag the file sets is unset with --NAME=no.\n"
    "  The window keeps its volume, mute, size, fullscreen and display there\n"
    "  when the viewer changes them (not with --no-config).\n"
    "keys in the window:\n"
    "  Esc                   ends the parts that test it (the show's own key)\n"
    "  Page Down, Page Up    the next, the previous part (reached at full speed)\n"
    "  Home                  this part again from its start\n"
    "  Left, Right           5 seconds back, on (a click on the display's bar: there)\n"
    "  O                     the on-screen display: part, song position, time\n"
    "  F1 or H               the keys, over the picture\n"
    "  Pause or P            pause; again to go on\n"
    "  + and -, M            louder and softer, mute\n"
    "  F9                    start, stop a recording into the videos folder\n"
    "  F12                   a screenshot into the pictures folder\n"
    "  F11 or Alt+Enter      fullscreen\n"
    "  Q or Ctrl+Q           quit (so does closing the window)\n";

// The newline is part of the text because main prints it with fputs, which adds none.
const char kVersion[] = "vornalisk 1.0\n";

namespace {

// Both ends are included; with the step of 0x10 that CheckMachine asks for, they leave nine ports.
constexpr uint64_t kLowestGusPort = 0x210, kHighestGusPort = 0x290;

// The whole text has to be digits of the base: "80x" fails because from_chars stops before the
// end, "-1" because an unsigned number takes no sign, and a number too large for 64 bits through
// ec. The prefix "0x" is not understood either, so a caller that allows it must cut it off first.
bool ParseUnsigned(const std::string& s, int base, uint64_t& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out, base);
  return ec == std::errc() && p == end;
}

}  // namespace

bool ParseInputEvents(const std::string& text, std::vector<KeyEvent>& out, std::string& error) {
  size_t start = 0;
  // The comparison lets start equal the size, which happens after a trailing comma: the item is
  // then empty and the loop ends at the break.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(start, comma - start);
    start = comma + 1;
    if (item.empty()) {
      if (comma == text.size()) break;
      continue;
    }
    const size_t colon = item.find(':');
    const size_t at = item.find('@');
    // With '@' known to stand after ':', the length at - colon - 1 below cannot wrap around.
    if (colon == std::string::npos || at == std::string::npos || at < colon) {
      error = "--input: '" + item + "' is not KEY:down@SECONDS or KEY:up@SECONDS";
      return false;
    }
    std::string key = item.substr(0, colon);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string action = item.substr(colon + 1, at - colon - 1);
    const std::string when = item.substr(at + 1);
    const auto code = ScanCodeForName(key);
    if (!code) {
      error = "--input: unknown key '" + key + "'";
      return false;
    }
    if (action != "down" && action != "up") {
      error = "--input: '" + action + "' is neither down nor up";
      return false;
    }
    char* end = nullptr;
    const double seconds = std::strtod(when.c_str(), &end);
    // An empty text needs its own test, as strtod would leave end on its terminating zero and look
    // successful. The negated comparison also refuses NaN, which is neither above nor below 0. The
    // limit of 1e6 seconds keeps out infinity and holds the product below at 1e15, well within
    // what llround can return.
    if (when.empty() || *end != '\0' || !(seconds >= 0) || seconds > 1e6) {
      error = "--input: '" + when + "' is not a time in seconds";
      return false;
    }
    out.push_back({static_cast<Nanos>(std::llround(seconds * 1e9)), *code, action == "down"});
    if (comma == text.size()) break;
  }
  return true;
}

namespace {

// What the command line said, as text; checked after the parse.
struct Given {
  // Numbers and choices are kept as strings so that the checks can word their own messages and
  // quote what was typed.
  std::string type, trace, frames, wav, gus_trace, dump_tables, music_trace, module, replay, loops,
      stereo, flac, gus_port, memory, frame_cost, video, video_size, video_quality, start_entry,
      start_time, scale, aspect, filter, volume, window_size;
  // One element for each list given: --input may be repeated, and CheckShow adds the lists one
  // after another.
  std::vector<std::string> input;
  // Kept apart from `module` so that naming a module both ways can be refused instead of one
  // replacing the other.
  std::string bare_module;
  bool loop = false, mute = false, osd = false;
  bool headless = false, frames_4x3 = false, fullscreen = false, verbose = false, help = false,
       version = false, list_parts = false, quiet = false, no_config = false, music_only = false,
       info = false;
};

// Binds each option to a field of `g` by reference, so `g` has to live until the parse is done.
// The order of the calls is also the order in which ParseOptions and OptionNames list the names. A
// new option needs a line here, a field in Given, and its copy or check below.
void Describe(CLI::App& app, Given& g) {
  // CLI11 sets up -h and --help by itself; unless they are removed first, adding a flag of the
  // same names further down would throw.
  app.set_help_flag();  // --help is ours: it prints the program's own usage
  app.allow_extras();   // and unknown words are ours to name
  // Reaches just the options added after it, so it has to come before them. Taking the last of a
  // repeated option is what lets the command line override the settings file, whose words stand in
  // front.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("--headless", g.headless);
  app.add_option("--type", g.type);
  // The exception to taking the last: every list counts.
  app.add_option("--input", g.input)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--trace", g.trace);
  app.add_option("--frames", g.frames);
  app.add_flag("--frames-4x3", g.frames_4x3);
  app.add_option("--wav", g.wav);
  app.add_option("--flac", g.flac);
  app.add_option("--gus-trace", g.gus_trace);
  app.add_option("--dump-tables", g.dump_tables);
  app.add_option("--music-trace", g.music_trace);
  app.add_option("--module", g.module);
  app.add_option("--replay", g.replay);
  app.add_flag("--music-only", g.music_only);
  app.add_option("--loops", g.loops);
  app.add_option("--stereo", g.stereo);
  app.add_flag("--info", g.info);
  app.add_option("--gus-port", g.gus_port);
  app.add_option("--memory", g.memory);
  app.add_option("--frame-cost-us", g.frame_cost);
  app.add_option("--video", g.video);
  app.add_option("--video-size", g.video_size);
  app.add_option("--video-quality", g.video_quality);
  app.add_option("--start-entry", g.start_entry);
  app.add_option("--start-time", g.start_time);
  app.add_flag("--list-parts", g.list_parts);
  app.add_option("--scale", g.scale);
  app.add_option("--aspect", g.aspect);
  app.add_option("--filter", g.filter);
  app.add_flag("--fullscreen", g.fullscreen);
  app.add_flag("--mute", g.mute);
  app.add_flag("--osd", g.osd);
  app.add_flag("--loop", g.loop);
  app.add_option("--window-size", g.window_size);
  app.add_option("--volume", g.volume);
  app.add_flag("--verbose", g.verbose);
  app.add_flag("--quiet", g.quiet);
  app.add_flag("--no-config", g.no_config);
  app.add_flag("-h,--help", g.help);
  app.add_flag("--version", g.version);
  // A name without dashes makes this a positional. It takes one bare word; a second one is left
  // among the extras, where ParseOptions refuses it.
  app.add_option("module", g.bare_module);
}

// One line for what CLI11 found wrong with the words themselves.
std::string SyntaxError(const CLI::ParseError& e) {
  const std::string what = e.what();
  const size_t colon = what.find(':');
  // For a missing value the text up to the first colon is the option's name, which is all that is
  // kept; other messages pass through whole.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && colon != std::string::npos)
    return what.substr(0, colon) + " needs a value";
  return what;
}

// Compares exactly, upper and lower case apart, and leaves `out` untouched when nothing matches.
// The values are plain ints, so one function serves enums, a yes or no, and a scale factor.
bool Choose(const std::string& option, const std::string& v,
            std::initializer_list<std::pair<const char*, int>> choices, const char* expected,
            int& out, std::string& error) {
  for (const auto& [name, value] : choices)
    if (v == name) {
      out = value;
      return true;
    }
  error = option + ": '" + v + "' is not " + expected;
  return false;
}

// Both limits are included. `out` may already hold the number when the range test fails, so it
// means nothing after false. `expected` is just wording: it has to be kept in step with low and
// high by the caller.
bool Number(const std::string& option, const std::string& v, int base, uint64_t low, uint64_t high,
            const char* expected, uint64_t& out, std::string& error) {
  if (ParseUnsigned(v, base, out) && out >= low && out <= high) return true;
  error = option + ": '" + v + "' is not " + expected;
  return false;
}

// The plain words: flags and file names, as they are.
void TakeAsGiven(const Given& g, Options& o) {
  // These fields are written whether or not the option was given, so an absent flag becomes false
  // and an absent path empty, whatever Options starts with. The fields that need checking are set
  // further down, when their option is present.
  o.headless = g.headless;
  o.frames_4x3 = g.frames_4x3;
  o.fullscreen = g.fullscreen;
  o.mute = g.mute;
  o.osd = g.osd;
  o.loop = g.loop;
  o.verbose = g.verbose;
  o.quiet = g.quiet;
  o.no_config = g.no_config;
  o.help = g.help;
  o.version = g.version;
  o.list_parts = g.list_parts;
  o.music_only = g.music_only;
  o.info = g.info;
  o.type_keys = g.type;
  o.trace_path = g.trace;
  o.frames_dir = g.frames;
  o.wav_path = g.wav;
  o.flac_path = g.flac;
  o.gus_trace_path = g.gus_trace;
  o.dump_tables_dir = g.dump_tables;
  o.music_trace_path = g.music_trace;
  o.video_path = g.video;
  o.module_path = g.module;
}

// What is played and from where: the module, its replay, the keys, the start.
bool CheckShow(const CLI::App& app, const Given& g, Options& o, std::string& error) {
  // A bare MODULE means the same as --module, whose text TakeAsGiven has already stored. Both
  // together are refused, even when they name the same file.
  if (!g.bare_module.empty()) {
    if (app.count("--module")) {
      error = "two modules: '" + g.bare_module + "' and --module " + g.module;
      return false;
    }
    o.module_path = g.bare_module;
  }
  for (const std::string& v : g.input)
    if (!ParseInputEvents(v, o.input, error)) return false;
  int choice = 0;
  if (app.count("--replay")) {
    if (!Choose("--replay", g.replay, {{"protracker", 0}, {"show", 1}}, "protracker or show",
                choice, error))
      return false;
    o.show_replay = choice == 1;
  }
  if (app.count("--loops")) {
    uint64_t n = 0;
    if (!Number("--loops", g.loops, 10, 1, 1000, "a whole number from 1 to 1000", n, error))
      return false;
    o.loops = static_cast<int>(n);
  }
  // Relies on TakeAsGiven having set music_only already.
  if (o.music_only && (app.count("--start-entry") || app.count("--start-time"))) {
    error =
        "--start-entry and --start-time move in the show; --music-only plays the song from its "
        "start";
    return false;
  }
  if (o.music_only && !g.video.empty()) {
    error = "--video records the show's pictures; --music-only has none (use --wav)";
    return false;
  }
  if (app.count("--stereo")) {
    uint64_t n = 0;
    if (!Number("--stereo", g.stereo, 10, 0, 100, "a percentage from 0 to 100", n, error))
      return false;
    o.stereo_percent = static_cast<int>(n);
  }
  if (app.count("--start-entry")) {
    const auto entry = EntryNamed(g.start_entry);
    if (!entry) {
      std::string names;
      // The message takes its names from kPartNames, so it follows the running order when that
      // changes.
      for (const PartName& p : kPartNames) names.append(names.empty() ? "" : ", ").append(p.name);
      error = "--start-entry: '" + g.start_entry + "' is not a running-order entry (1 to 7, or " +
              names + ")";
      return false;
    }
    o.start_entry = *entry;
  }
  if (app.count("--start-time")) {
    // Refused whichever of the two was written first, because the count does not depend on the
    // order of the words.
    if (app.count("--start-entry")) {
      error = "--start-time and --start-entry: one start at most";
      return false;
    }
    const std::optional<Nanos> t = ParseShowTime(g.start_time);
    if (!t) {
      error = "--start-time: '" + g.start_time + "' is not a time (SECONDS or M:SS)";
      return false;
    }
    o.start_time = *t;
  }
  return true;
}

// The emulated PC.
bool CheckMachine(const CLI::App& app, const Given& g, Options& o, std::string& error) {
  uint64_t n = 0;
  // Read as hexadecimal with or without "0x": "220" and "0x220" are the same port. "225" is in
  // range but fails the test for a multiple of 0x10, and "0X220" fails because just the small x is
  // cut off. Resetting the optional for "none" means no card, while leaving the option out keeps
  // the port Options starts with.
  if (app.count("--gus-port")) {
    const std::string& v = g.gus_port;
    if (v == "none") {
      o.gus_port.reset();
    } else if (ParseUnsigned(v.rfind("0x", 0) == 0 ? v.substr(2) : v, 16, n) &&
               n >= kLowestGusPort && n <= kHighestGusPort && n % 0x10 == 0) {
      o.gus_port = static_cast<uint16_t>(n);
    } else {
      // The dialogue asks for the port's middle digit, 1 to 9: a card
      // anywhere else could never be chosen there.
      error = "--gus-port: '" + v +
              "' is not a port the dialogue offers (210 to 290, a middle "
              "digit of 1 to 9) or none";
      return false;
    }
  }
  if (app.count("--memory")) {
    if (!Number("--memory", g.memory, 10, 1, 640, "a size from 1 to 640 KB", n, error))
      return false;
    o.memory_kb = static_cast<uint32_t>(n);
  }
  if (app.count("--frame-cost-us")) {
    if (!Number("--frame-cost-us", g.frame_cost, 10, 0, 1'000'000,
                "a number of microseconds up to 1000000", n, error))
      return false;
    o.frame_copy_us = static_cast<int64_t>(n);
  }
  return true;
}

// Width and height are set together from one choice, so a size outside the three offered cannot
// come about here.
bool CheckVideo(const CLI::App& app, const Given& g, Options& o, std::string& error) {
  int choice = 0;
  if (app.count("--video-size")) {
    if (!Choose("--video-size", g.video_size, {{"1600x1200", 5}, {"960x720", 3}, {"320x200", 1}},
                "1600x1200, 960x720 or 320x200", choice, error))
      return false;
    // The choice is the factor itself: 5 gives 1600 x 1200 and 3 gives 960 x 720, from 320 x 240.
    // Factor 1 is the exception and keeps the picture's own 200 lines instead of 240.
    o.video_width = 320 * choice;
    o.video_height = choice == 1 ? 200 : 240 * choice;
  }
  if (app.count("--video-quality")) {
    if (!Choose("--video-quality", g.video_quality,
                {{"best", static_cast<int>(VideoQuality::kBest)},
                 {"good", static_cast<int>(VideoQuality::kGood)},
                 {"small", static_cast<int>(VideoQuality::kSmall)}},
                "best, good or small", choice, error))
      return false;
    // The cast back is sound because Choose can have stored nothing but one of the three
    // enumerators above.
    o.video_quality = static_cast<VideoQuality>(choice);
  }
  return true;
}

// Runs for a headless start too: a bad value is refused there as well, while a good one that has
// no effect is left to IdleOptionsWarning.
bool CheckWindow(const CLI::App& app, const Given& g, Options& o, std::string& error) {
  uint64_t n = 0;
  int choice = 0;
  if (app.count("--scale")) {
    if (!Number("--scale", g.scale, 10, 1, 16, "a whole number from 1 to 16", n, error))
      return false;
    o.scale = static_cast<int>(n);
  }
  if (app.count("--aspect")) {
    if (!Choose("--aspect", g.aspect,
                {{"4:3", static_cast<int>(Aspect::k4x3)},
                 {"square", static_cast<int>(Aspect::kSquare)}},
                "4:3 or square", choice, error))
      return false;
    o.aspect = static_cast<Aspect>(choice);
  }
  if (app.count("--filter")) {
    if (!Choose("--filter", g.filter,
                {{"sharp", static_cast<int>(Filter::kSharp)},
                 {"nearest", static_cast<int>(Filter::kNearest)},
                 {"linear", static_cast<int>(Filter::kLinear)}},
                "sharp, nearest or linear", choice, error))
      return false;
    o.filter = static_cast<Filter>(choice);
  }
  if (app.count("--window-size")) {
    const size_t x = g.window_size.find('x');
    uint64_t w = 0, h = 0;
    // The missing 'x' is tested first, since npos + 1 would wrap to 0 and read the whole text as
    // the height. Each number must use up its part: in "640x480x2" the height would be "480x2",
    // which fails. The least size differs by side, 320 across and 200 down.
    if (x == std::string::npos || !ParseUnsigned(g.window_size.substr(0, x), 10, w) ||
        !ParseUnsigned(g.window_size.substr(x + 1), 10, h) || w < 320 || h < 200 || w > 16384 ||
        h > 16384) {
      error =
          "--window-size: '" + g.window_size + "' is not WIDTHxHEIGHT from 320x200 to 16384x16384";
      return false;
    }
    o.window_width = static_cast<int>(w);
    o.window_height = static_cast<int>(h);
  }
  if (app.count("--volume")) {
    if (!Number("--volume", g.volume, 10, 0, 200, "a percentage from 0 to 200", n, error))
      return false;
    o.volume_percent = static_cast<int>(n);
  }
  return true;
}

// The files and folders named: none empty; the standard output ("-") for one
// of the outputs that are streams at most.
bool CheckPaths(const CLI::App& app, const Given& g, std::string& error) {
  // What "-" means for the path: for kRead it is an ordinary name, for kStream the standard
  // output, which one option may claim, and for kOther an error.
  enum class Use { kRead, kStream, kOther };
  struct Named {
    const char* option;  // as app.count knows it
    const char* said;    // as the message names it
    const std::string& path;
    Use use;
  };
  const Named named[] = {
      {"--trace", "--trace", g.trace, Use::kStream},
      {"--wav", "--wav", g.wav, Use::kStream},
      {"--flac", "--flac", g.flac, Use::kStream},
      {"--gus-trace", "--gus-trace", g.gus_trace, Use::kStream},
      {"--music-trace", "--music-trace", g.music_trace, Use::kStream},
      {"--frames", "--frames", g.frames, Use::kOther},
      {"--dump-tables", "--dump-tables", g.dump_tables, Use::kOther},
      {"--video", "--video", g.video, Use::kOther},
      {"--module", "--module", g.module, Use::kRead},
      {"module", "the module file", g.bare_module, Use::kRead},
  };
  std::string to_standard_output;
  for (const Named& n : named) {
    // The count, not an empty text, tells whether the option was there: --wav followed by an empty
    // word has a count of 1 and an empty path, and is refused below.
    if (!app.count(n.option)) continue;
    const std::string said = n.said;
    if (n.path.empty()) {
      error = said + ": an empty path names no file";
      return false;
    }
    if (n.use == Use::kRead || n.path != kStandardOutputPath) continue;
    if (n.use == Use::kOther) {
      error = said +
              ": - (the standard output) is for --trace, --wav, --flac, --gus-trace or "
              "--music-trace";
      return false;
    }
    // Holds the option that claimed the standard output first, in the order of the table, not of
    // the words: "--wav - --trace -" is reported as "--trace and --wav".
    if (!to_standard_output.empty()) {
      error =
          to_standard_output + " and " + said + ": one output at most goes to the standard output";
      return false;
    }
    to_standard_output = said;
  }
  return true;
}

// The words, checked one option at a time, into the options.
bool Check(const CLI::App& app, const Given& g, Options& o, std::string& error) {
  // Has to come first: CheckShow reads music_only from `o` and may replace module_path. The chain
  // after it stops at the first failure, so `error` holds one message; `o` is then half filled,
  // and ParseOptions drops it.
  TakeAsGiven(g, o);
  return CheckPaths(app, g, error) && CheckShow(app, g, o, error) &&
         CheckMachine(app, g, o, error) && CheckVideo(app, g, o, error) &&
         CheckWindow(app, g, o, error);
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  // Made anew for each call, so nothing carries over between the several parses ParseCommandLine
  // and ReadConfig make.
  CLI::App app;
  Given given;
  Describe(app, given);
  try {
    // This form of parse takes its words from the back of the vector, so without the reversal the
    // last word would be read first and values would come before their options.
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    error = SyntaxError(e);
    return std::nullopt;
  }
  std::vector<std::string> rest = app.remaining();
  std::erase(rest, "--");  // CLI11 keeps the end of the options among the extras
  // What is left is an unknown option or a second bare word; the first one is reported. With
  // "a.mod b.mod" the positional takes a.mod and the message names b.mod. A lone "-" counts as a
  // file name, hence the size test.
  if (!rest.empty()) {
    const std::string& word = rest.front();
    error = word.size() > 1 && word[0] == '-'
                ? "unknown option '" + word + "' (try --help)"
                : "one module file at most: '" + word + "' is one too many (try --help)";
    return std::nullopt;
  }
  Options o;
  if (!Check(app, given, o, error)) return std::nullopt;
  // Stores the first long name, so -h is listed as "--help". The positional has no long name and
  // is left out: a bare MODULE does not show up in `given`.
  for (const CLI::Option* option : app.get_options())
    if (option->count() > 0 && !option->get_lnames().empty())
      o.given.push_back("--" + option->get_lnames().front());
  return o;
}

// Takes "90" or "1:30", both 90 seconds. Without a colon the minutes are "0"; with one, both sides
// must hold something, so ":30" and "1:" are refused.
std::optional<Nanos> ParseShowTime(const std::string& text) {
  const size_t colon = text.find(':');
  const std::string minutes = colon == std::string::npos ? "0" : text.substr(0, colon);
  const std::string seconds = colon == std::string::npos ? text : text.substr(colon + 1);
  // Allowing just digits and a dot keeps out signs, exponents, "inf" and a second colon, some of
  // which strtod would accept. Four digits of minutes at most keep stoi within range.
  if (minutes.empty() || seconds.empty() ||
      minutes.find_first_not_of("0123456789") != std::string::npos ||
      seconds.find_first_not_of("0123456789.") != std::string::npos || minutes.size() > 4)
    return std::nullopt;
  char* end = nullptr;
  const double s = std::strtod(seconds.c_str(), &end);
  // The end test catches "1.2.3" and a lone ".", which strtod does not use up. Seconds must stay
  // below 60 after a colon, so "1:75" is refused while "75" alone is fine.
  if (*end != '\0' || !(s >= 0) || (colon != std::string::npos && s >= 60) || s > 1e6)
    return std::nullopt;
  // "1:30.5" gives (1 * 60 + 30.5) * 1e9 = 90,500,000,000.
  return static_cast<Nanos>(std::llround((std::stoi(minutes) * 60 + s) * 1e9));
}

// Decides from the finished options what has no effect, but names just what stands in `given`. For
// "--headless --scale 2 --mute" it returns "warning: --scale, --mute do nothing with --headless".
// Several reasons are joined with semicolons into one line; an empty result means there is nothing
// to say.
std::string IdleOptionsWarning(const Options& o) {
  // Compares with the full names ParseOptions stored, dashes included; a name misspelt in a check
  // below would match nothing and go unnoticed.
  auto given = [&](const char* name) {
    return std::find(o.given.begin(), o.given.end(), name) != o.given.end();
  };
  // Each idle option, and why it is idle.
  std::vector<std::pair<std::string, std::string>> idle;
  // Gathers the given names that share one reason into a single phrase, and adds nothing when none
  // of them was given.
  auto check = [&](std::initializer_list<const char*> names, bool does_nothing, const char* why) {
    if (!does_nothing) return;
    std::string list;
    int count = 0;
    for (const char* n : names)
      if (given(n)) list.append(count++ ? ", " : "").append(n);
    if (count) idle.emplace_back(list + (count > 1 ? " do" : " does") + " nothing", why);
  };
  // True when any file or folder is to be written; the tests for --quiet and --loop below depend
  // on it.
  const bool outputs = !o.trace_path.empty() || !o.frames_dir.empty() || !o.wav_path.empty() ||
                       !o.flac_path.empty() || !o.video_path.empty() || !o.gus_trace_path.empty() ||
                       !o.dump_tables_dir.empty() || !o.music_trace_path.empty();
  check({"--trace", "--frames", "--wav", "--flac", "--video", "--gus-trace", "--dump-tables",
         "--music-trace"},
        o.list_parts, "with --list-parts (it writes no files)");
  check({"--frames-4x3"}, o.frames_dir.empty(), "without --frames");
  check({"--loops"}, !o.music_only, "without --music-only");
  check({"--stereo"}, o.module_path.empty() || o.show_replay,
        "without a module played as ProTracker plays it (the show keeps its pans)");
  // In the window they shape F9's recordings too.
  check({"--video-size", "--video-quality"}, o.video_path.empty() && (o.headless || o.list_parts),
        "without --video");
  check({"--start-entry", "--start-time"}, o.list_parts, "with --list-parts (it measures all)");
  check({"--replay"}, o.module_path.empty(), "without a module");
  // When both --headless and --list-parts hold, --headless is named as the reason.
  check({"--scale", "--window-size", "--aspect", "--filter", "--fullscreen", "--volume", "--mute",
         "--osd", "--loop"},
        o.headless || o.list_parts, o.headless ? "with --headless" : "with --list-parts");
  check({"--quiet"}, !o.headless || !outputs || o.list_parts, "without a headless render");
  // Leaves out the headless and --list-parts cases, which the window group above already covers,
  // so --loop is not reported twice.
  check({"--loop"}, !o.headless && !o.list_parts && outputs,
        "while files are written (they hold one show)");
  std::string line;
  for (const auto& [names, why] : idle)
    line.append(line.empty() ? "" : "; ").append(names).append(" ").append(why);
  return line.empty() ? line : "warning: " + line;
}

// Builds a parser through the same Describe just to ask for its names, so the list cannot differ
// from what ParseOptions accepts. ReadConfig uses it to tell "wav", an option for the command
// line, from a word that is no option at all. Short names and the positional are not included.
std::vector<std::string> OptionNames() {
  CLI::App app;
  Given given;
  Describe(app, given);
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options())
    for (const std::string& n : o->get_lnames()) names.push_back(std::string("--").append(n));
  return names;
}

}  // namespace vk
