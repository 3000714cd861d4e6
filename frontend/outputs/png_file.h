// PNG files the hosts write (--frames, screenshots), through OutputFile, so
// that a picture is there whole or not at all and a failure is one line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/png.h"

namespace vk {

// Writes `bytes` as the file `path`; false (and `error` set, one line) when it cannot.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
// EncodeIndexedPng, then WriteFileBytes.
bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string& error);

}  // namespace vk
