#include "music/protracker.h"

#include "music/effects.h"
#include "music/periods.h"

namespace show {

namespace {

constexpr uint8_t kEffectTremolo = 0x7;
constexpr uint8_t kEffectSetPan = 0x8;
constexpr uint8_t kExtGlissando = 0x3;
constexpr uint8_t kExtVibratoWave = 0x4;
constexpr uint8_t kExtSetFinetune = 0x5;
constexpr uint8_t kExtPatternLoop = 0x6;
constexpr uint8_t kExtTremoloWave = 0x7;
constexpr uint8_t kExtSetPan = 0x8;
constexpr uint8_t kExtPatternDelay = 0xE;

constexpr uint8_t kWaveSine = 0;
constexpr uint8_t kWaveRampDown = 1;

}  // namespace

unsigned WaveSize(uint8_t wave, uint8_t pos) {
  const unsigned index = (pos >> 2) & 31;
  switch (wave & 3) {
    case kWaveSine:
      return VibratoTable[index];
    case kWaveRampDown:
      // From the top down through 0 across the cycle: falling in the first
      // half, rising in size (of the other sign) in the second.
      return (pos & 0x80) == 0 ? 255 - (index << 3) : index << 3;
    default:
      return 255;
  }
}

void ProTrackerFinetune(ChannelState& ch, uint8_t effect, uint8_t param) {
  if (effect == kEffectExtended && (param >> 4) == kExtSetFinetune) ch.Finetune = param & 15;
}

void ProTrackerRow(ChannelState& ch) {
  const uint8_t xx = ch.Param, x = xx >> 4, y = xx & 15;
  switch (ch.Effect) {
    case kEffectTremolo:
      if (x != 0) ch.TremoloSpeed = x;
      if (y != 0) ch.TremoloDepth = y;
      break;
    case kEffectSetPan:
      ch.Pan = xx >> 4;  // 00 left .. FF right, in the card's 16 steps
      ch.PanPending = 1;
      break;
    default:
      break;
  }
}

void ProTrackerExtendedRow(ChannelState& ch, uint8_t sub, uint8_t y) {
  switch (sub) {
    case kExtGlissando:
      ch.Glissando = y != 0;
      break;
    case kExtVibratoWave:
      ch.WaveControl = static_cast<uint8_t>((ch.WaveControl & 0xF0) | y);
      break;
    case kExtTremoloWave:
      ch.WaveControl = static_cast<uint8_t>((ch.WaveControl & 0x0F) | y << 4);
      break;
    case kExtSetFinetune:
      ch.Finetune = y;  // for this row's note (ProTrackerFinetune) and the notes after it
      break;
    case kExtPatternLoop:
      if (y == 0) {
        ch.LoopRow = static_cast<uint8_t>(replay.PlayingRow);
        break;
      }
      // The first E6y sets the count, each later one uses one jump up.
      if (ch.LoopCount == 0) {
        ch.LoopCount = y;
      } else if (--ch.LoopCount == 0) {
        break;
      }
      replay.LoopJumpPending = 1;
      replay.LoopJumpRow = ch.LoopRow;
      break;
    case kExtSetPan:
      ch.Pan = y;
      ch.PanPending = 1;
      break;
    case kExtRetrigger:
      // On a row without a note ProTracker restarts the sound on the row
      // tick too (tick 0 is a multiple of y); a note has just started it.
      if (y != 0 && ch.RowHasNote == 0) ch.Action = ActionStart;
      break;
    case kExtNoteCut:
      // EC0: ProTracker cuts on the row tick itself (the others come on their tick).
      if (y == 0) ch.Volume = 0;
      break;
    case kExtPatternDelay:
      // Read only while no delay runs (ProcessRow reads no row then); of
      // several in one row the last counts.
      if (y != 0) replay.PatternDelay = y;
      break;
    default:
      break;
  }
}

void ProTrackerTick(ChannelState& ch) {
  if (ch.Effect != kEffectTremolo) return;
  // The wave is used, then its phase advances (the vibrato advances first).
  const int delta =
      static_cast<int>((WaveSize(ch.WaveControl >> 4, ch.TremoloPos) * ch.TremoloDepth) >> 6);
  ch.TremoloDelta = static_cast<int16_t>((ch.TremoloPos & 0x80) == 0 ? delta : -delta);
  ch.TremoloPos = static_cast<uint8_t>(ch.TremoloPos + 4 * ch.TremoloSpeed);
}

uint16_t GlissandoPeriod(const ChannelState& ch) {
  const auto& row = PeriodTable[ch.Finetune & 15];
  for (int n = 0; n < kNotes; ++n)
    if (row[n] <= ch.Period) return row[n];
  return row[kHighestNote];
}

}  // namespace show
