/*
 * Fills the packer's layout from a module's bytes and writes sample headers back, leaving the byte
 * positions to modlayout.
 */
#include "tools/modpack/module_file.h"

#include "music/module_layout.h"

namespace modpack {

bool ReadLayout(std::span<const uint8_t> module, ModuleLayout& layout, std::string& error) {
  layout = {};
  const modlayout::Form form = modlayout::ReadForm(module);
  // Must come before the reads below, which take the order list and sample headers from this part.
  if (module.size() < form.patterns) {
    error = "module shorter than its header";
    return false;
  }
  layout.sample_count = form.samples;
  layout.channel_count = form.channels;
  layout.header_size = form.patterns;
  // Patterns count from 0, so a highest order byte of 12 means 13 patterns.
  layout.pattern_count = 1 + modlayout::HighestPattern(module, form);
  layout.bodies_offset = modlayout::BodiesOffset(module, form);
  for (int i = 0; i < form.samples; ++i) {
    const modlayout::SampleHeader h = modlayout::ReadSampleHeader(module, i);
    layout.samples.push_back({modlayout::SampleName(module, i), h.words, h.finetune, h.volume,
                              h.loop_start, h.loop_length});
  }
  // Only headers and patterns are covered here; PackModule checks each sample body against the
  // module's end.
  if (module.size() < layout.bodies_offset) {
    error = "module shorter than its patterns";
    return false;
  }
  return true;
}

void WriteSampleHeader(const SampleHeader& h, uint8_t* out) {
  modlayout::WriteSampleHeader(
      {h.words, h.finetune, h.volume, h.loop_start_words, h.loop_length_words}, h.name, out);
}

}  // namespace modpack
