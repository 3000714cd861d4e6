// The show's side of the Gravis Ultrasound: its ports and registers, reset
// and initialisation, and the one-byte memory write of the sample upload.
// Nothing here runs when mute.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace show {

// The card's ports and registers are the card's own (platform/gus/registers.h,
// offered through the seam); the show's names for the ones it uses follow.
// Ports, relative to GusBase.
inline constexpr uint16_t GusMixControl = vk::gf1::kMixControlPort;
inline constexpr uint16_t GusIrqStatus = vk::gf1::kIrqStatusPort;
inline constexpr uint16_t GusVoiceSelect = vk::gf1::kVoiceSelectPort;
inline constexpr uint16_t GusRegSelect = vk::gf1::kRegisterSelectPort;
inline constexpr uint16_t GusDataLow = vk::gf1::kDataLowPort;
inline constexpr uint16_t GusDataHigh = vk::gf1::kDataHighPort;
inline constexpr uint16_t GusDramData = vk::gf1::kDramDataPort;

// Registers, through GusRegSelect. Voice registers act on the selected voice;
// which are 16 bits wide, vk::gf1::IsWideRegister says.
using vk::gf1::kRegActiveVoices;
using vk::gf1::kRegDmaAddress;
using vk::gf1::kRegDmaControl;
using vk::gf1::kRegDramAddressHigh;
using vk::gf1::kRegDramAddressLow;
using vk::gf1::kRegEndHigh;
using vk::gf1::kRegEndLow;
using vk::gf1::kRegFrequency;
using vk::gf1::kRegLoopStartHigh;
using vk::gf1::kRegLoopStartLow;
using vk::gf1::kRegPan;
using vk::gf1::kRegPositionHigh;
using vk::gf1::kRegPositionLow;
using vk::gf1::kRegRampControl;
using vk::gf1::kRegRampEnd;
using vk::gf1::kRegRampRate;
using vk::gf1::kRegRampStart;
using vk::gf1::kRegReadIrqSource;
using vk::gf1::kRegReadPositionHigh;
using vk::gf1::kRegReadPositionLow;
using vk::gf1::kRegReset;
using vk::gf1::kRegSamplingControl;
using vk::gf1::kRegTimerControl;
using vk::gf1::kRegVoiceControl;
using vk::gf1::kRegVolume;

// The values the show writes, in the card's named bits (GF1.md by section).
// Mix control, "Globals the show touches": the line output on (line in off),
// or both off.
inline constexpr uint8_t kMixLineOutOn =
    vk::gf1::MixControl{.line_in_off = true, .line_out_off = false}.raw();
inline constexpr uint8_t kMixAllOff =
    vk::gf1::MixControl{.line_in_off = true, .line_out_off = true}.raw();
// Reset (4Ch), "Globals the show touches": held in reset, running, and
// running with the DAC output and the card's interrupts.
inline constexpr uint8_t kResetHold = vk::gf1::ResetRegister{}.raw();
inline constexpr uint8_t kResetRun = vk::gf1::ResetRegister{.run = true}.raw();
inline constexpr uint8_t kResetRunAll =
    vk::gf1::ResetRegister{.run = true, .dac_enable = true, .irq_enable = true}.raw();
// Voice control (00h), "Voice control": both stop bits stop the voice; 8-bit
// data forward, once or looping, starts it.
inline constexpr uint8_t kVoiceStop = vk::gf1::VoiceControl{.stopped = true, .stop = true}.raw();
inline constexpr uint8_t kVoiceOnce = vk::gf1::VoiceControl{.stopped = false, .stop = false}.raw();
inline constexpr uint8_t kVoiceLoop =
    vk::gf1::VoiceControl{.stopped = false, .stop = false, .loop = true}.raw();
// Volume ramp control (0Dh), "Volume": the same stop bits; a ramp runs up,
// or down with bit 6.
inline constexpr uint8_t kRampStop = vk::gf1::RampControl{.stopped = true, .stop = true}.raw();
inline constexpr uint8_t kRampRising = vk::gf1::RampControl{.stopped = false, .stop = false}.raw();
inline constexpr uint8_t kRampFalling =
    vk::gf1::RampControl{.stopped = false, .stop = false, .decreasing = true}.raw();
// Ramp rate (06h), "Volume": 63 volume units every output sample, a full
// sweep in about 1.5 ms.
inline constexpr uint8_t kRampRateFastest = vk::gf1::RampRate{.step = 63, .period = 0}.raw();
// Active voices (0Eh), "Clock and rate": voices - 1 in bits 4..0, the top
// two bits set as the show writes them.
inline constexpr uint8_t kActiveVoicesHigh = 0xC0;
// The numbers the show's description gives for them.
static_assert(kMixLineOutOn == 1 && kMixAllOff == 3);
static_assert(kResetHold == 0 && kResetRun == 1 && kResetRunAll == 7);
static_assert(kVoiceStop == 3 && kVoiceOnce == 0 && kVoiceLoop == 8);
static_assert(kRampStop == 3 && kRampRising == 0x00 && kRampFalling == 0x40);
static_assert(kRampRateFastest == 0x3F);

inline constexpr uint16_t kGusSilence = 0x4E20;  // GusVolumeTable entry 0
inline constexpr int kGusActiveVoices = 14;
inline constexpr int kGusDelayReads = 6;  // GusDelay's reads of GusMixControl

inline constexpr int kFrequencyTableSize = 908;

// The card interface's state in a run.
struct GusState {
  uint16_t GusBase = 0x220;  // 0x2X0; 0x220 until the dialogue changes it
  // The card's frequency control for each ProTracker period 0..907; entries
  // 0..107 stay 0. Built only by GusInit, so never filled when mute.
  uint16_t FrequencyTable[kFrequencyTableSize] = {};
};
extern GusState gus;

// Register access: select, then one data access.
void GusSelectVoice(uint8_t voice);
void GusWrite8(uint8_t reg, uint8_t value);
void GusWrite16(uint8_t reg, uint16_t value);
uint8_t GusRead8(uint8_t reg);
uint16_t GusRead16(uint8_t reg);
// Six reads of GusMixControl: time for the card after a reset step or a voice stop.
void GusDelay();

// Builds FrequencyTable, then resets and initialises the card at GusBase.
void GusInit();
// Writes one byte of card memory at a 24-bit address; returns the address + 1.
uint32_t GusPoke(uint32_t address, uint8_t value);
// Writes `count` bytes from `address` on (zeros where `bytes` is null);
// returns the address after them. The same ports as GusPoke without its
// repeats: the register select stays on the address's low word and the
// high byte is written where it changes, so a byte costs two accesses, not five.
uint32_t GusPokeBytes(uint32_t address, const uint8_t* bytes, uint32_t count);
// The same, by DMA where it can: bytes up to the first 16-byte boundary of
// the card's memory by GusPokeBytes, then blocks of up to 64 KB each put in
// the program's DMA buffer (segment kDmaBufferSegment, one whole 64 KB page)
// and taken by the card on its DMA channel. Returns the address after them.
uint32_t GusDmaBytes(uint32_t address, const uint8_t* bytes, uint32_t count);
inline constexpr uint16_t kDmaBufferSegment = 0x8000;  // inside the program's block

}  // namespace show
