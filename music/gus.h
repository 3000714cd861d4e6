// The show's side of the Gravis Ultrasound: its ports and registers, reset
// and initialisation, and the one-byte memory write of the sample upload.
// Nothing here runs when mute.
#pragma once

#include <cstdint>

namespace show {

// Ports, relative to GusBase.
inline constexpr uint16_t GusMixControl = 0x000;
inline constexpr uint16_t GusIrqStatus = 0x006;
inline constexpr uint16_t GusVoiceSelect = 0x102;
inline constexpr uint16_t GusRegSelect = 0x103;
inline constexpr uint16_t GusDataLow = 0x104;
inline constexpr uint16_t GusDataHigh = 0x105;
inline constexpr uint16_t GusDramData = 0x107;

// Registers, through GusRegSelect. Voice registers act on the selected voice.
inline constexpr uint8_t kRegVoiceControl = 0x00;   // 8: kVoiceStop, or a LoopMode to start
inline constexpr uint8_t kRegFrequency = 0x01;      // 16
inline constexpr uint8_t kRegLoopStartHigh = 0x02;  // 16
inline constexpr uint8_t kRegLoopStartLow = 0x03;   // 16
inline constexpr uint8_t kRegEndHigh = 0x04;        // 16
inline constexpr uint8_t kRegEndLow = 0x05;         // 16
inline constexpr uint8_t kRegRampRate = 0x06;       // 8
inline constexpr uint8_t kRegRampStart = 0x07;      // 8
inline constexpr uint8_t kRegRampEnd = 0x08;        // 8
inline constexpr uint8_t kRegVolume = 0x09;         // 16
inline constexpr uint8_t kRegPositionHigh = 0x0A;   // 16
inline constexpr uint8_t kRegPositionLow = 0x0B;    // 16
inline constexpr uint8_t kRegPan = 0x0C;            // 8: 0 left .. 15 right
inline constexpr uint8_t kRegRampControl = 0x0D;    // 8: kRampStop, or a ramp's direction
inline constexpr uint8_t kRegActiveVoices = 0x0E;   // 8: (voices - 1) | kActiveVoicesHigh
inline constexpr uint8_t kRegReadPositionHigh = 0x8A;
inline constexpr uint8_t kRegReadPositionLow = 0x8B;
inline constexpr uint8_t kRegReadIrqStatus = 0x8F;
inline constexpr uint8_t kRegDmaControl = 0x41;
inline constexpr uint8_t kRegDramAddressLow = 0x43;   // 16: bits 0..15
inline constexpr uint8_t kRegDramAddressHigh = 0x44;  // 8: bits 16..23
inline constexpr uint8_t kRegTimerControl = 0x45;
inline constexpr uint8_t kRegSamplingControl = 0x49;
inline constexpr uint8_t kRegReset = 0x4C;

// The values the show writes, by the card's bits (../shared/GF1.md, by section).
// Mix control (GusMixControl), "Globals the show touches": bit 0 line in
// off, bit 1 line out off.
inline constexpr uint8_t kMixLineInOff = 0x01;
inline constexpr uint8_t kMixLineOutOff = 0x02;
// Reset (4Ch), "Globals the show touches": 0 holds the card in reset.
inline constexpr uint8_t kResetRun = 0x01;
inline constexpr uint8_t kResetDacEnable = 0x02;
inline constexpr uint8_t kResetIrqEnable = 0x04;
// Voice control (00h), "Voice control": bit 0 stopped, bit 1 stop request,
// bit 3 loop. Both stop bits stop the voice.
inline constexpr uint8_t kVoiceStop = 0x03;
inline constexpr uint8_t kVoiceLoop = 0x08;
// Volume ramp control (0Dh), "Volume": the same stop bits; bit 6 ramps down.
inline constexpr uint8_t kRampStop = 0x03;
inline constexpr uint8_t kRampRising = 0x00;
inline constexpr uint8_t kRampFalling = 0x40;
// Ramp rate (06h), "Volume": 63 volume units (bits 5..0) every output sample
// (bits 7..6 clear), a full sweep in about 1.5 ms.
inline constexpr uint8_t kRampRateFastest = 0x3F;
// Active voices (0Eh), "Clock and rate": voices - 1 in bits 4..0, the top
// two bits set as the show writes them.
inline constexpr uint8_t kActiveVoicesHigh = 0xC0;

inline constexpr uint16_t kGusSilence = 0x4E20;  // GusVolumeTable entry 0
inline constexpr int kGusVoices = 32;           // the card's voices, all stopped by GusInit
inline constexpr int kGusActiveVoices = 14;
inline constexpr uint32_t kDramAddressMask = 0xFFFFFF;  // 43h/44h: a 24-bit byte address
inline constexpr int kGusDelayReads = 6;                // GusDelay's reads of GusMixControl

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

}  // namespace show
