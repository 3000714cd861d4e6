// The ProTracker module layout as the packer and the song composer hold it:
// where the headers, the order list, the patterns and the sample bodies lie.
// Read and written through the one layout reader, music/module_layout.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace modpack {

struct SampleHeader {
  std::string name;  // up to 22 characters
  uint16_t words = 0;
  uint8_t finetune = 0;
  uint8_t volume = 0;
  uint16_t loop_start_words = 0;
  uint16_t loop_length_words = 1;  // 1 word means no loop
};

struct ModuleLayout {
  int sample_count = 31;   // 15 for a module without a tag
  int channel_count = 4;   // from the tag
  size_t header_size = 0;  // bytes before pattern 0: 1084 or 600
  int pattern_count = 0;   // 1 + the largest order byte
  size_t bodies_offset = 0;
  std::vector<SampleHeader> samples;
};

// Reads the layout of a module; false when it is too short for its own headers.
bool ReadLayout(std::span<const uint8_t> module, ModuleLayout& layout, std::string& error);
// Writes one 30-byte sample header at `out`.
void WriteSampleHeader(const SampleHeader& h, uint8_t* out);

}  // namespace modpack
