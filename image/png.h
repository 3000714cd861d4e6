// PNG encoding, shared by the hosts' outputs and the data tools: pictures in,
// bytes out. It knows nothing of the show or of the hosts' files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// A picture as indices into its 256 colours (8 bits a component): what an
// indexed PNG holds, exactly.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // one index a pixel, rows top to bottom
  std::array<uint8_t, 768> palette{};
};

// An 8-bit RGB PNG of `rgb` (3 bytes a pixel, rows top to bottom), encoded
// into `png`; false only when libpng fails.
bool EncodeRgbPng(int width, int height, const std::vector<uint8_t>& rgb,
                  std::vector<uint8_t>& png);
// An indexed PNG (colour type 3: 8-bit indices, a 256-entry PLTE) of `image`,
// encoded into `png`; false only when libdeflate fails.
bool EncodeIndexedPng(const IndexedImage& image, std::vector<uint8_t>& png);

// For the tools: an RGB PNG written straight to `path`; false (and `error`
// set, one line) when it cannot be.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string& error);

}  // namespace vk
