#include "music/voices.h"

#include <algorithm>

#include "music/amiga.h"
#include "music/clocks.h"
#include "music/gus.h"
#include "music/protracker.h"
#include "music/replay.h"

namespace show {

namespace {

constexpr uint32_t kAddressMask = vk::gf1::kDramBytes - 1;  // the card's memory, 1 MB

uint16_t CardVolume(uint16_t volume) {
  if (ProTrackerRules()) return kAmigaVolumeTable[std::min<uint16_t>(ScaledVolume(volume), 64)];
  return GusVolumeTable[ScaledVolume(volume) & 63];
}

// Under ProTracker rules the card is given the Amiga's pitch (music/amiga.h).
uint16_t FrequencyToWrite(ChannelState& ch) {
  if (!ProTrackerRules()) return ch.Frequency;
  ch.CardStep = AmigaStep(ch.HeardPeriod);
  ch.WrittenFrequency = NextFrequency(ch);
  return ch.WrittenFrequency;
}

uint8_t HighByte(uint16_t value) {
  return static_cast<uint8_t>(value >> 8);
}

void WriteAddress(uint8_t high_reg, uint8_t low_reg, uint32_t address) {
  GusWrite16(high_reg, AddressHigh(address));
  GusWrite16(low_reg, AddressLow(address));
}

// The card ramps the current volume, from wherever it stands, toward `to`.
void Ramp(uint16_t from, uint16_t to) {
  GusWrite8(kRegRampControl, kRampStop);
  const bool falling = from >= to;
  const uint16_t low = falling ? to : from, high = falling ? from : to;
  // The ramp registers take the high byte: the whole value goes to the
  // 16-bit data port and its high byte lands in the 8-bit one.
  GusWrite16(kRegRampStart, low);
  GusWrite16(kRegRampEnd, high);
  GusWrite8(kRegRampControl, falling ? kRampFalling : kRampRising);
}

bool NeedsDeclick(const ChannelState& ch) {
  // Under ProTracker rules a new sample without a note waits for its turn
  // (SwapSamples): the sound goes on, and only its volume changes now.
  const bool swaps_now =
      ch.Action == ActionSwap && ch.Sample != ch.PrevSample && !ProTrackerRules();
  return ch.Action == ActionStart || swaps_now || ch.StartOffset != 0;
}

uint32_t ReadPosition() {
  const uint16_t high = GusRead16(kRegReadPositionHigh);
  const uint16_t low = GusRead16(kRegReadPositionLow);
  return AddressFrom(high, low);
}

uint32_t SampleStartOf(uint8_t sample) {
  return sample >= 1 && sample <= kMaxSamples ? replay.SampleStart[sample - 1] : 0;
}

void SetVoiceAddresses(ChannelState& ch) {
  const bool changed = ch.Sample != ch.PrevSample;
  if (ch.Action == ActionStart) ch.SwapPending = 0;
  if (ch.Action == ActionSwap && changed && ProTrackerRules()) {
    if (ch.SwapPending == 0) {
      ch.SwapFrom = ch.PrevSample;
      ch.LastPosition = ReadPosition();
    }
    // Back to the sample the voice plays: nothing to take up.
    ch.SwapPending = ch.Sample != ch.SwapFrom;
    return;
  }
  if (ch.Action == ActionStart) {
    GusWrite8(kRegVoiceControl, kVoiceStop);
    GusDelay();
    WriteAddress(kRegPositionHigh, kRegPositionLow, ch.StartAddress + ch.StartOffset);
    GusDelay();
    if (changed) {  // an unchanged sample's end and loop registers still hold its addresses
      WriteAddress(kRegEndHigh, kRegEndLow, ch.StartAddress + ch.EndOffset);
      WriteAddress(kRegLoopStartHigh, kRegLoopStartLow, ch.StartAddress + ch.LoopStart);
      GusWrite8(kRegVoiceControl, kVoiceStop);
    }
  } else if (ch.Action == ActionSwap && changed) {
    // The new sample takes over the running voice at the same play position.
    const uint32_t position = ReadPosition();
    // The position inside the old sample, in the card's 20-bit addresses (a
    // user's sample may pass 64 KB; the voice always plays inside the old one).
    uint32_t rel = 0;
    if (ch.PrevSample != 0) rel = (position - SampleStartOf(ch.PrevSample)) & kAddressMask;
    if (rel >= ch.EndOffset) rel = ch.EndOffset == 0 ? 0 : ch.EndOffset - 1;
    if (ch.StartOffset == 0) ch.StartOffset = rel;  // a sample offset in the same cell wins
    WriteAddress(kRegPositionHigh, kRegPositionLow, ch.StartAddress + ch.StartOffset);
    GusDelay();
    WriteAddress(kRegEndHigh, kRegEndLow, ch.StartAddress + ch.EndOffset);
    WriteAddress(kRegLoopStartHigh, kRegLoopStartLow, ch.StartAddress + ch.LoopStart);
    GusWrite8(kRegVoiceControl, static_cast<uint8_t>(ch.LoopMode));  // the voice runs on
    GusDelay();
  } else if (ch.Action == ActionNone && ch.StartOffset != 0) {
    WriteAddress(kRegPositionHigh, kRegPositionLow, ch.StartAddress + ch.StartOffset);
    GusDelay();
  }
}

}  // namespace

uint16_t ScaledVolume(uint16_t volume) {
  return static_cast<uint16_t>((uint32_t{volume} * clocks.MasterVolume + 32) / 64);
}

void DeclickVoices() {
  for (uint16_t c = 0; c < replay.ChannelCount; ++c) {
    ChannelState& ch = replay.Channels[c];
    GusSelectVoice(static_cast<uint8_t>(c));
    if (!NeedsDeclick(ch)) continue;
    const uint16_t from = CardVolume(ch.PrevVolume);
    ch.PrevVolume = 0;  // so stage 2 ramps back up from the floor
    Ramp(from, GusVolumeTable[0]);
  }
}

void UpdateVoices() {
  for (uint16_t c = 0; c < replay.ChannelCount; ++c) {
    ChannelState& ch = replay.Channels[c];
    GusSelectVoice(static_cast<uint8_t>(c));
    SetVoiceAddresses(ch);
    if (ch.PanPending != 0) {  // 8xx, E8y (ProTracker rules only)
      GusWrite8(kRegPan, ch.Pan);
      ch.PanPending = 0;
    }
    const uint16_t from = CardVolume(ch.PrevVolume), to = CardVolume(HeardVolume(ch));
    if (HighByte(from) == HighByte(to)) {
      GusWrite8(kRegRampControl, kRampStop);
      GusWrite16(kRegVolume, to);
    } else {
      Ramp(from, to);
    }
    GusWrite16(kRegFrequency, FrequencyToWrite(ch));  // every channel, every module tick
  }
  // Started voices begin only now, once every channel is set up.
  for (uint16_t c = 0; c < replay.ChannelCount; ++c) {
    ChannelState& ch = replay.Channels[c];
    GusSelectVoice(static_cast<uint8_t>(c));
    if (ch.Action == ActionStart) {
      GusWrite8(kRegVoiceControl, static_cast<uint8_t>(ch.LoopMode));
      GusDelay();
    }
    ch.Action = ActionNone;
    ch.StartOffset = 0;
  }
}

void SwapSamples() {
  for (uint16_t c = 0; c < replay.ChannelCount; ++c) {
    ChannelState& ch = replay.Channels[c];
    if (ch.SwapPending == 0) continue;
    GusSelectVoice(static_cast<uint8_t>(c));
    const uint32_t position = ReadPosition();
    const uint32_t last = ch.LastPosition;
    ch.LastPosition = position;
    // The old sample's block, as SetSample laid it on the voice.
    const uint8_t old = ch.SwapFrom;
    // A cell may name a sample past the 31 there are: it has no block to wait for.
    const bool known = old >= 1 && old <= kMaxSamples;
    const bool old_loops = known && replay.SampleLoopLength[old - 1] > 2;
    uint32_t overshoot = 0;
    if (old_loops) {
      const uint32_t loop_start = replay.SampleStart[old - 1] + replay.SampleLoopStart[old - 1];
      // A sample laid whole then loop ends its first block where the voice
      // enters the loop's copy; any loop comes round where the voice jumps back.
      const bool entered =
          replay.SampleWholeThenLoop[old - 1] != 0 && last < loop_start && position >= loop_start;
      if (position >= last && !entered) continue;
      // Come round: the voice is this far into the old loop again.
      overshoot = (position - loop_start) & kAddressMask;
    } else if (known && position < replay.SampleStart[old - 1] + replay.SampleLength[old - 1]) {
      continue;  // a sample played once, not yet at its end
    }
    ch.SwapPending = 0;
    if (ch.LoopMode != kLoopModeLoop || ch.LoopLength == 0) {
      GusWrite8(kRegVoiceControl, kVoiceStop);  // the Amiga plays the new sample's empty loop
      continue;
    }
    // The new block's bounds before the position: with the position in the
    // new block and the old end still set, an output sample due between the
    // writes would find the voice past its end and send it to the old loop.
    const uint32_t loop_start = ch.StartAddress + ch.LoopStart;
    WriteAddress(kRegEndHigh, kRegEndLow, ch.StartAddress + ch.EndOffset);
    WriteAddress(kRegLoopStartHigh, kRegLoopStartLow, loop_start);
    WriteAddress(kRegPositionHigh, kRegPositionLow,
                 loop_start + std::min(overshoot, ch.LoopLength - 1));
    GusWrite8(kRegVoiceControl, kVoiceLoop);
  }
}

void RefinePitches() {
  // Only a value that differs from the one the voice has is written, and the
  // register is selected once for all of them (the selection is the card's,
  // not the voice's).
  bool selected = false;
  for (uint16_t c = 0; c < replay.ChannelCount; ++c) {
    ChannelState& ch = replay.Channels[c];
    if (HeardVolume(ch) == 0) continue;  // unheard: its pitch waits for the next voice stage
    const uint16_t value = NextFrequency(ch);
    if (value == ch.WrittenFrequency) continue;
    if (!selected) pc::Out8(static_cast<uint16_t>(gus.GusBase + GusRegSelect), kRegFrequency);
    selected = true;
    GusSelectVoice(static_cast<uint8_t>(c));
    pc::Out16(static_cast<uint16_t>(gus.GusBase + GusDataLow), value);
    ch.WrittenFrequency = value;
  }
}

}  // namespace show
