// The 1000 Hz timer interrupt: the show's clocks and the music's sequencer.
// The clocks it shares with the main flow are in music/clocks.h; the state
// below belongs to the interrupt alone.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "platform/pc_study.h"

namespace show {

inline constexpr uint16_t TickStep = 0xFFFF;    // 65535, not 65536: TickCounter lags one in 65536
inline constexpr uint16_t kChainInterval = 55;  // every 55th interrupt goes on to the saved handler
inline constexpr uint16_t kPitDivisor = 1193;   // 1 193 182 Hz / 1193: 1000.15 Hz
inline constexpr uint16_t kSubTickAtInstall = 20;  // no voice stage before the first module tick

// The interrupt's own state in a run; a run starts from `timer = {}`.
struct TimerState {
  uint32_t TempoPhase = 0;  // a carry out of bit 31 is a module tick
  uint32_t TempoStep = 0;   // floor(R * 2^32 / 1000), R module ticks a second
  uint16_t TempoRate = 0;   // R
  uint16_t SubTick = 0;     // interrupts since the last module tick
  uint16_t ChainCount = 0;  // interrupts left before the next hand-over
  pc::FarPtr SavedTimerVector;
};
extern TimerState timer;

void InstallTimer();
void RemoveTimer();
// The INT 8 handler.
void TimerInterrupt();
// The module tick rate becomes floor(2 * bpm / 5) a second, from the next
// interrupt on, with no jump in phase.
void SetTempo(uint8_t bpm);

// With a host that keeps the music trace: one row per module tick, written
// after the tick's processing. Off, it costs one test per module tick.
struct MusicTraceState {
  bool MusicTraceOn = false;
  uint32_t TracedTicks = 0;  // rows written
};
extern MusicTraceState musicTrace;
// Asks the host whether it keeps the trace; the tick count starts at 0.
void StartMusicTrace();
void WriteMusicTraceRow();

}  // namespace show
