// The scaled, wobbling text overlay and its scripts.
//
// Letters come from a 12 x 12 font of capitals and digits, scaled freely in
// x and y by 8.8 stepping and OR-ed into the frame being built.
#pragma once

#include <array>
#include <cstdint>

namespace show {

// One line of text that shows while Start < PartClock <= End.
struct TextEvent {
  int16_t Tag;        // 0 for an event; negative ends the script
  int16_t Start;      // shows once PartClock has passed this row
  uint16_t End;       // the last PartClock row at which it shows
  uint16_t Position;  // offset of the text's top-left pixel, y * 320 + x
  uint16_t Zoom;      // 8.8 source step per screen pixel (256 = natural size); 0 wobbles
  const char* Text;   // capitals, digits and codes below "0", NUL-ended
};

inline constexpr int16_t kScriptEnd = -1;  // the word after a script's last event

// Events in order, ended by a record whose Tag is negative (nothing else of
// that record is read).
struct TextScript {
  const TextEvent* Events;
};

extern const TextScript OpeningScript;    // entry 1
extern const TextScript TitleScriptHigh;  // entry 2
extern const TextScript SceneScript;      // entry 3
extern const TextScript TitleScriptLow;   // entry 4
extern const TextScript CreditsScript;    // entry 6
extern const TextScript GreetingsScript;  // entry 7

struct TextState {
  // The script RunTextScript draws: the running part's, or none.
  const TextScript* CurrentScript = nullptr;
  // Drawing state shared by RunTextScript and DrawTextScaled.
  uint16_t TextStepX = 256;  // 8.8 source columns per screen pixel
  uint16_t TextStepY = 256;  // 8.8 source rows per screen row
  uint16_t TextPhaseX = 0;   // 8.8 column within the current 13-column cell, carried on
};
extern TextState text;

// The font: 21 cells of 12 x 12 on a 13-pixel pitch in two bands (rows 0..11
// and 13..24); 0 is transparent, 16/32/48 the anti-aliasing levels, and the
// dash's top and bottom edges are 9.
inline constexpr int kFontPitch = 272;  // bytes per FontBitmap row
inline constexpr int kFontRows = 25;
inline constexpr int kGlyphSize = 12;
inline constexpr int kGlyphCell = 13;  // a glyph and its gap column
extern const uint8_t FontBitmap[];     // kFontPitch * kFontRows bytes
extern const uint32_t kFontBitmapSize;

inline constexpr char kFirstGlyph = 0x30;  // "0"
inline constexpr char kLastGlyph = 0x5A;   // "Z"
inline constexpr int kGlyphCount = kLastGlyph - kFirstGlyph + 1;

// Offset of each glyph's top-left pixel in FontBitmap, for codes 0x30..0x5A.
inline constexpr std::array<uint16_t, kGlyphCount> GlyphOffsets = [] {
  std::array<uint16_t, kGlyphCount> offsets{};
  auto place = [&](char code, int cell, int band) {
    offsets[code - kFirstGlyph] =
        static_cast<uint16_t>(band * kGlyphCell * kFontPitch + cell * kGlyphCell);
  };
  for (char c = 'A'; c <= 'Q'; ++c) place(c, c - 'A', 0);
  for (char c = '4'; c <= '7'; ++c) place(c, 17 + (c - '4'), 0);
  for (char c = 'R'; c <= 'Z'; ++c) place(c, c - 'R', 1);
  place(0x3E, 9, 1);                                                 // full stop
  place(0x3A, 10, 1);                                                // colon
  place(0x3B, 10, 1);                                                // colon again
  place(0x3C, 11, 1);                                                // comma
  place(0x40, 12, 1);                                                // exclamation mark
  place(0x3F, 13, 1);                                                // question mark
  const char band1_digits[] = {'1', '2', '3', '8', '9', '0', 0x3D};  // 0x3D: the dash
  for (int i = 0; i < 7; ++i) place(band1_digits[i], 14 + i, 1);
  return offsets;
}();

// Offset of glyph row r within FontBitmap.
inline constexpr std::array<uint16_t, kGlyphSize> FontRowOffsets = [] {
  std::array<uint16_t, kGlyphSize> offsets{};
  for (int r = 0; r < kGlyphSize; ++r) offsets[r] = static_cast<uint16_t>(r * kFontPitch);
  return offsets;
}();

// The damped size oscillation of wobbling events, by rows since Start
// (entry 0 is never used; from 75 on the size is natural).
inline constexpr int kWobbleRows = 75;
extern const std::array<uint16_t, kWobbleRows + 1> WobbleStepX;
extern const std::array<uint16_t, kWobbleRows + 1> WobbleStepY;

// Draws the live events of CurrentScript (by PartClock) into FrameBuffer.
void RunTextScript();
// OR-s `letters` into FrameBuffer from `position` at TextStepX x TextStepY.
// No clipping: offsets wrap inside the 64 KB buffer.
void DrawTextScaled(uint16_t position, const char* letters);

}  // namespace show
