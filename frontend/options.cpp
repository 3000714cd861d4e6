/*
 * Turns the command line into an Options value, or into nothing and one line of error text.
 * ParseOptions walks the arguments once, left to right, and compares each with the known names; an
 * option that needs a value takes the next argument, whatever it looks like. ParseUnsigned and
 * ParseInputEvents check the text of numbers and timed keys, and the range test beside each number
 * comes before its narrowing cast. The first error ends the parse. A repeated option replaces its
 * earlier value, but a second --input adds its events to the first one's.
 */
#include "frontend/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vk {

// The ranges and defaults named here are plain text: when a check in ParseOptions changes, this
// has to be changed by hand with it.
const char kUsage[] =
    "usage: vornalisk [--headless] [options]\n"
    "  --headless            run without a window, as fast as possible\n"
    "  --type KEYS           characters typed at start (the dialogue's answers)\n"
    "  --input EVENTS        timed keys: KEY:down@SECONDS,KEY:up@SECONDS,...\n"
    "  --trace FILE          one TSV row per displayed picture\n"
    "  --frames DIR          every displayed picture as DIR/frame-NNNNNN.png (indexed, 320 x 200)\n"
    "  --frames-4x3          the --frames pictures enlarged to 4:3, 1600 x 1200\n"
    "  --wav FILE            the card's output as 16-bit stereo WAV\n"
    "  --gus-trace FILE      every port access to the card, with its time\n"
    "  --dump-tables DIR     every table the show builds, as DIR/NAME.bin and DIR/tables.tsv\n"
    "  --music-trace FILE    one TSV row per module tick: song position and every channel\n"
    "  --module FILE         play this ProTracker module instead of the carried song\n"
    "  --replay protracker|show\n"
    "                        how --module is played: with the ProTracker commands\n"
    "                        (default), or exactly as the show's own replay would\n"
    "  --gus-port HEX|none   the card's base port (default 220), or no card\n"
    "  --memory KB           conventional memory (default 640)\n"
    "  --frame-cost-us N     virtual time one frame copy into screen memory takes\n"
    "  --video FILE          an MP4 (H.264 and AAC, 1600x1200) made with ffmpeg\n"
    "  --start-entry N       run silently at full speed until running-order entry N\n"
    "                        (1..7) begins, then show, play and record from there\n"
    "window:\n"
    "  --scale N             window size as a multiple of 320x240 (default 3)\n"
    "  --aspect 4:3|square   the picture's shape (default 4:3, as the monitor showed it)\n"
    "  --filter sharp|nearest|linear\n"
    "                        scaling (default sharp: whole-number nearest, then smooth)\n"
    "  --fullscreen          start fullscreen (F11 or Alt+Enter toggles)\n"
    "  --volume PERCENT      playback volume, 0 to 200 (default 100; captures unchanged)\n"
    "  --verbose             more detail at exit\n"
    "  --version             the program's version\n"
    "keys: Esc ends a part; Pause or P pauses; F12 saves a screenshot;\n"
    "      F11 or Alt+Enter toggles fullscreen; closing the window ends the program\n";

const char kVersion[] = "vornalisk 1.0\n";

namespace {

// True only when the whole text is one number in `base`. std::from_chars takes no leading space,
// sign or 0x, reports a value beyond 64 bits in `ec`, and stops at the first foreign character,
// which `p == end` catches: "12k" leaves 12 in `out` but returns false. Callers therefore read
// `out` only after a true.
bool ParseUnsigned(const std::string& s, int base, uint64_t& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out, base);
  return ec == std::errc() && p == end;
}

}  // namespace

// Appends the events in the order written, without sorting them by time. On an error the events
// before the bad item stay in `out`; ParseOptions drops them with the rest of its Options.
bool ParseInputEvents(const std::string& text, std::vector<KeyEvent>& out, std::string& error) {
  size_t start = 0;
  // `<=` lets an empty text, or the end after a last comma, make one more round, which finds an
  // empty item and breaks.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(start, comma - start);
    start = comma + 1;
    // Empty items are skipped, so a doubled or trailing comma is no error.
    if (item.empty()) {
      if (comma == text.size()) break;
      continue;
    }
    const size_t colon = item.find(':');
    const size_t at = item.find('@');
    // The '@' must follow the colon: otherwise `at - colon - 1` below would wrap round to a huge
    // length.
    if (colon == std::string::npos || at == std::string::npos || at < colon) {
      error = "--input: '" + item + "' is not KEY:down@SECONDS or KEY:up@SECONDS";
      return false;
    }
    std::string key = item.substr(0, colon);
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // can be; hence the cast to unsigned char first.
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
    // An empty time needs its own test, since strtod would give 0 and leave `end` at the
    // terminator. Writing `!(seconds >= 0)` refuses NaN along with negative times, and the upper
    // limit refuses infinity and keeps the product below at 1e15 or less, well inside 64 bits.
    if (when.empty() || *end != '\0' || !(seconds >= 0) || seconds > 1e6) {
      error = "--input: '" + when + "' is not a time in seconds";
      return false;
    }
    // 1.5 seconds becomes 1500000000. Rounding keeps a product that falls just under a whole
    // nanosecond from losing one.
    out.push_back({static_cast<Nanos>(std::llround(seconds * 1e9)), *code, action == "down"});
    if (comma == text.size()) break;
  }
  return true;
}

// `args` must not hold the program's own name: it would be refused as an unknown option. `error`
// is set whenever the result is empty.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` on to the value, so that the loop does not then read it as an option. It does not
    // look at the value: after --wav, even "--verbose" is taken as a path.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    uint64_t n = 0;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--help" || a == "-h") {
      // Only sets a flag. The remaining arguments are still parsed, so a mistake after --help
      // makes the whole parse fail.
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--video") {
      if (!value(o.video_path)) return std::nullopt;
    } else if (a == "--start-entry") {
      if (!value(v)) return std::nullopt;
      // `n` is read only once ParseUnsigned has succeeded; the order of the three tests matters.
      if (!ParseUnsigned(v, 10, n) || n < 1 || n > 7) {
        error = "--start-entry: '" + v + "' is not a running-order entry from 1 to 7";
        return std::nullopt;
      }
      o.start_entry = static_cast<int>(n);
    } else if (a == "--aspect") {
      if (!value(v)) return std::nullopt;
      if (v == "4:3") {
        o.aspect = Aspect::k4x3;
      } else if (v == "square") {
        o.aspect = Aspect::kSquare;
      } else {
        error = "--aspect: '" + v + "' is neither 4:3 nor square";
        return std::nullopt;
      }
    } else if (a == "--filter") {
      if (!value(v)) return std::nullopt;
      if (v == "sharp") {
        o.filter = Filter::kSharp;
      } else if (v == "nearest") {
        o.filter = Filter::kNearest;
      } else if (v == "linear") {
        o.filter = Filter::kLinear;
      } else {
        error = "--filter: '" + v + "' is not sharp, nearest or linear";
        return std::nullopt;
      }
    } else if (a == "--volume") {
      if (!value(v)) return std::nullopt;
      // No lower limit is needed: `n` is unsigned, and "-5" already fails in ParseUnsigned.
      if (!ParseUnsigned(v, 10, n) || n > 200) {
        error = "--volume: '" + v + "' is not a percentage from 0 to 200";
        return std::nullopt;
      }
      o.volume_percent = static_cast<int>(n);
    } else if (a == "--type") {
      if (!value(o.type_keys)) return std::nullopt;
    } else if (a == "--input") {
      // ParseInputEvents writes its own message to `error`, as `value` does, so either failure can
      // return at once.
      if (!value(v) || !ParseInputEvents(v, o.input, error)) return std::nullopt;
    } else if (a == "--trace") {
      if (!value(o.trace_path)) return std::nullopt;
    } else if (a == "--frames") {
      if (!value(o.frames_dir)) return std::nullopt;
    } else if (a == "--frames-4x3") {
      o.frames_4x3 = true;
    } else if (a == "--wav") {
      if (!value(o.wav_path)) return std::nullopt;
    } else if (a == "--gus-trace") {
      if (!value(o.gus_trace_path)) return std::nullopt;
    } else if (a == "--dump-tables") {
      if (!value(o.dump_tables_dir)) return std::nullopt;
    } else if (a == "--module") {
      if (!value(o.module_path)) return std::nullopt;
    } else if (a == "--replay") {
      if (!value(v)) return std::nullopt;
      if (v != "protracker" && v != "show") {
        error = "--replay: '" + v + "' is neither protracker nor show";
        return std::nullopt;
      }
      o.show_replay = v == "show";
    } else if (a == "--music-trace") {
      if (!value(o.music_trace_path)) return std::nullopt;
    } else if (a == "--gus-port") {
      if (!value(v)) return std::nullopt;
      // The word is tested before the number. Otherwise the text is hexadecimal with or without a
      // lower-case 0x, which is cut off because std::from_chars does not accept it: "220" and
      // "0x220" both give port 544.
      if (v == "none") {
        o.gus_port.reset();
      } else if (ParseUnsigned(v.rfind("0x", 0) == 0 ? v.substr(2) : v, 16, n) && n <= 0xFFF0) {
        o.gus_port = static_cast<uint16_t>(n);
      } else {
        error = "--gus-port: '" + v + "' is not a hexadecimal port or none";
        return std::nullopt;
      }
    } else if (a == "--memory") {
      if (!value(v)) return std::nullopt;
      if (!ParseUnsigned(v, 10, n) || n == 0 || n > 640) {
        error = "--memory: '" + v + "' is not a size from 1 to 640 KB";
        return std::nullopt;
      }
      o.memory_kb = static_cast<uint32_t>(n);
    } else if (a == "--frame-cost-us") {
      if (!value(v)) return std::nullopt;
      if (!ParseUnsigned(v, 10, n) || n > 1'000'000) {
        error = "--frame-cost-us: '" + v + "' is not a number of microseconds up to 1000000";
        return std::nullopt;
      }
      o.frame_copy_us = static_cast<int64_t>(n);
    } else if (a == "--scale") {
      if (!value(v)) return std::nullopt;
      if (!ParseUnsigned(v, 10, n) || n < 1 || n > 16) {
        error = "--scale: '" + v + "' is not a whole number from 1 to 16";
        return std::nullopt;
      }
      o.scale = static_cast<int>(n);
    } else {
      // Reached by anything not matched exactly, including a bare file name or the form
      // "--scale=2".
      error = "unknown option '" + a + "' (try --help)";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace vk
