// The packed song, its loader and the replay state: the song position, the
// channel records and the per-sample tables. The timer interrupt owns all of
// it once installed; the main flow writes it only before (ResetReplay,
// LoadModule) and inside InstallTimer with interrupts off.
#pragma once

#include <cstdint>
#include <span>

#include "music/gus.h"
#include "music/module_layout.h"

namespace show {

inline constexpr int kMaxChannels = 8;
inline constexpr int kMaxSamples = 31;
// The module's shape, as its layout gives it.
using modlayout::kCellBytes;
using modlayout::kOrderEntries;
using modlayout::kRowsPerPattern;

// Voice work pending for the next voice stages.
inline constexpr uint16_t ActionNone = 0;
inline constexpr uint16_t ActionSwap = 1;   // a sample number arrived without a note being started
inline constexpr uint16_t ActionStart = 2;  // start or restart the voice

// Voice control values that start a voice: 8-bit data forward, once or looping.
inline constexpr uint16_t kLoopModeOnce = kVoiceOnce;
inline constexpr uint16_t kLoopModeLoop = kVoiceLoop;

struct ChannelState {
  uint32_t StartAddress = 0;  // card address of the current sample's first byte
  uint16_t Frequency = 0;     // frequency control, written to the card every module tick
  uint16_t Volume = 0;        // 0..63
  uint16_t PrevVolume = 0;    // Volume at the start of the module tick
  uint16_t Finetune = 0;      // PeriodTable row of the current sample
  // Sample offsets are 32 bits: a user's module may bring samples of up to 128 KB.
  uint32_t LoopStart = 0;  // bytes from the sample's first byte
  uint32_t LoopLength = 0;
  uint32_t EndOffset = 0;  // bytes to the voice's end address
  uint16_t Period = 0;
  uint8_t Effect = 0;
  uint8_t Param = 0;  // 3xx and 4xy replace it by the value in force
  uint8_t VibratoPos = 0;
  uint8_t VibratoDepth = 0;   // 0..15
  uint8_t VibratoSpeed = 0;   // speed * 16
  uint16_t TargetPeriod = 0;  // the last note read: portamento target, delayed note
  uint8_t PortaSpeed = 0;
  uint16_t TickInRow = 0;
  uint8_t Sample = 0;      // 1..31; 0 before the first
  uint8_t PrevSample = 0;  // Sample before the last sample number was read
  uint16_t ArpPeriods[3] = {};
  uint16_t ArpStep = 0;
  uint16_t Action = ActionNone;
  uint16_t LoopMode = kLoopModeOnce;
  uint32_t StartOffset = 0;  // where to start or jump to, from the sample's first byte; 0: none
  // The ProTracker commands the show's replay ignores (music/protracker.h);
  // they stay 0 under the show's own rules.
  int16_t TremoloDelta = 0;  // added to Volume for what is heard on this tick
  uint8_t TremoloPos = 0;
  uint8_t TremoloSpeed = 0;  // 0..15
  uint8_t TremoloDepth = 0;  // 0..15
  uint8_t WaveControl = 0;   // low nibble: vibrato wave, high nibble: tremolo wave (E4y, E7y)
  uint8_t Glissando = 0;     // E3y: tone portamento moves in semitones
  uint8_t LoopRow = 0;       // E60: where E6y jumps back to
  uint8_t LoopCount = 0;     // E6y: jumps still to make
  uint8_t Pan = 0;           // 8xx, E8y: card pan position 0..15
  uint8_t PanPending = 0;    // the next voice stage writes Pan
  // Under ProTracker rules only: the period heard on this tick (vibrato and
  // arpeggio in it), the card's step made from it exactly and the part of a
  // step the last write left over (music/amiga.h), and 9xx's last offset.
  uint16_t HeardPeriod = 0;
  uint32_t CardStep = 0;
  uint16_t StepRemainder = 0;
  uint16_t WrittenFrequency = 0;  // what the voice's frequency control holds
  uint8_t LastOffset = 0;
  uint8_t RowHasNote = 0;  // the row's cell held a note (EDy starts only that)
  // A sample number without a note: the new sample waits for the end of the
  // block the voice plays (its loop coming round, or a sample played once
  // ending), where the Amiga takes it up; LastPosition is where the voice
  // was at the interrupt before (music/voices.h, SwapSamples).
  uint8_t SwapPending = 0;
  uint8_t SwapFrom = 0;  // the sample the voice still plays meanwhile
  uint32_t LastPosition = 0;
};

// How a module's sample bodies are stored: packed to 4 bits (the carried
// song) or as a module file holds them, 8-bit signed (a user's module).
inline constexpr uint8_t kSamplesPacked = 0;
inline constexpr uint8_t kSamplesPlain = 1;
// Which rules the replay plays by: the show's own, or with the ProTracker
// commands the show's replay ignores added (a user's module, unless asked).
inline constexpr uint8_t kRulesShow = 0;
inline constexpr uint8_t kRulesProTracker = 1;

// Everything the replay holds in a run; a run starts from `replay = {}`.
struct ReplayState {
  // Channel c plays on card voice c. Each element initialises itself; with
  // an `= {}` here GCC 12 would refuse `replay = {}`.
  ChannelState Channels[kMaxChannels];

  // Song position.
  uint16_t Speed = 0;          // module ticks per row
  uint16_t TickCountdown = 0;  // module ticks left in the row
  uint16_t Row = 0;            // next row to read; 64 or more: the pattern is finished
  uint16_t OrderPos = 0;       // next order-list entry
  uint16_t BreakRow = 0;       // row at which the next pattern starts
  uint32_t RowOffset = 0;      // module offset of row Row's first cell
  // The order entry and row the last row tick played (the music trace reports them).
  uint16_t PlayingOrder = 0;
  uint16_t PlayingRow = 0;
  // Under ProTracker rules only: rows the current row still repeats (EEy), and
  // a pattern loop's jump back (E6y), taken once the row is read.
  uint16_t PatternDelay = 0;
  uint8_t LoopJumpPending = 0;
  uint8_t LoopJumpRow = 0;
  // F00 (ProTracker rules only): the song stops after the row that holds it
  // has had its row tick; once stopped, no row is read and every channel is
  // silent, while the module ticks still count the show's rows.
  uint8_t StopPending = 0;
  uint8_t SongStopped = 0;

  // The module, as LoadModule found it.
  uint16_t ChannelCount = 0;  // 4, 6 or 8
  uint8_t Has31Samples = 0;
  uint16_t PatternDataOffset = 0;
  uint8_t SongLength = 0;
  uint8_t RestartPos = 0;  // 120 and above count as 0
  uint8_t OrderList[kOrderEntries] = {};
  uint32_t PackedOffset = 0;  // the next packed sample byte
  uint32_t DramAddress = 0;   // card address of the next sample byte

  // Per sample, index = sample number - 1.
  uint32_t SampleStart[kMaxSamples] = {};
  uint32_t SampleLength[kMaxSamples] = {};  // bytes; 0: not loaded
  uint16_t SampleVolume[kMaxSamples] = {};
  uint16_t SampleFinetune[kMaxSamples] = {};
  uint32_t SampleLoopStart[kMaxSamples] = {};
  uint32_t SampleLoopLength[kMaxSamples] = {};
  // Under ProTracker rules: laid whole with a copy of its loop after it
  // (music/module.cpp, UploadPlainSample); its first block is the whole sample.
  uint8_t SampleWholeThenLoop[kMaxSamples] = {};

  // The module the replay plays, as LoadModule was given it.
  const uint8_t* ModuleSource = nullptr;
  uint32_t ModuleSourceSize = 0;
  uint8_t ModuleSamples = kSamplesPacked;  // how its sample bodies are stored
  uint8_t ReplayRules = kRulesShow;
  // Under ProTracker rules: how far apart the Amiga's left and right
  // channels are placed, 0 (mono) to 100 (hard), percent.
  uint8_t StereoPercent = 0;
};
extern ReplayState replay;

// Card pan positions of the channels, one row per channel count (4, 6, 8).
extern const uint8_t PanTable[3][16];

// A byte of the module; 0 past its end, so whatever a module's numbers say,
// no read leaves it.
inline uint8_t ModuleByte(uint32_t offset) {
  return offset < replay.ModuleSourceSize ? replay.ModuleSource[offset] : 0;
}

// The bytes of a plain module the program keeps while it plays: the header
// and the patterns (its sample bodies are on the card by then).
uint32_t ModuleResidentBytes(std::span<const uint8_t> module);

// The song position and the channel records to their start values.
void ResetReplay();
// Takes `module` as the song to play (its bytes must stay while it plays),
// reads its header and order list and, with sound, unpacks the samples into
// the card's memory.
void LoadModule(std::span<const uint8_t> module);

// Module ticks (from the timer interrupt): the row tick and the others.
void ProcessRow();
void ProcessEffectTick();

}  // namespace show
