// The clocks and flags shared by the timer interrupt and the main flow.
//
// The interrupt writes them; the main flow reads them and writes only the
// resets the running order, the closing fade and the morphing part make.
// Each is read or written in one access the interrupt cannot split. A load
// in a waiting loop goes through pc::SharedLoad (or pc::WaitUntil), which is
// where the machine lets time pass.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace show {

// One run's clocks; a run starts from `clocks = {}`.
struct ClocksState {
  uint32_t TickCounter = 0;   // ~1000 a second since the part began
  uint16_t TickFraction = 0;  // fraction below TickCounter; no part resets it
  uint16_t FreeTicks = 0;     // +1 every interrupt, wraps; preset by the morphing part
  uint16_t PartClock = 0;     // pattern rows since the part began
  uint16_t MasterVolume = 0;  // 0..64, scales every channel volume
  uint8_t SoundFlags = 0;     // bit 0: mute, no card access anywhere
  // The PartClock row at which the running part ends, set before the part
  // begins (the main flow's own; the interrupt never reads it).
  uint16_t PartEnd = 0;
};
extern ClocksState clocks;

inline constexpr uint8_t kSoundMute = 0x01;
inline bool Muted() {
  return (clocks.SoundFlags & kSoundMute) != 0;
}

// One load of PartClock by the main flow.
inline uint16_t LoadPartClock() {
  pc::SharedLoad();
  return clocks.PartClock;
}

// The end test every frame routine makes after showing a frame.
inline bool PartOver() {
  return LoadPartClock() >= clocks.PartEnd;
}

}  // namespace show
