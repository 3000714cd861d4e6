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
inline constexpr uint8_t GusRegVoiceControl = 0x00;   // 8: 3 stops the voice
inline constexpr uint8_t GusRegFrequency = 0x01;      // 16
inline constexpr uint8_t GusRegLoopStartHigh = 0x02;  // 16
inline constexpr uint8_t GusRegLoopStartLow = 0x03;   // 16
inline constexpr uint8_t GusRegEndHigh = 0x04;        // 16
inline constexpr uint8_t GusRegEndLow = 0x05;         // 16
inline constexpr uint8_t GusRegRampRate = 0x06;       // 8
inline constexpr uint8_t GusRegRampStart = 0x07;      // 8
inline constexpr uint8_t GusRegRampEnd = 0x08;        // 8
inline constexpr uint8_t GusRegVolume = 0x09;         // 16
inline constexpr uint8_t GusRegPositionHigh = 0x0A;   // 16
inline constexpr uint8_t GusRegPositionLow = 0x0B;    // 16
inline constexpr uint8_t GusRegPan = 0x0C;            // 8: 0 left .. 15 right
inline constexpr uint8_t GusRegRampControl = 0x0D;    // 8: 3 stops the ramp
inline constexpr uint8_t GusRegActiveVoices = 0x0E;   // 8: (voices - 1) | 0xC0
inline constexpr uint8_t GusRegReadPositionHigh = 0x8A;
inline constexpr uint8_t GusRegReadPositionLow = 0x8B;
inline constexpr uint8_t GusRegReadIrqStatus = 0x8F;
inline constexpr uint8_t GusRegDmaControl = 0x41;
inline constexpr uint8_t GusRegDramAddressLow = 0x43;   // 16: bits 0..15
inline constexpr uint8_t GusRegDramAddressHigh = 0x44;  // 8: bits 16..23
inline constexpr uint8_t GusRegTimerControl = 0x45;
inline constexpr uint8_t GusRegSamplingControl = 0x49;
inline constexpr uint8_t GusRegReset = 0x4C;  // 0 reset, 1 run, 7 run + DAC + interrupts

inline constexpr uint16_t GusSilence = 0x4E20;  // GusVolumeTable entry 0
inline constexpr int GusActiveVoices = 14;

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
