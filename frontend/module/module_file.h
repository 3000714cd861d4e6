// A ProTracker module from a file (--module), checked before the machine
// starts: handed to the program as the file holds it (8-bit sample bodies),
// or refused with one line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// The largest file the layout can describe: a header, 128 patterns of 8
// channels and 31 samples of 65 535 words. Nothing longer is read.
inline constexpr uint64_t kLargestModuleFile = 1084 + 128 * 2048 + 31 * 131'070;

// Reads `path` when it is a regular file no larger than kLargestModuleFile
// and checks it (CheckModule). Throws HostError with one line otherwise.
// `warning`, when given, receives one line on the samples the file does not
// hold in full (or the module's silence), or is left empty.
std::vector<uint8_t> LoadModuleFile(const std::string& path, uint32_t memory_kb,
                                    std::string* warning = nullptr);
// Checks bytes already read; `name` names them in the message. Returns the
// module as the program gets it: the file's bytes, with the few header
// fields that common players read conservatively set to that reading (see
// the table in module_file.cpp). Throws HostError with one line.
std::vector<uint8_t> CheckModule(const std::vector<uint8_t>& file, const std::string& name,
                                 uint32_t memory_kb, std::string* warning = nullptr);

}  // namespace vk
