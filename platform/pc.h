// The seam between the show and the PC it runs on: what a real-mode DOS
// program can do to its machine, and nothing else. The show includes this
// header only; the machine behind it (platform/machine.h), the host, files
// and the host's clock stay out of its sight (what the show offers the
// people who study it goes through pc_study.h). Every call acts on the machine
// the host has bound (vk::BindMachine) before starting the program.
//
// Time passes only here: every port access costs bus time, every load of a
// variable the interrupt handler writes costs poll time (SharedLoad), and a
// frame copy into screen memory costs frame time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/far_ptr.h"
#include "platform/gus/registers.h"  // the Gravis Ultrasound's ports, registers and their bits

namespace pc {

using vk::FarPtr;
using vk::Handler;

// ---- ports; unmapped ports read FFh and ignore writes
uint8_t In8(uint16_t port);
void Out8(uint16_t port, uint8_t value);
uint16_t In16(uint16_t port);
void Out16(uint16_t port, uint16_t value);

// The PC's ports the show uses and the values it sends them, as every DOS
// program knows them; the machine's devices (platform/pic.h, pit.h, vga.h,
// keyboard.h) answer at these numbers.
inline constexpr uint16_t kPicCommandPort = 0x20;  // the master 8259
inline constexpr uint8_t kPicNonSpecificEoi = 0x20;
inline constexpr uint16_t kPitChannel0Port = 0x40;  // the 8253/8254
inline constexpr uint16_t kPitControlPort = 0x43;
inline constexpr int64_t kPitInputHz = 1'193'182;    // the PIT's input clock
inline constexpr uint16_t kKeyboardDataPort = 0x60;  // scan code set 1
inline constexpr uint8_t kScanEsc = 0x01;            // Esc's make code
inline constexpr uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr uint16_t kDacDataPort = 0x3C9;
inline constexpr uint16_t kInputStatus1Port = 0x3DA;
inline constexpr uint8_t kStatusVerticalRetrace = 0x08;  // input status 1, bit 3
// The 8237's 8-bit channels (platform/dma.h): 00h..07h each channel's address
// and count, then the controls; each channel's page register.
inline constexpr uint16_t kDmaFirstPort = 0x00;
inline constexpr uint16_t kDmaPorts = 0x10;
inline constexpr uint16_t kDmaSingleMaskPort = 0x0A;
inline constexpr uint16_t kDmaModePort = 0x0B;
inline constexpr uint16_t kDmaClearFlipFlopPort = 0x0C;
inline constexpr std::array<uint16_t, 4> kDmaPagePorts = {0x87, 0x83, 0x81, 0x82};
inline constexpr uint8_t kDmaModeSingleRead = 0x48;  // single transfers, memory to the device

// ---- the CPU
// CLI and STI.
void DisableInterrupts();
void EnableInterrupts();
// The program's routine as a code address, for an interrupt vector.
FarPtr AddressOf(Handler handler);
// A far jump to the code at `target`, entered as the hardware enters a handler.
void JumpTo(FarPtr target);

// ---- real-mode memory (the IVT at 0000:0000, the PSP, the environment block)
uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
uint16_t ProgramSegmentPrefix();
inline constexpr uint16_t kPspEnvironment =
    0x2C;  // the PSP's word holding the environment's segment

// ---- DOS, INT 21h
// Function 4Ah for the program's own block: true when granted.
bool DosResizeBlock(uint16_t paragraphs);
// Function 09h: the string up to (not including) the first '$'.
void DosPrint(const char* dollar_terminated);
// Function 01h: waits for a key, echoes it, returns its character.
uint8_t DosReadKeyWithEcho();
// Function 4Ch: ends the program; it unwinds to whoever started it.
[[noreturn]] void DosExit(uint8_t code);

// ---- BIOS, INT 10h function 00h: mode 03h (text) or 13h; clears the screen
inline constexpr uint8_t kModeText = 0x03;      // 80 x 25 characters
inline constexpr uint8_t kModeGraphics = 0x13;  // 320 x 200, 256 colours
void BiosSetMode(uint8_t mode);

// ---- screen memory
// Mode 13h's 320 x 200 bytes at A000:0000, one a pixel.
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = kScreenWidth * kScreenHeight;  // 64 000
uint8_t* Screen();
// One 64 000-byte copy of a frame into screen memory, in 16 000 32-bit moves.
void CopyToScreen(const uint8_t* frame);
// The program's own data at segment:0 of its memory, where a device can
// take it by DMA (the data the program keeps natively, put where it lies).
void CopyToMemory(uint16_t segment, const uint8_t* bytes, uint32_t count);

// ---- waiting
// One load of a variable that the interrupt handler writes.
void SharedLoad();
// After a turn of a loop of shared loads that found nothing new: skips the
// turns in which no interrupt can happen (see WaitUntil).
void SkipIdleLoads();

// A loop that loads shared variables until `done()` holds. Each turn costs
// one load; turns in which no interrupt can have happened are skipped, so the
// loop ends exactly when polling every turn would have ended it.
template <typename Done>
void WaitUntil(Done done) {
  for (;;) {
    SharedLoad();
    if (done()) return;
    SkipIdleLoads();
  }
}

// A loop that reads `port` until (value & mask) == want; like WaitUntil, it
// ends exactly where reading the port every bus cycle would end.
uint8_t WaitPort(uint16_t port, uint8_t mask, uint8_t want);

}  // namespace pc
