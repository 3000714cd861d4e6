#include "music/timer.h"

#include "music/clocks.h"
#include "music/gus.h"
#include "music/protracker.h"
#include "music/replay.h"
#include "music/voices.h"

namespace show {

TimerState timer;

namespace {

constexpr uint16_t kVectorSegment = 0x0000;
constexpr uint16_t kTimerVectorOffset = 0x0020;  // INT 8: offset, then segment
constexpr uint8_t kPitChannel0Mode3 = 0x36;  // channel 0, low then high byte, square wave, binary
constexpr uint16_t kDefaultRate = 50;        // module ticks a second
constexpr uint8_t kDefaultBpm = 125;         // the same, as a tempo
constexpr uint16_t kStagedDeclick = 4;       // interrupts after the module tick
constexpr uint16_t kStagedUpdate = 5;

// floor(rate * 2^32 / 1000) as two 32-by-16-bit divide steps, high word first.
uint32_t StepForRate(uint32_t rate) {
  const uint32_t high = (rate << 16) / 1000, remainder = (rate << 16) % 1000;
  const uint32_t low = (remainder << 16) / 1000;
  return high << 16 | low;
}

void ProgramPit(uint16_t divisor) {
  pc::Out8(pc::kPitControlPort, kPitChannel0Mode3);
  pc::Out8(pc::kPitChannel0Port, static_cast<uint8_t>(divisor));
  pc::Out8(pc::kPitChannel0Port, static_cast<uint8_t>(divisor >> 8));
}

void SetRate(uint16_t rate) {
  timer.TempoRate = rate;
  timer.TempoStep = StepForRate(rate);
}

void WriteTimerVector(pc::FarPtr target) {
  pc::PokeWord(kVectorSegment, kTimerVectorOffset, target.offset);
  pc::PokeWord(kVectorSegment, kTimerVectorOffset + 2, target.segment);
}

void WriteMixControl(uint8_t value) {
  pc::Out8(static_cast<uint16_t>(gus.GusBase + GusMixControl), value);
}

}  // namespace

void SetTempo(uint8_t bpm) {
  if (!ProTrackerRules()) {
    SetRate(static_cast<uint16_t>(2u * bpm / 5u));
    return;
  }
  // ProTracker's 2 * bpm / 5 ticks a second exactly, against the interrupt's
  // true rate (1 193 182 / 1193 Hz, not 1000): the carries of the phase come
  // on the interrupts nearest the Amiga's ticks, and on average at its rate.
  timer.TempoRate = static_cast<uint16_t>(2u * bpm / 5u);
  const uint64_t numerator = (uint64_t{2} * bpm * kPitDivisor) << 32;
  const uint64_t denominator = uint64_t{5} * pc::kPitInputHz;
  timer.TempoStep = static_cast<uint32_t>((numerator + denominator / 2) / denominator);
}

void InstallTimer() {
  pc::DisableInterrupts();
  timer.ChainCount = kChainInterval;
  for (uint16_t c = 0; c < replay.ChannelCount; ++c) {
    replay.Channels[c].Frequency = 0;
    replay.Channels[c].Volume = 0;
  }
  timer.SavedTimerVector = {pc::PeekWord(kVectorSegment, kTimerVectorOffset),
                            pc::PeekWord(kVectorSegment, kTimerVectorOffset + 2)};
  WriteTimerVector(pc::AddressOf(&TimerInterrupt));
  ProgramPit(kPitDivisor);
  if (ProTrackerRules()) {
    SetTempo(kDefaultBpm);
  } else {
    SetRate(kDefaultRate);
  }
  StartMusicTrace();
  timer.TempoPhase = 0;
  timer.SubTick = kSubTickAtInstall;
  clocks.TickCounter = 0;
  if (!Muted()) WriteMixControl(kMixLineOutOn);
  pc::EnableInterrupts();
}

void RemoveTimer() {
  pc::DisableInterrupts();
  ProgramPit(0);  // divisor 65536: the standard 18.2 Hz
  WriteTimerVector(timer.SavedTimerVector);
  if (!Muted()) {
    WriteMixControl(kMixAllOff);
    for (int voice = kGusActiveVoices - 1; voice >= 0; --voice) {
      GusSelectVoice(static_cast<uint8_t>(voice));
      GusWrite8(kRegVoiceControl, kVoiceStop);
      GusWrite8(kRegRampControl, kRampStop);
    }
  }
  pc::EnableInterrupts();
}

void TimerInterrupt() {
  // The interrupted code's registers and data segment are its own here: the
  // handler reaches its variables by name whatever segment the morphing part runs with.
  const uint32_t fraction = uint32_t{clocks.TickFraction} + TickStep;
  clocks.TickFraction = static_cast<uint16_t>(fraction);
  clocks.TickCounter += fraction >> 16;
  ++clocks.FreeTicks;
  ++timer.SubTick;
  const uint32_t before = timer.TempoPhase;
  timer.TempoPhase += timer.TempoStep;
  if (timer.TempoPhase < before) {
    // A module tick, with sound or without: the show's clocks never depend on the card.
    timer.SubTick = 0;
    if (--replay.TickCountdown == 0) {
      ProcessRow();
      ++clocks.PartClock;
    } else {
      ProcessEffectTick();
    }
    if (musicTrace.MusicTraceOn) WriteMusicTraceRow();
  } else if (!Muted()) {
    if (timer.SubTick == kStagedDeclick) DeclickVoices();
    if (timer.SubTick == kStagedUpdate) UpdateVoices();
  }
  if (ProTrackerRules() && !Muted()) {
    SwapSamples();
    if (timer.SubTick != kStagedUpdate) RefinePitches();
  }
  if (--timer.ChainCount == 0) {
    timer.ChainCount = kChainInterval;
    // The saved handler acknowledges the interrupt controller itself.
    pc::JumpTo(timer.SavedTimerVector);
    return;
  }
  pc::Out8(pc::kPicCommandPort, pc::kPicNonSpecificEoi);
}

}  // namespace show
