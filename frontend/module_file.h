// A ProTracker-layout module from a file, packed for the show to play in
// place of the carried song (--module).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// Reads `path` (M.K., FLT4, 6CHN, 8CHN, OCTA or the 15-sample form, 8-bit
// sample bodies) and packs its sample bodies as the carried song's are.
// Throws HostError with one line when the file is unreadable, not a module,
// truncated, or too large for the program.
std::vector<uint8_t> LoadModuleFile(const std::string& path);
// The same for bytes already read; `name` names them in the message.
std::vector<uint8_t> PackModule(const std::vector<uint8_t>& file, const std::string& name);

}  // namespace vk
