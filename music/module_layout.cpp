/*
 * Reads and writes the header fields of a module held as a byte span. ReadForm comes first: it
 * looks for a known tag and returns the Form whose offsets the song length, order and pattern
 * reads need. Sample headers start at the same offset in both forms, so their functions take only
 * an index.
 */
#include "music/module_layout.h"

#include <algorithm>
#include <cstring>

namespace modlayout {

namespace {

constexpr uint32_t kSongLength31 = kTitleBytes + 31 * kSampleHeaderBytes;  // 950
constexpr uint32_t kSongLength15 = kTitleBytes + 15 * kSampleHeaderBytes;  // 470
// 950 + 2 + 128 = 1080 and 470 + 2 + 128 = 600: after the song length and restart bytes, the order
// list ends exactly at the tag or, untagged, at pattern 0.
static_assert(kSongLength31 + 2 + kOrderEntries == kTagOffset);
static_assert(kSongLength15 + 2 + kOrderEntries == k15HeaderBytes);

void PutWord(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

}  // namespace

// A module that ends before or inside the tag reads as zeros there, which match no entry, so
// ReadForm takes it as the 15-sample form.
const Tag* FindTag(std::span<const uint8_t> m) {
  for (const Tag& tag : kTags) {
    bool match = true;
    for (uint32_t i = 0; i < 4 && match; ++i)
      match = ByteAt(m, kTagOffset + i) == static_cast<uint8_t>(tag.text[i]);
    if (match) return &tag;
  }
  return nullptr;
}

Form ReadForm(std::span<const uint8_t> m) {
  if (const Tag* tag = FindTag(m))
    return {true, 31, tag->channels, kSongLength31, kTaggedHeaderBytes};
  return {false, 15, 4, kSongLength15, k15HeaderBytes};
}

std::string TagText(std::span<const uint8_t> m) {
  std::string text;
  for (uint32_t i = 0; i < 4 && kTagOffset + i < m.size(); ++i)
    text.push_back(static_cast<char>(m[kTagOffset + i]));
  return text;
}

SampleHeader ReadSampleHeader(std::span<const uint8_t> m, int index) {
  const uint32_t at = SampleHeaderOffset(index) + kNameBytes;
  return {WordAt(m, at), ByteAt(m, at + 2), ByteAt(m, at + 3), WordAt(m, at + 4),
          WordAt(m, at + 6)};
}

std::string SampleName(std::span<const uint8_t> m, int index) {
  std::string name;
  const uint32_t at = SampleHeaderOffset(index);
  for (uint32_t i = 0; i < kNameBytes; ++i) {
    const uint8_t c = ByteAt(m, at + i);
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

// `out` needs room for 30 bytes. The memset pads a short name with zeros; a name of 22 bytes or
// more is cut to fill the field with no closing zero, which SampleName allows for by its count.
void WriteSampleHeader(const SampleHeader& h, const std::string& name, uint8_t* out) {
  std::memset(out, 0, kSampleHeaderBytes);
  std::memcpy(out, name.data(), std::min<size_t>(name.size(), kNameBytes));
  PutWord(out + kNameBytes, h.words);
  out[kNameBytes + 2] = h.finetune;
  out[kNameBytes + 3] = h.volume;
  PutWord(out + kNameBytes + 4, h.loop_start);
  PutWord(out + kNameBytes + 6, h.loop_length);
}

// An empty module gives 0, which still counts as one stored pattern: BodiesOffset is then 600 +
// 1024 = 1624.
uint8_t HighestPattern(std::span<const uint8_t> m, const Form& f) {
  uint8_t highest = 0;
  for (int i = 0; i < kOrderEntries; ++i) highest = std::max(highest, OrderEntry(m, f, i));
  return highest;
}

}  // namespace modlayout
