// The ProTracker commands the show's replay reads and ignores, played as
// ProTracker plays them when a user's module asks for it (kRulesProTracker):
// 7xy tremolo, 8xx and E8y panning, E3y glissando, E4y and E7y waveforms,
// E5y finetune, E6y pattern loop, EEy pattern delay. They are an addition
// beside the show's replay: under its own rules (the carried song, --replay
// show) none of this runs and every channel field it uses stays 0.
#pragma once

#include <cstdint>

#include "music/replay.h"

namespace show {

inline bool ProTrackerRules() {
  return replay.ReplayRules == kRulesProTracker;
}

// The volume the card is given: Volume moved by the tremolo, 0..63 (0..64
// under ProTracker rules).
inline uint16_t HeardVolume(const ChannelState& ch) {
  const int v = ch.Volume + ch.TremoloDelta;
  const int top = ProTrackerRules() ? 64 : 63;
  return static_cast<uint16_t>(v < 0 ? 0 : v > top ? top : v);
}

// The size (0..255) of a vibrato or tremolo wave at `pos` (0..255, bit 7:
// the second half, where the sign turns): 0 sine (the show's VibratoTable),
// 1 ramp down, 2 and 3 square (ProTracker has no random wave).
unsigned WaveSize(uint8_t wave, uint8_t pos);

// E5y on a row with a note: the note is read at the new finetune.
void ProTrackerFinetune(ChannelState& ch, uint8_t effect, uint8_t param);
// Row handlers of 7xy, 8xx and the E commands E3y..E8y, EEy.
void ProTrackerRow(ChannelState& ch);
void ProTrackerExtendedRow(ChannelState& ch, uint8_t sub, uint8_t y);
// The tremolo's tick.
void ProTrackerTick(ChannelState& ch);
// The tone portamento's frequency with glissando: the nearest semitone at or
// above the sliding period's pitch.
uint16_t GlissandoPeriod(const ChannelState& ch);

}  // namespace show
