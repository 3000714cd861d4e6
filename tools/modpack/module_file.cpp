#include "tools/modpack/module_file.h"

#include <algorithm>
#include <cstring>

namespace modpack {
namespace {

uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
void PutWord(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

struct Tag {
  const char* text;
  int channels;
};
constexpr Tag kTags[] = {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"OCTA", 8}};

}  // namespace

bool ReadLayout(std::span<const uint8_t> module, ModuleLayout& layout, std::string& error) {
  layout = {};
  if (module.size() < 1084) {
    error = "module shorter than its header";
    return false;
  }
  layout.sample_count = 15;
  for (const Tag& t : kTags) {
    if (std::memcmp(&module[1080], t.text, 4) == 0) {
      layout.sample_count = 31;
      layout.channel_count = t.channels;
    }
  }
  const size_t song_length_at = layout.sample_count == 31 ? 950 : 470;
  layout.header_size = layout.sample_count == 31 ? 1084 : 600;
  const uint8_t* order = &module[song_length_at + 2];
  layout.pattern_count = 1 + *std::max_element(order, order + 128);
  layout.bodies_offset =
      layout.header_size + size_t(layout.pattern_count) * 256 * size_t(layout.channel_count);
  for (int i = 0; i < layout.sample_count; ++i) {
    const uint8_t* h = &module[20 + 30 * i];
    SampleHeader s;
    s.name.assign(reinterpret_cast<const char*>(h), strnlen(reinterpret_cast<const char*>(h), 22));
    s.words = Word(h + 22);
    s.finetune = h[24];
    s.volume = h[25];
    s.loop_start_words = Word(h + 26);
    s.loop_length_words = Word(h + 28);
    layout.samples.push_back(s);
  }
  if (module.size() < layout.bodies_offset) {
    error = "module shorter than its patterns";
    return false;
  }
  return true;
}

void WriteSampleHeader(const SampleHeader& h, uint8_t* out) {
  std::memset(out, 0, 30);
  std::memcpy(out, h.name.data(), std::min<size_t>(h.name.size(), 22));
  PutWord(out + 22, h.words);
  out[24] = h.finetune;
  out[25] = h.volume;
  PutWord(out + 26, h.loop_start_words);
  PutWord(out + 28, h.loop_length_words);
}

}  // namespace modpack
