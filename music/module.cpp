// The packed module: its header, order list and the upload of its samples.
#include <algorithm>
#include <cstring>

#include "music/clocks.h"
#include "music/delta.h"
#include "music/gus.h"
#include "music/periods.h"
#include "music/replay.h"
#include "music/voices.h"
#include "platform/pc.h"

namespace show {

uint16_t ChannelCount = 0;
uint8_t Has31Samples = 0;
uint16_t PatternDataOffset = 0;
uint8_t SongLength = 0;
uint8_t RestartPos = 0;
uint8_t OrderList[kOrderListLength];
uint32_t PackedOffset = 0;
uint32_t DramAddress = 0;

uint32_t SampleStart[kMaxSamples];
uint16_t SampleLength[kMaxSamples];
uint16_t SampleVolume[kMaxSamples];
uint16_t SampleFinetune[kMaxSamples];
uint16_t SampleLoopStart[kMaxSamples];
uint16_t SampleLoopLength[kMaxSamples];

// 7 is the centre, lower is left.
const uint8_t PanTable[3][16] = {
    {6, 9, 9, 6},
    {6, 6, 9, 9, 9, 6},
    {6, 6, 9, 9, 9, 9, 6, 6},
};

const uint8_t* ModuleSource = nullptr;
uint32_t ModuleSourceSize = 0;

namespace {

constexpr uint32_t kTitleBytes = 20;
constexpr uint32_t kSampleHeaderBytes = 30;
constexpr uint32_t kTagOffset = 1080;
constexpr uint16_t kPatternsTagged = 1084;
constexpr uint16_t kPatterns15 = 600;
constexpr uint32_t kSongLength31 = 950;
constexpr uint32_t kSongLength15 = 470;
// The replay's sample offsets are 16 bits; a longer sample is played as its first bytes.
constexpr uint32_t kLongestSample = 0xFFFE;

struct Tag {
  char text[5];
  uint16_t channels;
};
constexpr Tag kTags[] = {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"OCTA", 8}};

// A module without a recognised tag is the old 15-sample, 4-channel form.
// The tag tests alone would leave 8 channels here; 4 is the form's own
// count, so such a module plays its patterns as they were written.
constexpr uint16_t kChannels15 = 4;

uint16_t ModuleWord(uint32_t offset) {
  return static_cast<uint16_t>(ModuleByte(offset) << 8 | ModuleByte(offset + 1));
}

bool TagAt(uint32_t offset, const char* text) {
  for (uint32_t i = 0; i < 4; ++i)
    if (ModuleByte(offset + i) != static_cast<uint8_t>(text[i])) return false;
  return true;
}

// Unpacks `words` packed bytes straight into card memory, then the last
// sample byte once more.
void UploadSample(uint32_t words) {
  int value = 0;
  uint8_t last = 0;
  for (uint32_t i = 0; i < words; ++i) {
    const uint8_t packed = ModuleByte(PackedOffset + i);
    last = DecodeDelta(value, packed & 15u);
    DramAddress = GusPoke(DramAddress, last);
    last = DecodeDelta(value, packed >> 4);
    DramAddress = GusPoke(DramAddress, last);
  }
  DramAddress = GusPoke(DramAddress, last);
  PackedOffset += words;
}

// Every table of the replay, once the module is loaded (the sample tables
// stay zero when mute).
void PublishMusicTables() {
  pc::PublishTable("PeriodTable", PeriodTable, sizeof PeriodTable, "u16", kFinetunes * kNotes,
                   "period of each finetune row (0..15) and note (C-1..B-3)");
  pc::PublishTable("PeriodToNote", PeriodToNote, "twice the note of each period 0..856");
  pc::PublishTable("VibratoTable", VibratoTable, "half a sine wave, 0..255");
  pc::PublishTable("GusVolumeTable", GusVolumeTable, "card volume of each channel volume 0..63");
  pc::PublishTable("DeltaTable", DeltaTable, "step of each 4-bit code of the packed samples");
  pc::PublishTable("PanTable", PanTable, sizeof PanTable, "u8", 3 * 16,
                   "card pan of each channel, a row of 16 for 4, 6 and 8 channels");
  pc::PublishTable("SampleStart", SampleStart, "card address of each sample's first byte");
  pc::PublishTable("SampleLength", SampleLength, "bytes of each sample; 0: not loaded");
  pc::PublishTable("SampleVolume", SampleVolume, "each sample's volume 0..64");
  pc::PublishTable("SampleFinetune", SampleFinetune, "each sample's finetune byte");
  pc::PublishTable("SampleLoopStart", SampleLoopStart, "loop start of each sample, bytes");
  pc::PublishTable("SampleLoopLength", SampleLoopLength,
                   "loop length of each sample, bytes, clipped to its end");
}

}  // namespace

void ResetReplay() {
  Row = kRowsPerPattern;  // past the end: the first row fetches order entry 0
  OrderPos = 0;
  Speed = 6;
  TickCountdown = 1;  // the first module tick reads a row
  BreakRow = 0;
  std::fill(std::begin(Channels), std::end(Channels), ChannelState{});
}

void LoadModule(std::span<const uint8_t> module) {
  ModuleSource = module.data();
  ModuleSourceSize = static_cast<uint32_t>(module.size());
  MasterVolume = 64;
  // The tables are zero when the program is loaded; cleared here too, so a
  // second load (another module) starts from the same place.
  for (uint32_t* t : {SampleStart}) std::fill(t, t + kMaxSamples, 0u);
  for (uint16_t* t :
       {SampleLength, SampleVolume, SampleFinetune, SampleLoopStart, SampleLoopLength})
    std::fill(t, t + kMaxSamples, uint16_t{0});

  Has31Samples = 0;
  ChannelCount = kChannels15;
  for (const Tag& tag : kTags) {
    if (TagAt(kTagOffset, tag.text)) {
      Has31Samples = 1;
      ChannelCount = tag.channels;
      break;
    }
  }
  PatternDataOffset = Has31Samples ? kPatternsTagged : kPatterns15;
  const uint32_t header = Has31Samples ? kSongLength31 : kSongLength15;
  const int samples = Has31Samples ? kMaxSamples : 15;

  SongLength = ModuleByte(header);
  RestartPos = ModuleByte(header + 1);
  uint8_t highest = 0;
  for (int i = 0; i < kOrderListLength; ++i) {
    OrderList[i] = ModuleByte(header + 2 + i);
    highest = std::max(highest, OrderList[i]);  // entries past SongLength count too
  }
  // 32 bits here: a module with more than 64 KB of patterns still finds its samples.
  PackedOffset = PatternDataOffset + (highest + 1u) * 256u * ChannelCount;

  if (Muted()) {  // the tables stay zero and the card is not touched
    PublishMusicTables();
    return;
  }

  DramAddress = 0;
  for (int i = 0; i < samples; ++i) {
    const uint32_t at = kTitleBytes + kSampleHeaderBytes * static_cast<uint32_t>(i);
    const uint32_t words = ModuleWord(at + 22);
    uint32_t length = 0;
    if (words > 2) {
      length = std::min(2 * words, kLongestSample);
      SampleStart[i] = DramAddress;
      UploadSample(words);
    }
    SampleLength[i] = static_cast<uint16_t>(length);
    SampleFinetune[i] = ModuleByte(at + 24);
    SampleVolume[i] = ModuleByte(at + 25);
    uint32_t loop_start = ModuleWord(at + 26);
    uint32_t loop_length = ModuleWord(at + 28);
    if (Has31Samples) {
      loop_start *= 2;
      loop_length *= 2;
    }
    if (loop_start + loop_length > length) {
      // A loop start at or beyond the sample's end would clip to a negative
      // length; such a sample gets no loop at all.
      loop_length = loop_start < length ? length - loop_start : 0;
    }
    SampleLoopLength[i] = static_cast<uint16_t>(loop_length);
    SampleLoopStart[i] = static_cast<uint16_t>(std::min(loop_start, kLongestSample));
  }

  const uint8_t* pans = PanTable[ChannelCount / 2 - 2];
  for (uint16_t k = 0; k < ChannelCount; ++k) {
    GusSelectVoice(static_cast<uint8_t>(k));
    GusWrite8(GusRegPan, pans[k]);
  }
  PublishMusicTables();
}

}  // namespace show
