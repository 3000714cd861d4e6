/*
 * Turns a file of name = value lines into "--name=value" words, so that the option parser checks
 * and applies the file and the command line alike. ParseCommandLine parses the arguments alone,
 * then reads the file and parses both together, the file's words in front: of a repeated option
 * the parser keeps the last. ReadConfig and WriteConfig split a line the same way, so a setting
 * that can be read is also found when it is to be changed.
 */
#include "frontend/cli/config.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frontend/outputs/png_file.h"  // WriteFileBytes

namespace vk {

namespace {

// What the file may hold: how the show is played and shown. What a run
// writes, or does once (a module, a start, an output, --help), is for the
// command line, so that a setting never makes a file nobody asked for.
constexpr const char* kSettings[] = {
    "type",          "replay", "gus-port",    "memory", "frame-cost-us", "video-size",
    "video-quality", "scale",  "window-size", "aspect", "filter",        "fullscreen",
    "volume",        "mute",   "osd",         "loop",   "verbose"};

bool IsSetting(const std::string& name) {
  return std::find_if(std::begin(kSettings), std::end(kSettings),
                      [&](const char* s) { return name == s; }) != std::end(kSettings);
}

std::string Trim(const std::string& s) {
  // The carriage return counts as blank because getline leaves it at the end of a line that ends
  // in CR LF.
  const size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

// One line of the file: nothing (blank, a comment), or a name and perhaps a value.
struct Line {
  // An empty name without a value is a line to skip; an empty name with one ("= 80") is an error
  // in ReadConfig.
  std::string name, value;
  bool has_value = false;
};

Line Split(const std::string& text) {
  Line line;
  const std::string t = Trim(text);
  if (t.empty() || t[0] == '#') return line;
  // The first '=' divides, so "type = a=b" has the value "a=b". A '#' later in the line belongs to
  // the value: "volume = 80 # loud" is refused as a number.
  const size_t equals = t.find('=');
  line.name = Trim(t.substr(0, equals));
  if (equals != std::string::npos) {
    line.value = Trim(t.substr(equals + 1));
    line.has_value = true;
  }
  return line;
}

}  // namespace

std::vector<std::string> SettingNames() {
  return {std::begin(kSettings), std::end(kSettings)};
}

std::string ConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // XDG_CONFIG_HOME counts only as an absolute path; a relative one is ignored.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    return "";
  }
  return base + "/vornalisk/vornalisk.conf";
}

bool ReadConfig(const std::string& path, std::vector<std::string>& words, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;  // no file: no settings
    error = "cannot read the settings file " + path;
    return false;
  }
  int number = 0;
  for (std::string text; std::getline(in, text);) {
    ++number;
    const Line line = Split(text);
    if (line.name.empty() && !line.has_value) continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (line.name.empty()) {
      error = where + "a setting needs a name before '=' (as volume = 80)";
      return false;
    }
    if (!IsSetting(line.name)) {
      bool known = false;
      for (const std::string& o : OptionNames()) known = known || o == "--" + line.name;
      error = where +
              (known ? "'" + line.name + "' is for the command line only"
                     : "'" + line.name + "' is not a setting") +
              " (see SETTINGS in man 6 vornalisk)";
      return false;
    }
    // Name and value stay one word: "volume = 80" becomes "--volume=80", and a bare "fullscreen"
    // becomes "--fullscreen".
    const std::string word = "--" + line.name + (line.has_value ? "=" + line.value : "");
    std::string why;
    // Parsed alone and the result dropped, just to tie a refused value to its line. The message
    // loses its leading dashes, as names in the file have none.
    if (!ParseOptions({word}, why)) {
      if (why.rfind("--", 0) == 0) why.erase(0, 2);
      error = where + why;
      return false;
    }
    words.push_back(word);
  }
  return true;
}

std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
  std::optional<Options> alone = ParseOptions(args, error);
  // These return before the file is opened, so a bad line in it cannot stop --help or --no-config.
  if (!alone || alone->no_config || alone->help || alone->version) return alone;
  const std::string path = ConfigPath();
  std::vector<std::string> words;
  if (!path.empty() && !ReadConfig(path, words, error)) return std::nullopt;
  if (words.empty()) {
    alone->config_path = path;
    return alone;
  }
  // The arguments must come last to win: "--volume=80" from the file, then "--volume=50", gives
  // 50.
  words.insert(words.end(), args.begin(), args.end());
  std::optional<Options> options = ParseOptions(words, error);
  if (!options) return options;
  options->config_path = path;
  // IdleOptionsWarning goes by this list, so a scale kept in the file brings no warning in a
  // headless run.
  options->given = alone->given;  // the command line's own, not the file's
  return options;
}

bool WriteConfig(const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& settings,
                 std::string& error) {
  std::vector<std::string> lines;
  {
    std::ifstream in(path);
    for (std::string text; std::getline(in, text);) lines.push_back(text);
  }
  std::vector<bool> placed(settings.size(), false);
  // A name that stands on several lines is changed on each of them.
  for (std::string& text : lines) {
    const Line line = Split(text);
    for (size_t i = 0; i < settings.size(); ++i) {
      if (line.name != settings[i].first) continue;
      text = settings[i].first + " = " + settings[i].second;
      placed[i] = true;
    }
  }
  for (size_t i = 0; i < settings.size(); ++i)
    if (!placed[i]) lines.push_back(settings[i].first + " = " + settings[i].second);
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\n");
  std::error_code ec;
  // The folder may not exist before the first write. The error code keeps this call from throwing;
  // the result returned is that of the write.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace vk
