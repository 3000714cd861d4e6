// The effect commands: a row handler runs on the row tick right after the
// cell is decoded, a tick handler on each later tick of the row.
#pragma once

#include <cstdint>

#include "music/replay.h"

namespace show {

inline constexpr uint8_t EffectArpeggio = 0x0;
inline constexpr uint8_t EffectPortaUp = 0x1;
inline constexpr uint8_t EffectPortaDown = 0x2;
inline constexpr uint8_t EffectTonePorta = 0x3;
inline constexpr uint8_t EffectVibrato = 0x4;
inline constexpr uint8_t EffectTonePortaSlide = 0x5;
inline constexpr uint8_t EffectVibratoSlide = 0x6;
inline constexpr uint8_t EffectSampleOffset = 0x9;
inline constexpr uint8_t EffectVolumeSlide = 0xA;
inline constexpr uint8_t EffectPositionJump = 0xB;
inline constexpr uint8_t EffectSetVolume = 0xC;
inline constexpr uint8_t EffectPatternBreak = 0xD;
inline constexpr uint8_t EffectExtended = 0xE;
inline constexpr uint8_t EffectSetSpeed = 0xF;
// Sub-commands of EffectExtended (the parameter's high nibble).
inline constexpr uint8_t ExtFinePortaUp = 0x1;
inline constexpr uint8_t ExtFinePortaDown = 0x2;
inline constexpr uint8_t ExtRetrigger = 0x9;
inline constexpr uint8_t ExtFineVolumeUp = 0xA;
inline constexpr uint8_t ExtFineVolumeDown = 0xB;
inline constexpr uint8_t ExtNoteCut = 0xC;
inline constexpr uint8_t ExtNoteDelay = 0xD;

inline constexpr uint16_t kHighestVolume = 63;  // a volume of 64 is stored as 63
inline constexpr uint16_t kAmigaHighestVolume = 64;  // ProTracker rules keep 64

inline uint16_t HighestVolume() {
  return replay.ReplayRules == RulesProTracker ? kAmigaHighestVolume : kHighestVolume;
}

// The card's frequency control for a period (0 for periods it has no entry for).
uint16_t FrequencyOf(uint16_t period);

// The pitch the channel plays on this tick: a period, to the card's frequency
// control (the show's FrequencyTable, or the Amiga's pitch under ProTracker rules).
void SetPitch(ChannelState& channel, uint16_t period);
// A pattern delay's repeat of a row under ProTracker rules: the row's fine
// slide (E1y, E2y, EAy, EBy) again.
void RepeatFineSlide(ChannelState& channel);

void RunRowHandler(ChannelState& channel);
void RunTickHandler(ChannelState& channel);

}  // namespace show
