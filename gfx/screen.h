// The screen, the five work buffers and the palettes.
//
// Every picture is drawn off screen into a work buffer and shown with one
// 64 000-byte copy made right after vertical retrace begins.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc.h"

namespace show {

// A frame is one screenful.
inline constexpr int kFrameWidth = pc::kScreenWidth;
inline constexpr int kFrameHeight = pc::kScreenHeight;
inline constexpr int kFrameBytes = pc::kScreenBytes;
inline constexpr int kWorkBufferBytes = 65536;

// A work buffer: one frame in its first 64 000 bytes, then 1 536 bytes of
// slack that no frame shows. Offsets are 16 bits and wrap inside the buffer.
using WorkBuffer = std::array<uint8_t, kWorkBufferBytes>;

// The screen's run state: the five work buffers, one after another in memory
// after the program, each on its own 64 KB step, and the buffer being built.
// The buffers are not cleared by the program: each user clears or overwrites
// what it reads, but a frame's slack keeps what text wrapped into it, so a
// run starts from zeros as the program's first run does.
struct ScreenState {
  // Reset in place (std::construct_at): assigning {} would build the 320 KB
  // value on the stack first.
  ScreenState& operator=(const ScreenState&) = delete;

  WorkBuffer WorkBuffer0{};  // tunnel depths, then morph, track, closing
  WorkBuffer WorkBuffer1{};  // text screens; morph
  WorkBuffer WorkBuffer2{};  // tunnel frames; morph; track display
  WorkBuffer WorkBuffer3{};  // tunnel angles; morph
  WorkBuffer WorkBuffer4{};  // morph texture

  // The buffer the running frame routine is building: the text overlay, the
  // noise and the line drawing write into it (the DOS program's ES segment).
  // Every routine that draws through it sets it first. None at the start
  // keeps the whole record zeros, so it takes no room in the program file.
  WorkBuffer* FrameBuffer = nullptr;
};
extern ScreenState screen;

// 256 entries of red, green, blue; the DAC shows the low 6 bits of each byte.
using Palette = std::array<uint8_t, 768>;

extern const Palette TextPalette;     // black, a grey ramp, then white
extern const Palette TunnelPalette;   // dark blue-grey rising to pale yellow-grey
extern const Palette TrackPalette;    // black to green to pale green
extern const Palette ClosingPalette;  // dark red ramps to white, last entry yellow

// Returns at the start of a vertical retrace (always the next one).
void WaitRetrace();
// Uploads all 768 bytes to the DAC from entry 0, without waiting.
void SetPalette(const Palette& palette);
// Shows a frame: the copy of its 64 000 bytes into screen memory.
void ShowFrame(const WorkBuffer& frame);
// 16 000 32-bit zero stores over the frame's 64 000 bytes.
void ClearFrame(WorkBuffer& frame);

// True when the keyboard controller's data port reads the Esc make code.
bool EscHeld();

}  // namespace show
