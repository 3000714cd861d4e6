/*
 * Packs a module by copying everything before the sample bodies unchanged and appending each body
 * as 4-bit codes, half its size. Each packed body is decoded again and compared before it is
 * added. On failure, result may hold the samples done so far.
 */
#include "tools/modpack/module_packer.h"

#include "tools/modpack/module_file.h"

namespace modpack {

bool PackModule(std::span<const uint8_t> module, PackResult& result, std::string& error,
                BodyDecoder decoder) {
  result = {};
  ModuleLayout layout;
  if (!ReadLayout(module, layout, error)) return false;
  result.bodies_offset = layout.bodies_offset;
  result.packed.assign(module.begin(), module.begin() + ptrdiff_t(layout.bodies_offset));
  size_t at = layout.bodies_offset;
  for (int i = 0; i < layout.sample_count; ++i) {
    const SampleHeader& h = layout.samples[i];
    const size_t bytes = size_t(h.words) * 2;
    if (at + bytes > module.size()) {
      error = "sample " + std::to_string(i + 1) + " runs past the end of the module";
      return false;
    }
    const std::span<const int8_t> body(reinterpret_cast<const int8_t*>(&module[at]), bytes);
    // Moves on before the skip below, so that the next body is still found at its place.
    at += bytes;
    if (h.words <= 2) continue;  // the loader skips such samples: no packed bytes
    const std::vector<uint8_t> codes = SearchCodes(body);
    const std::vector<uint8_t> packed = PackCodes(codes);
    PackedSample s;
    s.number = i + 1;
    s.name = h.name;
    s.bytes = bytes;
    s.predicted = RunCodes(codes);
    // Lengths agree too: a body has an even number of bytes, so no padding code adds an extra one.
    if (decoder(packed) != s.predicted) {
      error = "sample " + std::to_string(i + 1) + " does not decode to the searched bytes";
      return false;
    }
    s.snr_db = SignalToNoise(body, s.predicted);
    s.nearest_snr_db = SignalToNoise(body, RunCodes(NearestCodes(body)));
    result.packed.insert(result.packed.end(), packed.begin(), packed.end());
    result.samples.push_back(std::move(s));
  }
  return true;
}

}  // namespace modpack
