// The GF1 chip behind the card's ports: its voices, its DRAM, its global
// registers and the register file through which a program reaches them. It
// knows nothing of time; the card (gf1.h) decides when it renders.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gus/dram.h"
#include "platform/gus/voice.h"

namespace vk::gf1 {

// 0Eh after a reset: the fewest voices, bits 7..6 set as drivers write them.
inline constexpr ActiveVoicesRegister kActiveVoicesAtReset =
    ActiveVoicesRegister::From(0xC0 | (kMinActiveVoices - 1));

class Chip {
 public:
  Chip();

  // The register file, as the data ports deliver it: `value` is the 16-bit
  // word of a wide register, or (in its low byte) an 8-bit register's value.
  void WriteRegister(uint8_t reg, uint16_t value);
  uint16_t ReadRegister(uint8_t reg);
  // Everything the reset register's bit 0 resets (the DRAM keeps its contents).
  void Reset();
  // As the card comes up: all of it, the DRAM cleared too.
  void PowerOn();

  int active_voices() const { return active_voices_; }
  bool running() const { return reset_.run; }
  // Sound reaches the line output only with the chip running, its DAC
  // enabled and the mix control's line-out-off bit clear.
  bool output_enabled() const {
    return reset_.run && reset_.dac_enable && !mix_control.line_out_off;
  }
  // Whether an active voice plays (and so reads DRAM) as the chip stands:
  // noted after every render and every write that can start or stop one.
  bool any_voice_playing() const { return any_voice_playing_; }
  // The IRQ status port: wave and ramp interrupts pending on any voice.
  uint8_t IrqStatus() const;

  // Renders `frames` stereo samples (interleaved, left first) of every
  // active voice; zeros while the output is off. `mix` holds 2 * frames.
  void Render(int16_t* out, int64_t* mix, int frames);

  std::array<Voice, kVoices> voices;
  Dram dram;
  uint8_t voice_select = 0;
  uint8_t register_select = 0;
  uint8_t data_low = 0;       // the byte last written to +104h, taken with the next +105h write
  MixControl mix_control;     // line in and line out off until the program turns them on
  uint32_t dram_address = 0;  // the DRAM I/O address of 43h/44h (24 bits)
  bool dma_done = false;      // a DMA transfer reached its end: 41h reads bit 6 once

 private:
  void WriteVoiceRegister(Voice& v, uint8_t reg, uint16_t value);
  static uint16_t ReadVoiceRegister(const Voice& v, uint8_t reg);
  uint8_t TakeIrqSource();
  void NoteVoicesPlaying();

  ResetRegister reset_;  // held in reset at power-on
  int active_voices_ = kMinActiveVoices;
  bool any_voice_playing_ = false;
  ActiveVoicesRegister active_voices_register_ = kActiveVoicesAtReset;
  std::array<uint16_t, 256> other_{};  // registers the card stores and ignores
};

}  // namespace vk::gf1
