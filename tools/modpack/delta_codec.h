// The packer's side of the 4-bit delta coding of sample bodies. The decoding
// rules (DeltaTable, the clamp, low nibble first) are the loader's own, from
// music/delta.h, so the search and the program cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace modpack {

// Unpacks `packed` (one byte per two sample bytes) into 2 * packed.size()
// sample bytes with the loader's decoder. PackModule takes the decoder as an
// argument, so that a test can hand it another.
using BodyDecoder = std::vector<int8_t> (*)(std::span<const uint8_t> packed);
std::vector<int8_t> DecodeBody(std::span<const uint8_t> packed);

// The codes (one per sample byte) whose decoding is closest to `samples` in
// total squared error: a shortest-path search over the 256 running values.
std::vector<uint8_t> SearchCodes(std::span<const int8_t> samples);
// Per step, the code whose result is nearest the target (the simple coder).
std::vector<uint8_t> NearestCodes(std::span<const int8_t> samples);
// Pairs of codes into bytes, low nibble first; an odd last code is padded with 0.
std::vector<uint8_t> PackCodes(std::span<const uint8_t> codes);
// What the decoder's running value goes through for these codes.
std::vector<int8_t> RunCodes(std::span<const uint8_t> codes);

// Signal-to-noise ratio in dB of `coded` against `original` (infinite when equal).
double SignalToNoise(std::span<const int8_t> original, std::span<const int8_t> coded);
// Sum of squared differences.
uint64_t SquaredError(std::span<const int8_t> a, std::span<const int8_t> b);

}  // namespace modpack
