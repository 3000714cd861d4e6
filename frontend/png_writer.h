#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// Writes an 8-bit RGB PNG; false (and `error` set) when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string& error);

}  // namespace vk
