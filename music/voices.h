// The two voice stages that carry the channel records to the card, on the
// 4th and 5th interrupts after a module tick (never when mute).
#pragma once

#include <cstdint>

namespace show {

// The card's current-volume value for each channel volume 0..63; entry 0 is
// the floor that stands for silence.
inline constexpr uint16_t GusVolumeTable[64] = {
    0x4E20, 0x98D0, 0xA1A0, 0xA6A0, 0xABA0, 0xB010, 0xB280, 0xB4A0,  //
    0xB700, 0xB930, 0xBB50, 0xBD90, 0xBFB0, 0xC0D0, 0xC1E0, 0xC300,  //
    0xC3F0, 0xC500, 0xC610, 0xC6F0, 0xC7E0, 0xC8E0, 0xC9E0, 0xCAF0,  //
    0xCBC0, 0xCCE0, 0xCDC0, 0xCEB0, 0xCFA0, 0xD040, 0xD0C0, 0xD150,  //
    0xD1A0, 0xD230, 0xD2C0, 0xD320, 0xD380, 0xD410, 0xD480, 0xD4E0,  //
    0xD550, 0xD5C0, 0xD630, 0xD6A0, 0xD720, 0xD790, 0xD810, 0xD890,  //
    0xD900, 0xD990, 0xD9D0, 0xDA50, 0xDAD0, 0xDB20, 0xDBB0, 0xDBF0,  //
    0xDC80, 0xDCD0, 0xDD60, 0xDDB0, 0xDE40, 0xDE90, 0xDF30, 0xDF80,  //
};

// A channel volume scaled by MasterVolume, rounded half up: 0..63.
uint16_t ScaledVolume(uint16_t volume);

// Card addresses: a 20-bit byte address split over a high and a low register.
inline constexpr uint16_t AddressHigh(uint32_t address) {
  return static_cast<uint16_t>(address >> 7);
}
inline constexpr uint16_t AddressLow(uint32_t address) {
  return static_cast<uint16_t>((address & 0x7F) << 9);
}
inline constexpr uint32_t AddressFrom(uint16_t high, uint16_t low) {
  return (uint32_t{high} << 7) | (low >> 9);
}

// Stage 1: a fast ramp down on every channel about to restart, move or change sample.
void DeclickVoices();
// Stage 2: move and start voices, then every channel's volume and frequency.
void UpdateVoices();
// Under ProTracker rules, on every interrupt but stage 2's: each channel's
// frequency control again, the next of the two values its pitch lies
// between (music/amiga.h), so that the pitch heard is the Amiga's.
void RefinePitches();
// Under ProTracker rules, on every interrupt: a channel whose sample number
// came without a note plays the new sample's loop once the voice has ended
// the block it plays (the old loop come round, or a sample played once
// ended), as the Amiga takes up a new sample's loop only there; a new
// sample without a loop falls silent there. Seen on the interrupt after.
void SwapSamples();

}  // namespace show
