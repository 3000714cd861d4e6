// The effect commands: a row handler runs on the row tick right after the
// cell is decoded, a tick handler on each later tick of the row.
#pragma once

#include <cstdint>

#include "music/replay.h"

namespace show {

inline constexpr uint8_t kEffectArpeggio = 0x0;
inline constexpr uint8_t kEffectPortaUp = 0x1;
inline constexpr uint8_t kEffectPortaDown = 0x2;
inline constexpr uint8_t kEffectTonePorta = 0x3;
inline constexpr uint8_t kEffectVibrato = 0x4;
inline constexpr uint8_t kEffectTonePortaSlide = 0x5;
inline constexpr uint8_t kEffectVibratoSlide = 0x6;
inline constexpr uint8_t kEffectSampleOffset = 0x9;
inline constexpr uint8_t kEffectVolumeSlide = 0xA;
inline constexpr uint8_t kEffectPositionJump = 0xB;
inline constexpr uint8_t kEffectSetVolume = 0xC;
inline constexpr uint8_t kEffectPatternBreak = 0xD;
inline constexpr uint8_t kEffectExtended = 0xE;
inline constexpr uint8_t kEffectSetSpeed = 0xF;
// Sub-commands of kEffectExtended (the parameter's high nibble).
inline constexpr uint8_t kExtFinePortaUp = 0x1;
inline constexpr uint8_t kExtFinePortaDown = 0x2;
inline constexpr uint8_t kExtRetrigger = 0x9;
inline constexpr uint8_t kExtFineVolumeUp = 0xA;
inline constexpr uint8_t kExtFineVolumeDown = 0xB;
inline constexpr uint8_t kExtNoteCut = 0xC;
inline constexpr uint8_t kExtNoteDelay = 0xD;

inline constexpr uint16_t kHighestVolume = 63;       // a volume of 64 is stored as 63
inline constexpr uint16_t kAmigaHighestVolume = 64;  // ProTracker rules keep 64

inline uint16_t HighestVolume() {
  return replay.ReplayRules == kRulesProTracker ? kAmigaHighestVolume : kHighestVolume;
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
