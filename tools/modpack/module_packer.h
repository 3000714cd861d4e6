// Turns a plain module into the program's packed form: the header, order
// list and patterns unchanged, every sample body of more than 2 words coded
// to 4 bits per sample byte, the bodies one after another.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/modpack/delta_codec.h"

namespace modpack {

struct PackedSample {
  int number = 0;  // 1-based
  std::string name;
  size_t bytes = 0;               // sample bytes coded
  double snr_db = 0;              // searched coding
  double nearest_snr_db = 0;      // per-step nearest code, for comparison
  std::vector<int8_t> predicted;  // what decoding the packed body must give
};

struct PackResult {
  std::vector<uint8_t> packed;
  std::vector<PackedSample> samples;
  size_t bodies_offset = 0;
};

// False (with `error`) when the module is too short for what its headers
// describe. `decoder` checks every coded body; the result holds what it gave.
bool PackModule(std::span<const uint8_t> module, PackResult& result, std::string& error,
                BodyDecoder decoder = DecodeBody);

}  // namespace modpack
