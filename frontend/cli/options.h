// Command-line options of both hosts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace vk {

// How the picture's area is shaped: as a 4:3 monitor showed it, or with square pixels.
enum class Aspect { k4x3, kSquare };
// How the picture is scaled to the window: whole-number nearest then smooth, or one step.
enum class Filter { kSharp, kNearest, kLinear };
// How much a recording keeps of the picture, against its size and time.
enum class VideoQuality { kBest, kGood, kSmall };

// How far apart a user's module's left and right channels are placed by
// default: half of hard panning, as several module players choose for
// listening (hard left and right is tiring on headphones).
inline constexpr int kDefaultStereoPercent = 50;

struct Options {
  bool headless = false;
  std::string type_keys;         // --type
  std::vector<KeyEvent> input;   // --input
  std::string trace_path;        // --trace
  std::string frames_dir;        // --frames
  bool frames_4x3 = false;       // --frames-4x3
  std::string wav_path;          // --wav
  std::string flac_path;         // --flac
  std::string gus_trace_path;    // --gus-trace
  std::string dump_tables_dir;   // --dump-tables
  std::string music_trace_path;  // --music-trace
  std::string module_path;       // --module
  bool show_replay = false;      // --replay show: a module as the show's replay plays it
  bool music_only = false;       // --music-only: the song alone, without the show
  int loops = 1;                 // --loops: passes of the song with --music-only
  int stereo_percent = kDefaultStereoPercent;        // --stereo: a module's Amiga sides apart
  bool info = false;                                 // --info: describe the module and end
  std::optional<uint16_t> gus_port = 0x220;          // --gus-port HEX|none
  uint32_t memory_kb = 640;                          // --memory
  int64_t frame_copy_us = 14'000;                    // --frame-cost-us
  std::string video_path;                            // --video
  int video_width = 1600, video_height = 1200;       // --video-size
  VideoQuality video_quality = VideoQuality::kGood;  // --video-quality
  bool list_parts = false;                           // --list-parts
  int start_entry = 0;                               // --start-entry (0: from the beginning)
  std::optional<Nanos> start_time;                   // --start-time: a time of the show
  // The window host only.
  int scale = 3;                            // --scale
  Aspect aspect = Aspect::k4x3;             // --aspect
  Filter filter = Filter::kSharp;           // --filter
  bool fullscreen = false;                  // --fullscreen
  int volume_percent = 100;                 // --volume
  bool mute = false;                        // --mute
  bool osd = false;                         // --osd: the on-screen display from the start
  int window_width = 0, window_height = 0;  // --window-size (0: from --scale)
  bool loop = false;                        // --loop
  bool verbose = false;
  bool quiet = false;       // --quiet: no progress line
  bool no_config = false;   // --no-config: the settings file is neither read nor written
  std::string config_path;  // the settings file read (config.h); empty: none
  // The long options the command line itself gave ("--scale"), for the
  // warning about those that do nothing in the mode chosen.
  std::vector<std::string> given;
  bool help = false;
  bool version = false;
};

// Parses argv (without the program's name); on a bad option returns nothing
// and sets `error` to one line. Never ends the process, never prints.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
// A time of the show as --start-time takes it: SECONDS or M:SS (with a
// fraction); nothing when it is not one.
std::optional<Nanos> ParseShowTime(const std::string& text);
// One line naming the options given that do nothing in the mode chosen
// (--frames-4x3 without --frames, the window's with --headless, ...), or empty.
std::string IdleOptionsWarning(const Options& options);
// Every option the parser knows, as "--name" (for the help and manual checks).
std::vector<std::string> OptionNames();
// Parses one --input list: KEY:down@SECONDS,KEY:up@SECONDS,...
bool ParseInputEvents(const std::string& text, std::vector<KeyEvent>& out, std::string& error);

extern const char kUsage[];
extern const char kVersion[];

}  // namespace vk
