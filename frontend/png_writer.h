#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/render.h"

namespace vk {

// Writes an 8-bit RGB PNG; false (and `error` set) when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string& error);

// An indexed PNG (colour type 3: 8-bit indices, a 256-entry PLTE) of `image`,
// encoded into `png`; false only when libpng fails.
bool EncodeIndexedPng(const IndexedImage& image, std::vector<uint8_t>& png);
// Writes `bytes` as the file `path`; false (and `error` set, one line) when it cannot.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error);
// EncodeIndexedPng, then WriteFileBytes.
bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string& error);

}  // namespace vk
