// The effect commands' row and tick handlers. They work on the channel's
// record and the song position only; their results reach the card through
// Frequency, Volume, Action and StartOffset in the next voice stages.
#include "music/effects.h"

#include <algorithm>

#include "music/amiga.h"
#include "music/gus.h"
#include "music/periods.h"
#include "music/protracker.h"
#include "music/timer.h"

namespace show {

namespace {

constexpr uint16_t kLastRow = kRowsPerPattern - 1;
constexpr uint8_t kHighestBreakParam = 0x63;
constexpr uint8_t kHighestSpeed = 0x1F;  // Fxx above this is a tempo

// ProTracker's slides stop at finetune 0's ends, whatever the finetune; the
// show's at the ends of the channel's finetune row.
constexpr uint16_t kAmigaLowestPeriod = PeriodTable[0][kHighestNote];
constexpr uint16_t kAmigaHighestPeriod = PeriodTable[0][0];
static_assert(kAmigaLowestPeriod == 113 && kAmigaHighestPeriod == 856);

uint16_t MinPeriod(const ChannelState& ch) {
  return ProTrackerRules() ? kAmigaLowestPeriod : PeriodTable[ch.Finetune & 15][kHighestNote];
}
uint16_t MaxPeriod(const ChannelState& ch) {
  return ProTrackerRules() ? kAmigaHighestPeriod : PeriodTable[ch.Finetune & 15][0];
}

// Toward higher pitch, not past the channel's highest note; a result below 0
// lands there too.
void SlidePeriodUp(ChannelState& ch, unsigned step) {
  const int p = ch.Period - static_cast<int>(step);
  ch.Period = static_cast<uint16_t>(std::max(p, int{MinPeriod(ch)}));
}

void SlidePeriodDown(ChannelState& ch, unsigned step) {
  ch.Period = static_cast<uint16_t>(std::min(ch.Period + step, unsigned{MaxPeriod(ch)}));
}

void SlideVolume(ChannelState& ch, int by) {
  ch.Volume = static_cast<uint16_t>(std::clamp(ch.Volume + by, 0, int{HighestVolume()}));
}

// Never overshoots the target.
void TonePortamento(ChannelState& ch, unsigned speed) {
  const int p = ch.Period, target = ch.TargetPeriod;
  if (p < target) ch.Period = static_cast<uint16_t>(std::min(p + static_cast<int>(speed), target));
  if (p > target) ch.Period = static_cast<uint16_t>(std::max(p - static_cast<int>(speed), target));
  SetPitch(ch, ch.Glissando ? GlissandoPeriod(ch) : ch.Period);
}

// ProTracker's vibrato: the phase is used, then advances, so the first tick
// after a note plays the period itself; the first half of the wave lowers
// the pitch; nothing clamps the result.
void AmigaVibrato(ChannelState& ch, unsigned speed, unsigned depth) {
  const unsigned delta = (WaveSize(ch.WaveControl & 15, ch.VibratoPos) * depth) >> 7;
  SetPitch(ch, (ch.VibratoPos & 0x80) == 0 ? static_cast<uint16_t>(ch.Period + delta)
                                           : static_cast<uint16_t>(ch.Period - delta));
  ch.VibratoPos = static_cast<uint8_t>(ch.VibratoPos + 4 * speed);
}

void Vibrato(ChannelState& ch, unsigned speed, unsigned depth) {
  if (ProTrackerRules()) return AmigaVibrato(ch, speed, depth);
  // The phase advances before it is used: the first tick after a note uses 4 * speed.
  ch.VibratoPos = static_cast<uint8_t>(ch.VibratoPos + 4 * speed);
  // The wave is the sine unless E4y chose another (ProTracker rules only).
  const unsigned delta = (WaveSize(ch.WaveControl & 15, ch.VibratoPos) * depth) >> 7;
  // 16-bit unsigned: a result that wraps below 0 is clamped to the lowest note.
  uint16_t p = (ch.VibratoPos & 0x80) == 0 ? static_cast<uint16_t>(ch.Period - delta)
                                           : static_cast<uint16_t>(ch.Period + delta);
  p = std::clamp(p, MinPeriod(ch), MaxPeriod(ch));
  SetPitch(ch, p);
}

// ProTracker's offset is measured against the first block the note plays
// (the sample to its loop's end, or whole when its loop starts at its first
// byte and the copy after it is not part of it). Past that block ProTracker
// plays one word from the sample's start, then its loop: a looping sample
// starts at its loop, any other falls silent at its end.
void AmigaSampleOffset(ChannelState& ch) {
  const bool whole_then_loop =
      ch.Sample >= 1 && ch.Sample <= kMaxSamples && replay.SampleWholeThenLoop[ch.Sample - 1] != 0;
  const uint32_t block = whole_then_loop ? ch.LoopStart : ch.EndOffset;
  if (ch.StartOffset < block) return;
  if (ch.LoopMode == kLoopModeLoop) {
    ch.StartOffset = ch.LoopStart;
  } else {
    ch.StartOffset = ch.EndOffset == 0 ? 0 : ch.EndOffset - 1;
  }
}

void ExtendedRow(ChannelState& ch, uint8_t sub, uint8_t y) {
  switch (sub) {
    // Fine slides: the row has already taken Frequency from the old period,
    // and no tick handler follows, so each retunes the voice itself; a fine
    // slide is heard on its own row.
    case kExtFinePortaUp:
      SlidePeriodUp(ch, y);
      SetPitch(ch, ch.Period);
      break;
    case kExtFinePortaDown:
      SlidePeriodDown(ch, y);
      SetPitch(ch, ch.Period);
      break;
    case kExtFineVolumeUp:
      SlideVolume(ch, y);
      break;
    case kExtFineVolumeDown:
      SlideVolume(ch, -y);
      break;
    default:
      if (ProTrackerRules()) ProTrackerExtendedRow(ch, sub, y);
      break;
  }
}

void ExtendedTick(ChannelState& ch, uint8_t sub, uint8_t y) {
  // TickInRow is at least 1 here, so an argument of 0 never fires.
  if (ch.TickInRow != y) return;
  switch (sub) {
    case kExtRetrigger:
      ch.TickInRow = 0;
      ch.Action = ActionStart;
      break;
    case kExtNoteCut:
      if (ProTrackerRules()) {
        ch.Volume = 0;  // ProTracker silences the note; it plays on unheard
        break;
      }
      // The voice keeps its volume but stops moving through the sample.
      ch.Period = 0;
      SetPitch(ch, 0);
      break;
    case kExtNoteDelay:
      // ProTracker delays a note; on a row without one there is nothing to start.
      if (ProTrackerRules() && ch.RowHasNote == 0) break;
      ch.Action = ActionStart;
      ch.VibratoPos = 0;
      ch.Period = ch.TargetPeriod;
      SetPitch(ch, ch.Period);
      break;
    default:
      break;
  }
}

}  // namespace

uint16_t FrequencyOf(uint16_t period) {
  return period < kFrequencyTableSize ? gus.FrequencyTable[period] : 0;
}

void SetPitch(ChannelState& ch, uint16_t period) {
  ch.HeardPeriod = period;
  ch.Frequency = ProTrackerRules() ? AmigaFrequency(period) : FrequencyOf(period);
}

void RepeatFineSlide(ChannelState& ch) {
  const uint8_t sub = ch.Param >> 4;
  if (ch.Effect == kEffectExtended && (sub == kExtFinePortaUp || sub == kExtFinePortaDown ||
                                       sub == kExtFineVolumeUp || sub == kExtFineVolumeDown))
    ExtendedRow(ch, sub, ch.Param & 15);
}

void RunRowHandler(ChannelState& ch) {
  const uint8_t xx = ch.Param, x = xx >> 4, y = xx & 15;
  switch (ch.Effect) {
    case kEffectArpeggio: {
      // Does not touch Frequency: a note in the same cell has set it already.
      const auto& row = PeriodTable[ch.Finetune & 15];
      // ProTracker finds the note in the channel's own finetune row: the
      // first of its periods at or below the period.
      const int n = ProTrackerRules() ? NoteAtOrBelow(row, ch.Period) : NoteOfPeriod(ch.Period);
      ch.ArpPeriods[0] = row[n];
      ch.ArpPeriods[1] = row[std::min(n + x, kHighestNote)];
      ch.ArpPeriods[2] = row[std::min(n + y, kHighestNote)];
      break;
    }
    case kEffectTonePorta:
      if (xx != 0) ch.PortaSpeed = xx;
      ch.Param = ch.PortaSpeed;
      break;
    case kEffectVibrato:
      if (y != 0) ch.VibratoDepth = y;
      if (x != 0) ch.VibratoSpeed = static_cast<uint8_t>(x * 16);
      ch.Param = static_cast<uint8_t>(ch.VibratoSpeed + ch.VibratoDepth);
      break;
    case kEffectSampleOffset:
      // Under ProTracker rules 900 takes the last offset again, and the
      // offset acts only on the row's note: ProTracker moves where the next
      // start reads from and never the sound already playing.
      if (ProTrackerRules() && xx != 0) ch.LastOffset = xx;
      if (ProTrackerRules() && ch.RowHasNote == 0) break;
      // EndOffset is the new sample's when the cell names one.
      ch.StartOffset = (ProTrackerRules() ? ch.LastOffset : xx) * 256u;
      if (ProTrackerRules()) {
        AmigaSampleOffset(ch);
      } else if (ch.StartOffset >= ch.EndOffset) {
        ch.StartOffset = ch.EndOffset == 0 ? 0 : ch.EndOffset - 1;
      }
      break;
    case kEffectPositionJump:
      replay.OrderPos = xx;
      replay.Row = kLastRow;  // the row ends the pattern
      break;
    case kEffectSetVolume:
      ch.Volume = std::min<uint16_t>(xx, HighestVolume());
      break;
    case kEffectPatternBreak: {
      replay.Row = kLastRow;
      // ProTracker takes the digits as they are: D64 and above start the next pattern at row 0.
      const uint8_t p = ProTrackerRules() ? xx : std::min(xx, kHighestBreakParam);
      replay.BreakRow = static_cast<uint16_t>(10 * (p >> 4) + (p & 15));
      // A low digit above 9 can name row 64 or 65 (D5F), outside the
      // pattern: such a break starts the next pattern at its first row.
      if (replay.BreakRow > kLastRow) replay.BreakRow = 0;
      break;
    }
    case kEffectExtended:
      ExtendedRow(ch, x, y);
      break;
    case kEffectSetSpeed:
      if (xx == 0) {
        // ProTracker stops the song at speed 0; the show's replay ignores it.
        if (ProTrackerRules()) replay.StopPending = 1;
        break;
      }
      if (xx <= kHighestSpeed) {
        replay.Speed = xx;
        replay.TickCountdown = xx;  // the row in which it stands already lasts xx ticks
      } else {
        SetTempo(xx);
      }
      break;
    default:
      if (ProTrackerRules()) ProTrackerRow(ch);
      break;
  }
}

void RunTickHandler(ChannelState& ch) {
  const uint8_t xx = ch.Param, x = xx >> 4, y = xx & 15;
  switch (ch.Effect) {
    case kEffectArpeggio:
      SetPitch(ch, ch.ArpPeriods[ch.ArpStep]);
      break;
    case kEffectPortaUp:
      SlidePeriodUp(ch, xx);
      SetPitch(ch, ch.Period);
      break;
    case kEffectPortaDown:
      SlidePeriodDown(ch, xx);
      SetPitch(ch, ch.Period);
      break;
    case kEffectTonePorta:
      TonePortamento(ch, ch.Param);
      break;
    case kEffectVibrato:
      Vibrato(ch, ch.Param >> 4, ch.Param & 15);
      break;
    case kEffectTonePortaSlide:
      // Both nibbles count, unlike Axy; ProTracker slides as Axy does.
      SlideVolume(ch, ProTrackerRules() ? (x != 0 ? x : -y) : x - y);
      TonePortamento(ch, ch.PortaSpeed);
      break;
    case kEffectVibratoSlide:
      SlideVolume(ch, ProTrackerRules() ? (x != 0 ? x : -y) : x - y);
      Vibrato(ch, ch.VibratoSpeed / 16u, ch.VibratoDepth);
      break;
    case kEffectVolumeSlide:
      SlideVolume(ch, x != 0 ? x : -y);  // with both nibbles set, only x counts
      break;
    case kEffectExtended:
      ExtendedTick(ch, x, y);
      break;
    default:
      if (ProTrackerRules()) {
        // 7..D and F: ProTracker plays the channel's own period again.
        SetPitch(ch, ch.Period);
        ProTrackerTick(ch);
      }
      break;
  }
}

}  // namespace show
