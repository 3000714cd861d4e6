// The module: its header, order list and the upload of its samples.
#include <algorithm>
#include <span>

#include "music/amiga.h"
#include "music/clocks.h"
#include "music/delta.h"
#include "music/gus.h"
#include "music/module_layout.h"
#include "music/periods.h"
#include "music/protracker.h"
#include "music/replay.h"
#include "music/voices.h"
#include "platform/pc.h"
#include "platform/pc_study.h"

namespace show {

// 7 is the centre, lower is left.
const uint8_t PanTable[3][16] = {
    {6, 9, 9, 6},
    {6, 6, 9, 9, 9, 6},
    {6, 6, 9, 9, 9, 9, 6, 6},
};

namespace {

std::span<const uint8_t> Module() {
  return {replay.ModuleSource, replay.ModuleSourceSize};
}

// Unpacks `words` packed bytes straight into card memory, then the last
// sample byte once more.
void UploadSample(uint32_t words) {
  int value = 0;
  uint8_t last = 0;
  for (uint32_t i = 0; i < words; ++i) {
    const uint8_t packed = ModuleByte(replay.PackedOffset + i);
    last = DecodeDelta(value, packed & 15u);
    replay.DramAddress = GusPoke(replay.DramAddress, last);
    last = DecodeDelta(value, packed >> 4);
    replay.DramAddress = GusPoke(replay.DramAddress, last);
  }
  replay.DramAddress = GusPoke(replay.DramAddress, last);
  replay.PackedOffset += words;
}

// A user's sample goes to the card as its file holds it. This is a second
// upload routine rather than a card that starts with its memory filled: the
// program hands the card its bytes by DMA (GusDmaBytes: a few bytes up to a
// 16-byte boundary through the data port, then blocks of up to 64 KB from
// the program's DMA buffer), without the delta step, so the card sees a
// real upload and no host reaches into it.
// After the body comes one more byte for the card's interpolation, which
// reads the byte after the one it plays: the loop start's byte when the loop
// runs to the sample's end (the voice goes on there), else the last byte
// again, as the carried song's upload does.
//
// Under ProTracker rules a looping sample goes to the card only up to its
// loop's end, as a GUS player lays it out: the voice never plays past the
// loop's end (it ends there, EndOffset), so the byte after it can be the
// loop start's, and the card's interpolation out of the loop's last byte
// reads the byte the Amiga plays next, wherever in the sample the loop ends.
//
// A loop that starts at the sample's first byte and ends before its last is
// where ProTracker plays more: the whole sample the first time, then the
// loop (its first play runs the sample's own length; only a loop starting
// later cuts it at the loop's end). Such a sample goes to the card whole
// with a copy of its loop after it (WholeThenLoop), and the voice loops the
// copy: the sample's last byte runs into the loop's first, as on the Amiga.
// The module's bytes from `offset` on into the card at DramAddress, zeros
// past the module's end (a sample cut short).
void PokeModuleBytes(uint32_t offset, uint32_t count) {
  const uint32_t size = replay.ModuleSourceSize;
  const uint32_t held = offset < size ? std::min(count, size - offset) : 0;
  replay.DramAddress = GusDmaBytes(replay.DramAddress, replay.ModuleSource + offset, held);
  replay.DramAddress = GusPokeBytes(replay.DramAddress, nullptr, count - held);
}

void UploadPlainSample(uint32_t bytes, uint32_t loop_start, uint32_t loop_length,
                       bool whole_then_loop) {
  const bool loops = loop_length > 2;
  const uint32_t laid =
      loops && ProTrackerRules() && !whole_then_loop ? loop_start + loop_length : bytes;
  PokeModuleBytes(replay.PackedOffset, laid);
  if (whole_then_loop) PokeModuleBytes(replay.PackedOffset, loop_length);
  const bool loops_to_end = loops && (whole_then_loop || loop_start + loop_length == laid);
  replay.DramAddress = GusPoke(
      replay.DramAddress, ModuleByte(replay.PackedOffset + (loops_to_end ? loop_start : laid - 1)));
}

// A sample's length and loop in bytes, as the replay takes them from its
// header: a loop that would pass the sample's end is clipped to it.
struct SampleBytes {
  uint32_t length = 0, loop_start = 0, loop_length = 0;
};
SampleBytes BytesOf(const modlayout::SampleHeader& h) {
  SampleBytes s{h.words > 2 ? 2u * h.words : 0, h.loop_start, h.loop_length};
  if (replay.Has31Samples) {
    s.loop_start *= 2;
    s.loop_length *= 2;
  }
  if (s.loop_start + s.loop_length > s.length) {
    // A loop start at or beyond the sample's end would clip to a negative
    // length; such a sample gets no loop at all.
    s.loop_length = s.loop_start < s.length ? s.length - s.loop_start : 0;
  }
  return s;
}

// ProTracker's whole-sample-then-loop case (see UploadPlainSample).
bool WholeThenLoop(const SampleBytes& s) {
  return ProTrackerRules() && replay.ModuleSamples == kSamplesPlain && s.loop_length > 2 &&
         s.loop_start == 0 && s.loop_length < s.length;
}

// The card bytes a sample takes as it is laid out, without the copy of its
// loop: the body (cut at the loop's end under ProTracker rules) and the
// interpolation byte.
uint32_t CardBytesOf(const SampleBytes& s) {
  if (s.length == 0) return 0;
  const bool cut = ProTrackerRules() && replay.ModuleSamples == kSamplesPlain &&
                   s.loop_length > 2 && !WholeThenLoop(s);
  return (cut ? s.loop_start + s.loop_length : s.length) + 1;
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
  pc::PublishTable("SampleStart", replay.SampleStart, "card address of each sample's first byte");
  pc::PublishTable("SampleLength", replay.SampleLength,
                   "bytes of each sample as the voice plays them; 0: not loaded");
  pc::PublishTable("SampleVolume", replay.SampleVolume, "each sample's volume 0..64");
  pc::PublishTable("SampleFinetune", replay.SampleFinetune, "each sample's finetune byte");
  pc::PublishTable("SampleLoopStart", replay.SampleLoopStart,
                   "loop start of each sample, bytes from its first on the card");
  pc::PublishTable("SampleLoopLength", replay.SampleLoopLength,
                   "loop length of each sample, bytes, clipped to its end");
}

}  // namespace

uint32_t ModuleResidentBytes(std::span<const uint8_t> module) {
  const uint64_t bodies = modlayout::BodiesOffset(module, modlayout::ReadForm(module));
  return static_cast<uint32_t>(std::min<uint64_t>(module.size(), bodies));
}

void ResetReplay() {
  replay.Row = kRowsPerPattern;  // past the end: the first row fetches order entry 0
  replay.OrderPos = 0;
  replay.Speed = 6;
  replay.TickCountdown = 1;  // the first module tick reads a row
  replay.BreakRow = 0;
  replay.PatternDelay = 0;
  replay.LoopJumpPending = 0;
  replay.StopPending = 0;
  replay.SongStopped = 0;
  std::fill(std::begin(replay.Channels), std::end(replay.Channels), ChannelState{});
}

void LoadModule(std::span<const uint8_t> module) {
  replay.ModuleSource = module.data();
  replay.ModuleSourceSize = static_cast<uint32_t>(module.size());
  clocks.MasterVolume = 64;
  // The tables are zero when the program is loaded; cleared here too, so a
  // second load (another module) starts from the same place.
  for (uint32_t* t :
       {replay.SampleStart, replay.SampleLength, replay.SampleLoopStart, replay.SampleLoopLength})
    std::fill(t, t + kMaxSamples, 0u);
  for (uint16_t* t : {replay.SampleVolume, replay.SampleFinetune})
    std::fill(t, t + kMaxSamples, uint16_t{0});
  std::fill(std::begin(replay.SampleWholeThenLoop), std::end(replay.SampleWholeThenLoop), 0);

  const modlayout::Form form = modlayout::ReadForm(Module());
  replay.Has31Samples = form.tagged ? 1 : 0;
  replay.ChannelCount = static_cast<uint16_t>(form.channels);
  replay.PatternDataOffset = static_cast<uint16_t>(form.patterns);
  replay.SongLength = modlayout::SongLength(Module(), form);
  replay.RestartPos = modlayout::RestartByte(Module(), form);
  for (int i = 0; i < kOrderEntries; ++i)
    replay.OrderList[i] = modlayout::OrderEntry(Module(), form, i);
  // 32 bits here: a module with more than 64 KB of patterns still finds its samples.
  replay.PackedOffset = modlayout::BodiesOffset(Module(), form);

  if (Muted()) {  // the tables stay zero and the card is not touched
    PublishMusicTables();
    return;
  }

  // The copies of whole-then-loop samples' loops take only the card memory
  // the samples leave; one that does not fit is laid as the others are.
  uint64_t spare = vk::gf1::kDramBytes;
  for (int i = 0; i < form.samples; ++i) {
    const uint32_t bytes = CardBytesOf(BytesOf(modlayout::ReadSampleHeader(Module(), i)));
    spare = spare > bytes ? spare - bytes : 0;
  }

  replay.DramAddress = 0;
  for (int i = 0; i < form.samples; ++i) {
    const modlayout::SampleHeader h = modlayout::ReadSampleHeader(Module(), i);
    const SampleBytes s = BytesOf(h);
    const uint32_t length = s.length, loop_start = s.loop_start, loop_length = s.loop_length;
    const bool whole_then_loop = WholeThenLoop(s) && loop_length <= spare;
    if (whole_then_loop) spare -= loop_length;
    replay.SampleFinetune[i] = h.finetune;
    replay.SampleVolume[i] = h.volume;
    // Whole then loop: the voice plays the sample and the loop's copy after
    // it, and loops the copy.
    replay.SampleLength[i] = whole_then_loop ? length + loop_length : length;
    replay.SampleLoopLength[i] = loop_length;
    replay.SampleLoopStart[i] = whole_then_loop ? length : loop_start;
    replay.SampleWholeThenLoop[i] = whole_then_loop ? 1 : 0;
    if (length != 0) replay.SampleStart[i] = replay.DramAddress;
    if (replay.ModuleSamples == kSamplesPlain) {
      // A file holds every body, the short ones too; those are not loaded.
      if (length != 0) UploadPlainSample(length, loop_start, loop_length, whole_then_loop);
      replay.PackedOffset += 2u * h.words;
    } else if (length != 0) {
      UploadSample(h.words);  // samples of 2 words or fewer have no packed bytes
    }
  }

  // Under ProTracker rules the Amiga's sides, at the stereo asked for.
  const uint8_t* pans = PanTable[replay.ChannelCount / 2 - 2];
  for (uint16_t k = 0; k < replay.ChannelCount; ++k) {
    GusSelectVoice(static_cast<uint8_t>(k));
    GusWrite8(kRegPan, ProTrackerRules() ? AmigaPan(k, replay.StereoPercent) : pans[k]);
  }
  PublishMusicTables();
}

}  // namespace show
