// The ProTracker module layout: where the header, the sample table, the
// order list, the patterns and the sample bodies lie, and what the tag says.
// The one reader of it: the program's loader, the module packer and the
// host's --module check all read modules through here.
//
// Every read is of a span and gives 0 past its end, so whatever a module's
// numbers say, no read leaves it; deciding whether a module holds up is the
// caller's business (see CheckModuleFile for the host's refusals).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace modlayout {

inline constexpr uint32_t kTitleBytes = 20;
inline constexpr uint32_t kSampleHeaderBytes = 30;
inline constexpr uint32_t kNameBytes = 22;
inline constexpr int kOrderEntries = 128;
inline constexpr int kRowsPerPattern = 64;
inline constexpr uint32_t kCellBytes = 4;
inline constexpr uint32_t kTagOffset = 1080;
inline constexpr uint32_t kTaggedHeaderBytes = 1084;  // pattern 0 of the 31-sample form
inline constexpr uint32_t k15HeaderBytes = 600;       // pattern 0 of the 15-sample form
inline constexpr int kMaxPatterns = 128;              // order bytes 0..127 name patterns
inline constexpr uint16_t kNoLoopWords = 1;           // a loop length of 1 word is no loop

// The two forms a module comes in.
struct Form {
  bool tagged = false;  // 31 samples and a tag at 1080
  int samples = 15;     // 31 or 15
  int channels = 4;     // from the tag; the untagged form has 4
  uint32_t song_length =
      0;                  // offset of the song length; the restart byte and the order list follow
  uint32_t patterns = 0;  // offset of pattern 0
};

// The tags read, with their channel counts and the trackers that write them:
// the five the show's own song may carry (M.K., FLT4, 6CHN, 8CHN, OCTA) and
// those other trackers wrote for the same layout, as module players read
// them. FLT8 and the counts other than 4, 6 and 8 are not among them (the
// host names them when it refuses a file).
struct Tag {
  char text[5];
  int channels;
  const char* maker;  // empty where no tracker is known for it
};
inline constexpr Tag kTags[] = {
    {"M.K.", 4, "ProTracker"},
    {"FLT4", 4, "StarTrekker"},
    {"6CHN", 6, "FastTracker"},
    {"8CHN", 8, "FastTracker"},
    {"OCTA", 8, ""},
    {"M!K!", 4, "ProTracker, past 64 patterns"},
    {"M&K!", 4, "His Master's Noise"},
    {"FEST", 4, "His Master's Noise"},
    {"N.T.", 4, "NoiseTracker"},
    {"4CHN", 4, "FastTracker"},
    {"TDZ4", 4, "TakeTracker"},
    {"FA04", 4, "Digital Tracker"},
    {"NSMS", 4, ""},
    {"LARD", 4, ""},
    {"CD61", 6, "Octalyser"},
    {"TDZ6", 6, "TakeTracker"},
    {"FA06", 6, "Digital Tracker"},
    {"CD81", 8, "Octalyser"},
    {"OKTA", 8, ""},
    {"TDZ8", 8, "TakeTracker"},
    {"FA08", 8, "Digital Tracker"},
};

// A sample header as stored (lengths in 16-bit words).
struct SampleHeader {
  uint16_t words = 0;
  uint8_t finetune = 0;
  uint8_t volume = 0;
  uint16_t loop_start = 0;  // words in the 31-sample form; bytes in the 15-sample form
  uint16_t loop_length = kNoLoopWords;
};

inline uint8_t ByteAt(std::span<const uint8_t> m, uint64_t at) {
  return at < m.size() ? m[static_cast<size_t>(at)] : 0;
}
// Big-endian, as the layout stores every number.
inline uint16_t WordAt(std::span<const uint8_t> m, uint64_t at) {
  return static_cast<uint16_t>(ByteAt(m, at) << 8 | ByteAt(m, at + 1));
}

// The form the tag at 1080 names; without a known tag, the 15-sample form.
Form ReadForm(std::span<const uint8_t> m);
// The known tag at 1080, or none.
const Tag* FindTag(std::span<const uint8_t> m);
// The four tag bytes at 1080 (fewer when the module is shorter), as text.
std::string TagText(std::span<const uint8_t> m);

inline uint32_t SampleHeaderOffset(int index) {  // index = sample number - 1
  return kTitleBytes + kSampleHeaderBytes * static_cast<uint32_t>(index);
}
SampleHeader ReadSampleHeader(std::span<const uint8_t> m, int index);
// The name, up to its first zero byte.
std::string SampleName(std::span<const uint8_t> m, int index);
void WriteSampleHeader(const SampleHeader& h, const std::string& name, uint8_t* out);

inline uint8_t SongLength(std::span<const uint8_t> m, const Form& f) {
  return ByteAt(m, f.song_length);
}
inline uint8_t RestartByte(std::span<const uint8_t> m, const Form& f) {
  return ByteAt(m, f.song_length + 1);
}
inline uint8_t OrderEntry(std::span<const uint8_t> m, const Form& f, int i) {
  return ByteAt(m, f.song_length + 2 + static_cast<uint32_t>(i));
}
// The largest of all 128 order bytes, those beyond the song length too: the
// patterns stored are 0 to this one.
uint8_t HighestPattern(std::span<const uint8_t> m, const Form& f);

inline uint32_t RowBytes(int channels) {
  return static_cast<uint32_t>(channels) * kCellBytes;
}
inline uint32_t PatternBytes(int channels) {
  return RowBytes(channels) * kRowsPerPattern;
}
// Where the patterns end and the first sample body begins.
inline uint32_t BodiesOffset(std::span<const uint8_t> m, const Form& f) {
  return f.patterns + (HighestPattern(m, f) + 1u) * PatternBytes(f.channels);
}

}  // namespace modlayout
