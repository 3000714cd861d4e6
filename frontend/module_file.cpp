/*
 * Turns the bytes of a module file into the packed form the program plays, or throws HostError.
 * LoadModuleFile reads the whole file and hands it to PackModule, which picks the header layout,
 * then checks the song length, the order list, the sample sizes and the memory limits. The order
 * matters: the offsets each check reads rest on what the earlier ones settled. The packer runs
 * last, on input that has passed them all.
 */
#include "frontend/module_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "frontend/session.h"
#include "music/delta.h"
#include "music/module_data.h"
#include "tools/modpack/module_packer.h"

namespace vk {

namespace {

constexpr uint32_t kCardMemory = 1u << 20;  // the card's DRAM
constexpr int kHighestPattern = 127;

struct Layout {
  int samples;
  uint32_t header;    // song length, restart, order list
  uint32_t patterns;  // pattern 0
  uint32_t channels;
};

// Writes `layout` only on a match, so the caller's 15-sample defaults survive a false. The
// 31-sample offsets add up: 20 + 31 * 30 = 950, then 2 + 128 + 4 bytes to the patterns at 1084.
bool Tagged(const std::vector<uint8_t>& f, Layout& layout) {
  struct Tag {
    const char* text;
    uint32_t channels;
  };
  static constexpr Tag kTags[] = {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"OCTA", 8}};
  if (f.size() < 1084) return false;
  for (const Tag& t : kTags) {
    if (std::memcmp(f.data() + 1080, t.text, 4) == 0) {
      layout = {31, 950, 1084, t.channels};
      return true;
    }
  }
  return false;
}

std::vector<int8_t> DecodeAsTheShowDoes(std::span<const uint8_t> packed) {
  std::vector<int8_t> body(2 * packed.size());
  show::DecodePackedBytes(packed.data(), packed.size(), reinterpret_cast<uint8_t*>(body.data()));
  return body;
}

// High byte first. Sample lengths count 16-bit words: bytes 01 10 are 272 words, or 544 bytes.
uint32_t Word(const std::vector<uint8_t>& f, uint32_t at) {
  return uint32_t{f[at]} << 8 | f[at + 1];
}

}  // namespace

std::vector<uint8_t> PackModule(const std::vector<uint8_t>& f, const std::string& name) {
  Layout layout{15, 470, 600, 4};
  const bool tagged = Tagged(f, layout);
  if (!tagged && f.size() < 600) throw HostError{name + ": not a module (too short for a header)"};
  const auto fail = [&name](const std::string& why) { return HostError{name + ": " + why}; };

  const uint8_t song_length = f[layout.header];
  if (song_length == 0 || song_length > 128) throw fail("not a module (song length out of range)");
  int highest = 0;
  // Looks at all 128 entries, even those past the song length, because the highest pattern named
  // there decides where the sample bodies begin.
  for (uint32_t i = 0; i < 128; ++i) highest = std::max(highest, int{f[layout.header + 2 + i]});
  if (highest > kHighestPattern)
    throw fail("not a module (order list names pattern " + std::to_string(highest) + ")");
  if (!tagged) {
    // The old form has no tag: its sample headers must look like headers.
    for (int i = 0; i < layout.samples; ++i) {
      const uint32_t at = 20 + 30u * static_cast<uint32_t>(i);
      if (f[at + 24] > 15 || f[at + 25] > 64)
        throw fail("not a module (no tag, odd sample headers)");
    }
  }
  const uint32_t pattern_end =
      layout.patterns + static_cast<uint32_t>(highest + 1) * 256u * layout.channels;
  // Header and patterns stay unpacked, so `packed_bytes` starts at `pattern_end`. A sample of 1000
  // words then adds 2000 to `body_bytes`, 2001 to `card_bytes` and 1000 to `packed_bytes`, one
  // packed byte for two samples.
  uint32_t body_bytes = 0, card_bytes = 0, packed_bytes = pattern_end;
  for (int i = 0; i < layout.samples; ++i) {
    const uint32_t words = Word(f, 20 + 30u * static_cast<uint32_t>(i) + 22);
    body_bytes += 2 * words;
    if (words > 2) {  // shorter bodies are not carried at all
      card_bytes += 2 * words + 1;
      packed_bytes += words;
    }
  }
  if (f.size() < pattern_end + body_bytes)
    throw fail("truncated (" + std::to_string(f.size()) + " bytes, the module needs " +
               std::to_string(pattern_end + body_bytes) + ")");
  if (card_bytes > kCardMemory) throw fail("its samples do not fit the card's 1 MB");
  if (packed_bytes > show::kModuleSpace)
    throw fail("too large: packed it takes " + std::to_string(packed_bytes) +
               " bytes, the program has room for " + std::to_string(show::kModuleSpace));

  // The project's packer, checked against the program's own decoder.
  modpack::PackResult result;
  std::string error;
  if (!modpack::PackModule(f, result, error, &DecodeAsTheShowDoes)) throw fail(error);
  return std::move(result.packed);
}

std::vector<uint8_t> LoadModuleFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw HostError{"cannot read " + path + ": " + std::strerror(errno)};
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  return PackModule(bytes, path);
}

}  // namespace vk
