// The sequencer: counts the ticks of a row, reads each pattern row and
// decodes its cells into the channel records.
#include <algorithm>

#include "music/effects.h"
#include "music/gus.h"
#include "music/periods.h"
#include "music/protracker.h"
#include "music/replay.h"
#include "music/song_end.h"

namespace show {

ReplayState replay;

namespace {

constexpr uint8_t kLastSafeRestart = 119;  // restart bytes of 120 and above mean 0

uint32_t PatternBytes() {
  return uint32_t{replay.ChannelCount} * kRowsPerPattern * kCellBytes;
}
uint32_t RowBytes() {
  return uint32_t{replay.ChannelCount} * kCellBytes;
}

// Sample numbers above 31 name no sample: they read as one never loaded.
template <typename T>
T SampleEntry(const T (&table)[kMaxSamples], uint8_t sample) {
  return sample >= 1 && sample <= kMaxSamples ? table[sample - 1] : T{0};
}

void NextOrderPosition() {
  // An order position past the 128 entries (a jump there) counts as the song's end too.
  if (replay.OrderPos >= replay.SongLength || replay.OrderPos >= kOrderEntries)
    replay.OrderPos = replay.RestartPos <= kLastSafeRestart ? replay.RestartPos : 0;
  replay.RowOffset = replay.PatternDataOffset + replay.OrderList[replay.OrderPos] * PatternBytes();
  replay.Row = replay.BreakRow;
  replay.RowOffset += replay.BreakRow * RowBytes();
  replay.BreakRow = 0;
  replay.PlayingOrder = replay.OrderPos;
  ++replay.OrderPos;
}

void SetSample(ChannelState& ch, uint8_t s) {
  ch.PrevSample = ch.Sample;
  ch.Sample = s;
  ch.Volume = std::min<uint16_t>(SampleEntry(replay.SampleVolume, s), HighestVolume());
  ch.Action = ActionSwap;
  ch.StartAddress = SampleEntry(replay.SampleStart, s);
  ch.Finetune = SampleEntry(replay.SampleFinetune, s);
  ch.LoopMode = kLoopModeOnce;
  ch.EndOffset = SampleEntry(replay.SampleLength, s);
  ch.LoopStart = SampleEntry(replay.SampleLoopStart, s);
  ch.LoopLength = SampleEntry(replay.SampleLoopLength, s);
  if (ch.LoopLength > 2) {  // a loop of 2 bytes or less is no loop
    ch.LoopMode = kLoopModeLoop;
    if (ch.LoopStart + ch.LoopLength <= ch.EndOffset) ch.EndOffset = ch.LoopStart + ch.LoopLength;
  }
}

void DecodeCell(ChannelState& ch, uint32_t at) {
  const uint8_t b0 = ModuleByte(at), b1 = ModuleByte(at + 1);
  const uint8_t b2 = ModuleByte(at + 2), b3 = ModuleByte(at + 3);
  const uint8_t sample = static_cast<uint8_t>((b0 & 0xF0) + (b2 >> 4));
  const uint16_t period = static_cast<uint16_t>((b0 & 0x0F) << 8 | b1);
  const uint8_t effect = b2 & 0x0F;
  const uint8_t param = b3;
  const bool extended = effect == kEffectExtended;
  const uint8_t sub = param >> 4, arg = param & 0x0F;

  ch.PrevVolume = HeardVolume(ch);
  ch.TremoloDelta = 0;
  if (sample != 0) SetSample(ch, sample);
  if (ProTrackerRules()) ProTrackerFinetune(ch, effect, param);
  ch.RowHasNote = period != 0;
  if (period != 0) {
    // The note is re-read at the channel's finetune: the new sample's, if the cell has one.
    // ProTracker takes the first finetune-0 period at or below the cell's.
    const int note =
        ProTrackerRules() ? NoteAtOrBelow(PeriodTable[0], period) : NoteOfPeriod(period);
    ch.TargetPeriod = PeriodTable[ch.Finetune & 15][note];
    if (effect == kEffectTonePorta || effect == kEffectTonePortaSlide) {
      // Only the portamento's target.
    } else if (extended && sub == kExtNoteDelay && arg != 0) {
      ch.Action = ActionNone;  // the delay handler starts it later
    } else {
      // ED0 lands here: a delay of no ticks starts the note on the row tick,
      // as if there were no delay.
      ch.Action = ActionStart;
      // A wave with bit 2 set keeps its phase across notes (E4y, E7y).
      if ((ch.WaveControl & 0x04) == 0) ch.VibratoPos = 0;
      if ((ch.WaveControl & 0x40) == 0) ch.TremoloPos = 0;
      ch.Period = ch.TargetPeriod;
      SetPitch(ch, ch.Period);
    }
  }
  ch.ArpStep = 0;
  ch.Effect = effect;
  ch.Param = param;
  if (ProTrackerRules()) {
    // ProTracker's row tick plays the channel's own period again under 0..8
    // and A, ending any vibrato or arpeggio; 9 and B..F keep the last tick's
    // pitch for this tick (their next tick plays the period).
    if (effect <= 8 || effect == kEffectVolumeSlide) SetPitch(ch, ch.Period);
  } else if (effect >= 7 && !(extended && (sub == kExtNoteCut || sub == kExtNoteDelay))) {
    // Effects 7..F end any detuning vibrato or arpeggio left; 0..6 keep it.
    SetPitch(ch, ch.Period);
  }
  RunRowHandler(ch);
  ch.TickInRow = 0;
}

// A pattern delay's repeat under ProTracker rules: the row starts again
// (its ticks counted from 0), and its row tick runs what ProTracker runs on
// it: the fine slides once more, and every other command's tick.
void RepeatRowTick() {
  for (uint16_t c = 0; c < replay.ChannelCount; ++c) {
    ChannelState& ch = replay.Channels[c];
    ch.PrevVolume = HeardVolume(ch);
    ch.TremoloDelta = 0;
    ch.TickInRow = 0;
    ch.ArpStep = 0;
    if (ch.Effect == kEffectExtended) {
      RepeatFineSlide(ch);
    } else if (ch.Effect == 0 && ch.Param == 0) {
      SetPitch(ch, ch.Period);
    } else {
      RunTickHandler(ch);
    }
  }
}

// After F00: the song has stopped (or stops on this module tick). Every
// channel falls silent, once ramped down from what it was heard at.
bool SongHasStopped() {
  if (replay.StopPending == 0) return false;
  replay.SongStopped = 1;
  for (uint16_t c = 0; c < replay.ChannelCount; ++c) {
    ChannelState& ch = replay.Channels[c];
    ch.PrevVolume = HeardVolume(ch);
    ch.Volume = 0;
    ch.TremoloDelta = 0;
  }
  return true;
}

}  // namespace

void ProcessRow() {
  replay.TickCountdown = replay.Speed;
  if (SongHasStopped()) return;
  if (replay.PatternDelay != 0) {
    // EEy (ProTracker rules): the row lasts again, its effects going on and
    // no cell read; the show's clock still counts it as a row.
    --replay.PatternDelay;
    if (ProTrackerRules()) {
      RepeatRowTick();
    } else {
      ProcessEffectTick();
    }
    return;
  }
  if (replay.Row >= kRowsPerPattern) NextOrderPosition();
  replay.PlayingRow = replay.Row;
  MarkRowRead(replay.PlayingOrder, replay.PlayingRow);
  // Channel after channel, decode and row handler together: when several
  // channels move the song position in one row, the highest-numbered wins.
  for (uint16_t c = 0; c < replay.ChannelCount; ++c)
    DecodeCell(replay.Channels[c], replay.RowOffset + kCellBytes * c);
  ++replay.Row;
  replay.RowOffset += RowBytes();
  if (replay.LoopJumpPending != 0) {
    // E6y (ProTracker rules): back to the loop's row of this pattern; it
    // wins over a break in the same row.
    replay.LoopJumpPending = 0;
    UnmarkLoopRows(replay.PlayingOrder, replay.LoopJumpRow, replay.PlayingRow);
    replay.BreakRow = 0;
    replay.Row = replay.LoopJumpRow;
    replay.RowOffset = replay.PatternDataOffset +
                       replay.OrderList[replay.PlayingOrder] * PatternBytes() +
                       replay.Row * RowBytes();
  }
}

void ProcessEffectTick() {
  if (SongHasStopped()) return;
  for (uint16_t c = 0; c < replay.ChannelCount; ++c) {
    ChannelState& ch = replay.Channels[c];
    ch.PrevVolume = HeardVolume(ch);
    ch.TremoloDelta = 0;
    ++ch.TickInRow;
    ch.ArpStep = static_cast<uint16_t>((ch.ArpStep + 1) % 3);
    if (ch.Effect == 0 && ch.Param == 0) continue;
    RunTickHandler(ch);
  }
}

}  // namespace show
