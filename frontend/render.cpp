/*
 * Turns a Picture, palette indices or text cells plus a DAC table, into pixels. Render decodes
 * both modes and hands each pixel to a callable, so the RGB and ARGB outputs share the decoding
 * and differ only in how they store a colour. Upscale4x3 builds on the RGB form, DrawTextCursor
 * paints over an ARGB buffer that is already filled, and PictureHash reads the undecoded bytes.
 * Output sizes follow the mode, so a buffer must be sized from the same picture that is drawn into
 * it.
 */
#include "frontend/render.h"

#include <cstring>

// Header-only, so every build of the core (the web one too) carries the same hash.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace vk {

namespace {

const uint8_t kConsoleFont[256][16] = {
#include "data/console_font.inc"
};

template <typename Put>
void Render(const Picture& p, Put put) {
  // The whole DAC is converted once, so a pixel costs one lookup. `put` receives pointers into
  // this local table and must copy the colour, not keep the pointer.
  uint8_t colours[256][3];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) colours[i][c] = DacTo8(p.dac[i * 3 + c]);
  if (p.mode == VideoMode::kGraphics320x200) {
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) put(x, y, colours[p.pixels[y * kScreenWidth + x]]);
    return;
  }
  // Text: each cell's attribute names a foreground (low nibble) and a
  // background (bits 6..4) DAC entry.
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      const uint8_t ch = p.pixels[(row * kTextColumns + col) * 2];
      const uint8_t attr = p.pixels[(row * kTextColumns + col) * 2 + 1];
      const uint8_t* fg = colours[attr & 0x0F];
      // Bit 7 is masked off: attributes 0x1E and 0x9E both give foreground 14 on background 1.
      const uint8_t* bg = colours[(attr >> 4) & 0x07];
      for (int y = 0; y < kTextCellHeight; ++y) {
        const uint8_t bits = kConsoleFont[ch][y];
        // Bit 7 of a font row is its leftmost pixel.
        for (int x = 0; x < kTextCellWidth; ++x)
          put(col * kTextCellWidth + x, row * kTextCellHeight + y, (bits & (0x80 >> x)) ? fg : bg);
      }
    }
  }
}

}  // namespace

int PictureWidth(const Picture& p) {
  return p.mode == VideoMode::kGraphics320x200 ? kScreenWidth : kTextColumns * kTextCellWidth;
}

int PictureHeight(const Picture& p) {
  return p.mode == VideoMode::kGraphics320x200 ? kScreenHeight : kTextRows * kTextCellHeight;
}

void RenderRgb(const Picture& p, std::vector<uint8_t>& rgb) {
  const int w = PictureWidth(p);
  rgb.resize(static_cast<size_t>(w) * PictureHeight(p) * 3);
  Render(p, [&](int x, int y, const uint8_t* c) {
    uint8_t* d = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    d[0] = c[0], d[1] = c[1], d[2] = c[2];
  });
}

// `pitch` counts pixels, not bytes, and may exceed the picture's width; the padding is left
// untouched.
void RenderArgb(const Picture& p, uint32_t* out, int pitch) {
  Render(p, [&](int x, int y, const uint8_t* c) {
    out[y * pitch + x] = 0xFF000000u | (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
  });
}

void Upscale4x3(const Picture& picture, std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> source;
  RenderRgb(picture, source);
  const int w = PictureWidth(picture), h = PictureHeight(picture);
  rgb.resize(size_t{k43Width} * k43Height * 3);
  int column[k43Width];
  // Nearest source column: at 320 to 1600, x = 7 gives 7 * 320 / 1600 = 1, so each column appears
  // five times.
  for (int x = 0; x < k43Width; ++x) column[x] = x * w / k43Width;
  for (int y = 0; y < k43Height; ++y) {
    const uint8_t* from = &source[static_cast<size_t>(y * h / k43Height) * w * 3];
    uint8_t* to = &rgb[static_cast<size_t>(y) * k43Width * 3];
    // Only the first output row of each source row is built pixel by pixel. The y > 0 test keeps
    // the copy from reaching before the buffer.
    if (y > 0 && y * h / k43Height == (y - 1) * h / k43Height) {
      std::memcpy(to, to - k43Width * 3, k43Width * 3);  // the row above again
      continue;
    }
    for (int x = 0; x < k43Width; ++x) std::memcpy(to + x * 3, from + column[x] * 3, 3);
  }
}

void EnlargeArgb(const uint32_t* in, int w, int h, int fx, int fy, uint32_t* out, int pitch) {
  for (int y = 0; y < h; ++y) {
    uint32_t* row = out + static_cast<size_t>(y) * fy * pitch;
    for (int x = 0; x < w; ++x)
      for (int i = 0; i < fx; ++i) row[x * fx + i] = in[static_cast<size_t>(y) * w + x];
    // The first enlarged row serves as the source for the other fy - 1, so it must be complete
    // before this loop.
    for (int r = 1; r < fy; ++r)
      std::memcpy(row + static_cast<size_t>(r) * pitch, row, sizeof(uint32_t) * w * fx);
  }
}

void DrawTextCursor(const Picture& p, uint32_t* out, int pitch) {
  // The cursor blinks by picture number: drawn for 0 to 15, absent for 16 to 31, and so on.
  if (p.mode != VideoMode::kText80x25 || (p.number / 16) % 2 != 0) return;
  if (p.cursor_row >= kTextRows || p.cursor_column >= kTextColumns) return;
  const uint8_t attr = p.pixels[(p.cursor_row * kTextColumns + p.cursor_column) * 2 + 1];
  const uint8_t* c = p.dac + (attr & 0x0F) * 3;
  const uint32_t colour =
      0xFF000000u | (uint32_t{DacTo8(c[0])} << 16) | (uint32_t{DacTo8(c[1])} << 8) | DacTo8(c[2]);
  for (int y = kTextCellHeight - 2; y < kTextCellHeight; ++y)
    for (int x = 0; x < kTextCellWidth; ++x)
      out[(p.cursor_row * kTextCellHeight + y) * pitch + p.cursor_column * kTextCellWidth + x] =
          colour;
}

// Palette changes alter the hash even when the pixels stay the same. In text mode only the 4000
// bytes of cells count, not what lies after them.
uint64_t PictureHash(const Picture& p) {
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  XXH3_64bits_update(&state, p.pixels,
                     p.mode == VideoMode::kGraphics320x200 ? kScreenBytes
                                                           : kTextColumns * kTextRows * 2);
  XXH3_64bits_update(&state, p.dac, kDacBytes);
  return XXH3_64bits_digest(&state);
}

}  // namespace vk
