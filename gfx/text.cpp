#include "gfx/text.h"

#include <algorithm>
#include <cmath>

#include "gfx/screen.h"
#include "music/clocks.h"

namespace show {

TextState text;

namespace {

constexpr uint16_t kPhaseStart = 127;  // half a source pixel, less 1/256
constexpr uint16_t kCellPhase = kGlyphCell * 256;

// floor(256 + 2 * (75 - i) * f(i / 3)), i = 0..75.
template <typename Wave>
std::array<uint16_t, kWobbleRows + 1> MakeWobble(Wave wave) {
  std::array<uint16_t, kWobbleRows + 1> table{};
  for (int i = 0; i <= kWobbleRows; ++i) {
    const double amplitude = 2.0 * (kWobbleRows - i);
    table[i] = static_cast<uint16_t>(std::floor(256.0 + amplitude * wave(i / 3.0)));
  }
  return table;
}

}  // namespace

const std::array<uint16_t, kWobbleRows + 1> WobbleStepX =
    MakeWobble([](double a) { return std::sin(a); });
const std::array<uint16_t, kWobbleRows + 1> WobbleStepY =
    MakeWobble([](double a) { return std::cos(a); });

void DrawTextScaled(uint16_t position, const char* letters) {
  // The steps and the phase in locals: the frame's byte stores could alias
  // the record, and the loops would read it afresh at every pixel.
  uint8_t* frame = screen.FrameBuffer->data();
  const uint16_t step_x = text.TextStepX, step_y = text.TextStepY;
  uint16_t phase_carry = kPhaseStart;
  uint16_t p = position;
  for (; *letters != 0; ++letters) {
    const uint8_t c = static_cast<uint8_t>(*letters);
    if (c >= kFirstGlyph) {
      const uint8_t* glyph = FontBitmap + GlyphOffsets[c - kFirstGlyph];
      // Every row of the glyph takes the same source columns: found once.
      // (At least one 1/256 column a pixel: at most 12 * 256 of them.)
      uint8_t columns[kGlyphSize * 256];
      int width = 0;
      for (uint16_t phase_x = phase_carry; (phase_x >> 8) < kGlyphSize && width < kGlyphSize * 256;
           phase_x = static_cast<uint16_t>(phase_x + step_x))
        columns[width++] = static_cast<uint8_t>(phase_x >> 8);
      uint16_t row = p;
      for (uint16_t phase_y = kPhaseStart; (phase_y >> 8) < kGlyphSize;
           phase_y = static_cast<uint16_t>(phase_y + step_y)) {
        const uint8_t* source = glyph + FontRowOffsets[phase_y >> 8];
        uint16_t at = row;
        // OR-ing a 0 changes nothing: no test a pixel for the predictor to miss.
        for (int k = 0; k < width; ++k)
          frame[at++] |= source[columns[k]];  // 16 bits: past the end it wraps to the start
        row = static_cast<uint16_t>(row + kFrameWidth);
      }
    }
    // The cell takes the fewest pixels (at least one) that carry the phase
    // across its 13 columns; what is left over carries into the next one.
    uint16_t phase = phase_carry;
    do {
      ++p;
      phase = static_cast<uint16_t>(phase + step_x);
    } while ((phase >> 8) < kGlyphCell);
    phase_carry = static_cast<uint16_t>(phase - kCellPhase);
  }
  text.TextPhaseX = phase_carry;
}

void RunTextScript() {
  if (text.CurrentScript == nullptr) return;  // a part without a script shows no text
  for (const TextEvent* event = text.CurrentScript->Events;; ++event) {
    const uint16_t clock = LoadPartClock();  // afresh for every event
    const int16_t ahead = static_cast<int16_t>(event->Start - clock);
    if (ahead < 0 && clock <= event->End) {
      if (event->Zoom != 0) {
        text.TextStepX = text.TextStepY = event->Zoom;
      } else {
        const int rows = std::min<int>(static_cast<uint16_t>(clock - event->Start), kWobbleRows);
        text.TextStepX = WobbleStepX[rows];
        text.TextStepY = WobbleStepY[rows];
      }
      DrawTextScaled(event->Position, event->Text);
    }
    if (event[1].Tag < 0) return;
  }
}

}  // namespace show
