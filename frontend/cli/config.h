// The settings file: $XDG_CONFIG_HOME/vornalisk/vornalisk.conf (~/.config
// when XDG_CONFIG_HOME is unset), one `name = value` a line, the names those
// of the long options. It is read before the command line, whose words win.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/cli/options.h"

namespace vk {

// The names the file may hold (the long options that are settings).
std::vector<std::string> SettingNames();

// Where the settings file is; empty when there is neither XDG_CONFIG_HOME nor HOME.
std::string ConfigPath();

// The file's settings as command-line words ("--volume=80"). A missing file
// holds none. A line that is no setting, or one whose value is refused, gives
// false and `error` as one line naming the file and the line.
bool ReadConfig(const std::string& path, std::vector<std::string>& words, std::string& error);

// The command line over the settings file (none with --no-config); on a bad
// option or line returns nothing, `error` one line. Options::config_path is
// the file read (empty with --no-config).
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

// Sets each of `settings` (name, value) in the file, keeping its other lines
// and comments: a line of the same name takes the new value, the others go
// at the end. The file is made anew beside itself and takes its place.
bool WriteConfig(const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& settings,
                 std::string& error);

}  // namespace vk
