// The GF1's ports and registers as a program sees them, and the bits of the
// registers the card gives a meaning to. Port offsets are from the card's
// base port (0x2X0); registers are selected through the register-select port.
// The card decodes them from here, and the show (through platform/pc.h)
// programs it with them.
#pragma once

#include <cstdint>

namespace vk::gf1 {

// ---- ports, relative to the base
inline constexpr uint16_t kMixControlPort = 0x000;  // write: bit 0 line in off, bit 1 line out off
inline constexpr uint16_t kIrqStatusPort = 0x006;   // read: the card's interrupt sources
inline constexpr uint16_t kVoiceSelectPort = 0x102;
inline constexpr uint16_t kRegisterSelectPort = 0x103;
inline constexpr uint16_t kDataLowPort = 0x104;   // low byte of a 16-bit register
inline constexpr uint16_t kDataHighPort = 0x105;  // high byte, or the whole of an 8-bit register
inline constexpr uint16_t kDramDataPort = 0x107;  // the DRAM byte at the DRAM I/O address
// The card decodes base+0..base+0xF and base+0x100..base+0x10F.
inline constexpr uint16_t kRangeOffsets[2] = {0x000, 0x100};
inline constexpr uint16_t kRangePorts = 0x10;

inline constexpr int kVoices = 32;  // selected 0..31 through the voice-select port

// GF1.md "Clock and rate": 14 to 32 active voices, the output rate 617 400 / N;
// at the fewest, the highest rate, the one hosts play and write at.
inline constexpr int kMinActiveVoices = 14;
inline constexpr int64_t kVoiceClockHz = 617'400;
inline constexpr uint32_t kHighestRateHz = kVoiceClockHz / kMinActiveVoices;  // 44 100
static_assert(kHighestRateHz == 44'100);

// Pan (0Ch), GF1.md "Pan": positions 0..15, and the InterWave's table of what
// each takes off the left side, in 12-bit volume units (256 to 6 dB); the
// right side takes position 15 - p's. A program placing a channel by level
// reads the same table the card plays by.
inline constexpr int kPanPositions = 16;
inline constexpr int kPanMute = 4095;  // the offset that silences a side
inline constexpr int kPanOffset[kPanPositions] = {0,   13,  26,  41,  57,  75,  94,  116,
                                                  141, 169, 203, 244, 297, 372, 500, kPanMute};

// The card's sample memory: 1 MB, reached through 20 address lines.
inline constexpr uint32_t kDramBytes = 1u << 20;

// ---- voice registers (written at n, read back at 0x80 + n)
inline constexpr uint8_t kRegVoiceControl = 0x00;
inline constexpr uint8_t kRegFrequency = 0x01;
inline constexpr uint8_t kRegLoopStartHigh = 0x02;
inline constexpr uint8_t kRegLoopStartLow = 0x03;
inline constexpr uint8_t kRegEndHigh = 0x04;
inline constexpr uint8_t kRegEndLow = 0x05;
inline constexpr uint8_t kRegRampRate = 0x06;
inline constexpr uint8_t kRegRampStart = 0x07;
inline constexpr uint8_t kRegRampEnd = 0x08;
inline constexpr uint8_t kRegVolume = 0x09;
inline constexpr uint8_t kRegPositionHigh = 0x0A;
inline constexpr uint8_t kRegPositionLow = 0x0B;
inline constexpr uint8_t kRegPan = 0x0C;
inline constexpr uint8_t kRegRampControl = 0x0D;
inline constexpr uint8_t kRegActiveVoices = 0x0E;  // global: (voices - 1) in bits 4..0
inline constexpr uint8_t kRegReadBase = 0x80;      // 0x80 + n reads voice register n
inline constexpr uint8_t kRegReadActiveVoices = 0x8E;
inline constexpr uint8_t kRegReadIrqSource = 0x8F;  // read: the voice interrupt source, clears it
inline constexpr uint8_t kRegReadPositionHigh = kRegReadBase + kRegPositionHigh;  // 8Ah
inline constexpr uint8_t kRegReadPositionLow = kRegReadBase + kRegPositionLow;    // 8Bh

// ---- global registers
inline constexpr uint8_t kRegDmaControl = 0x41;
inline constexpr uint8_t kRegDmaAddress = 0x42;  // DRAM address >> 4 (8-bit channels)
// DMA control (41h) bits: the transfer's start, its direction (set: out of
// DRAM), a 16-bit channel, and the data's top bit inverted (unsigned samples
// made signed); read, bit 6 says a transfer ended (then clears).
inline constexpr uint8_t kDmaStart = 0x01;
inline constexpr uint8_t kDmaFromDram = 0x02;
inline constexpr uint8_t kDmaWideChannel = 0x04;
inline constexpr uint8_t kDmaDone = 0x40;
inline constexpr uint8_t kDmaInvertTopBit = 0x80;
// The card's DMA channel: the machine's ULTRASND names 1 for playback.
inline constexpr int kDmaChannel = 1;
inline constexpr uint8_t kRegDramAddressLow = 0x43;     // bits 15..0
inline constexpr uint8_t kRegDramAddressHigh = 0x44;    // bits 23..16 (bits 19..16 reach the DRAM)
inline constexpr uint32_t kDramAddressMask = 0xFFFFFF;  // 43h/44h together: a 24-bit byte address
inline constexpr uint8_t kRegTimerControl = 0x45;
inline constexpr uint8_t kRegSamplingControl = 0x49;
inline constexpr uint8_t kRegReset = 0x4C;

// ---- the registers' bits: each register a type, headed by its place in
// ../shared/GF1.md. A register keeps every bit a program wrote (bits the
// card gives no meaning to are held as they came), so that From(byte).raw()
// gives the byte back.

// The bits of `b` from bit `low` up. A field of several bits takes them masked
// to its width: GCC's -Wconversion accepts a masked byte for a narrow bit
// field, never a shifted one.
constexpr uint8_t BitsFrom(uint8_t b, int low) {
  return static_cast<uint8_t>(b >> low);
}

// Mix control (port +0), GF1.md "Globals the show touches".
struct MixControl {
  bool line_in_off : 1 = true;   // bit 0
  bool line_out_off : 1 = true;  // bit 1: no sound reaches the line output
  uint8_t other : 6 = 0;         // not built

  static constexpr MixControl From(uint8_t b) {
    return {.line_in_off = (b & 0x01) != 0,
            .line_out_off = (b & 0x02) != 0,
            .other = static_cast<uint8_t>(BitsFrom(b, 2) & 0x3F)};
  }
  constexpr uint8_t raw() const {
    return static_cast<uint8_t>(line_in_off | line_out_off << 1 | other << 2);
  }
};

// Reset (4Ch), GF1.md "Globals the show touches".
struct ResetRegister {
  bool run : 1 = false;         // bit 0: 0 holds the chip in reset
  bool dac_enable : 1 = false;  // bit 1: no sound without it
  bool irq_enable : 1 = false;  // bit 2
  uint8_t other : 5 = 0;

  static constexpr ResetRegister From(uint8_t b) {
    return {.run = (b & 0x01) != 0,
            .dac_enable = (b & 0x02) != 0,
            .irq_enable = (b & 0x04) != 0,
            .other = static_cast<uint8_t>(BitsFrom(b, 3) & 0x1F)};
  }
  constexpr uint8_t raw() const {
    return static_cast<uint8_t>(run | dac_enable << 1 | irq_enable << 2 | other << 3);
  }
};

// Active voices (0Eh), GF1.md "Clock and rate": N - 1 in bits 4..0.
struct ActiveVoicesRegister {
  uint8_t voices_minus_one : 5 = 0;
  uint8_t other : 3 = 0;  // drivers write bits 7..6 set (the show writes CDh)

  static constexpr ActiveVoicesRegister From(uint8_t b) {
    return {.voices_minus_one = static_cast<uint8_t>(b & 0x1F),
            .other = static_cast<uint8_t>(BitsFrom(b, 5) & 0x07)};
  }
  constexpr uint8_t raw() const { return static_cast<uint8_t>(voices_minus_one | other << 5); }
};

// Voice control (00h), GF1.md "Voice control".
struct VoiceControl {
  bool stopped : 1 = true;         // bit 0, status: the voice does not move
  bool stop : 1 = true;            // bit 1, request: stop the voice
  bool data_16bit : 1 = false;     // bit 2
  bool loop : 1 = false;           // bit 3: at the end, on from the loop start
  bool bidirectional : 1 = false;  // bit 4
  bool irq_enable : 1 = false;     // bit 5
  bool decreasing : 1 = false;     // bit 6: the direction
  bool irq_pending : 1 = false;    // bit 7

  static constexpr VoiceControl From(uint8_t b) {
    return {.stopped = (b & 0x01) != 0,
            .stop = (b & 0x02) != 0,
            .data_16bit = (b & 0x04) != 0,
            .loop = (b & 0x08) != 0,
            .bidirectional = (b & 0x10) != 0,
            .irq_enable = (b & 0x20) != 0,
            .decreasing = (b & 0x40) != 0,
            .irq_pending = (b & 0x80) != 0};
  }
  constexpr uint8_t raw() const {
    return static_cast<uint8_t>(stopped | stop << 1 | data_16bit << 2 | loop << 3 |
                                bidirectional << 4 | irq_enable << 5 | decreasing << 6 |
                                irq_pending << 7);
  }
  constexpr bool running() const { return !stopped && !stop; }
};

// Volume ramp rate (06h), GF1.md "Volume".
struct RampRate {
  uint8_t step : 6 = 0;    // bits 5..0: 12-bit volume units per step
  uint8_t period : 2 = 0;  // bits 7..6: a step every 1, 8, 64 or 512 output samples

  static constexpr RampRate From(uint8_t b) {
    return {.step = static_cast<uint8_t>(b & 0x3F),
            .period = static_cast<uint8_t>(BitsFrom(b, 6) & 0x03)};
  }
  constexpr uint8_t raw() const { return static_cast<uint8_t>(step | period << 6); }
};

// Volume ramp control (0Dh), GF1.md "Volume".
struct RampControl {
  bool stopped : 1 = true;         // bit 0, status: the ramp holds
  bool stop : 1 = true;            // bit 1, request: stop the ramp
  bool roll_over : 1 = false;      // bit 2
  bool loop : 1 = false;           // bit 3: at a bound, on from the other (or turning back)
  bool bidirectional : 1 = false;  // bit 4
  bool irq_enable : 1 = false;     // bit 5
  bool decreasing : 1 = false;     // bit 6: the direction
  bool irq_pending : 1 = false;    // bit 7

  static constexpr RampControl From(uint8_t b) {
    return {.stopped = (b & 0x01) != 0,
            .stop = (b & 0x02) != 0,
            .roll_over = (b & 0x04) != 0,
            .loop = (b & 0x08) != 0,
            .bidirectional = (b & 0x10) != 0,
            .irq_enable = (b & 0x20) != 0,
            .decreasing = (b & 0x40) != 0,
            .irq_pending = (b & 0x80) != 0};
  }
  constexpr uint8_t raw() const {
    return static_cast<uint8_t>(stopped | stop << 1 | roll_over << 2 | loop << 3 |
                                bidirectional << 4 | irq_enable << 5 | decreasing << 6 |
                                irq_pending << 7);
  }
  constexpr bool running() const { return !stopped && !stop; }
};

// The IRQ status port (+6), GF1.md "Globals the show touches": which kinds of
// voice interrupt are pending on any voice (the rest, MIDI and timers, not built).
struct IrqStatus {
  bool wave = false;  // bit 5
  bool ramp = false;  // bit 6

  constexpr uint8_t raw() const { return static_cast<uint8_t>(wave << 5 | ramp << 6); }
};

// The voice IRQ source (8Fh, read), GF1.md "Globals the show touches": the
// lowest voice with an interrupt pending, and which kinds are (active low).
struct IrqSource {
  uint8_t voice = 0;  // bits 4..0
  bool wave = false;  // bit 7 clear
  bool ramp = false;  // bit 6 clear

  // Bit 5 always reads set; with nothing pending every bit does.
  static constexpr uint8_t kNone = 0xFF;
  constexpr uint8_t raw() const {
    return static_cast<uint8_t>(0x20 | voice | (wave ? 0 : 0x80) | (ramp ? 0 : 0x40));
  }
};

// The registers whose data is a 16-bit word (written through +104h and +105h).
constexpr bool IsWideRegister(uint8_t reg) {
  const uint8_t r = reg < kRegReadBase ? reg : static_cast<uint8_t>(reg - kRegReadBase);
  switch (r) {
    case kRegFrequency:
    case kRegLoopStartHigh:
    case kRegLoopStartLow:
    case kRegEndHigh:
    case kRegEndLow:
    case kRegVolume:
    case kRegPositionHigh:
    case kRegPositionLow:
    case kRegDmaAddress:
    case kRegDramAddressLow:
      return true;
    default:
      return false;
  }
}

}  // namespace vk::gf1
