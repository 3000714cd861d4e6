/*
 * Turns a Picture, a screen of DAC indices or of text cells plus its colour table, into pixels for
 * windows, captures and recordings. Render walks the picture and hands each pixel's index to a
 * callback, and the RGB, ARGB and indexed forms differ in what they store for it; the last two
 * take a shorter way in graphics mode, whose bytes already are indices. The cursor is a separate
 * step drawn over a finished picture. Comparing and hashing read the screen and DAC bytes
 * themselves, so neither needs a rendering first.
 */
#include "frontend/outputs/render.h"

#include <cstring>

// Header-only, so every build of the core (the web one too) carries the same hash.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "frontend/outputs/picture_hash.h"
#include "platform/vga_font.h"

namespace vk {

namespace {

// Calls put(x, y, index) for every host pixel with the DAC entry it shows.
template <typename Put>
void Render(const Picture& p, Put put) {
  if (p.mode == VideoMode::kGraphics320x200) {
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) put(x, y, p.pixels[y * kScreenWidth + x]);
    return;
  }
  // Text: each cell's attribute names a foreground (low nibble) and a
  // background (bits 6..4) DAC entry.
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      const uint8_t ch = p.pixels[(row * kTextColumns + col) * 2];
      const uint8_t attr = p.pixels[(row * kTextColumns + col) * 2 + 1];
      // Attribute 0x1E gives foreground 14 on background 1. Bit 7 is masked off, so 0x9E draws the
      // same and a background stays within entries 0 to 7.
      const uint8_t fg = attr & 0x0F;
      const uint8_t bg = (attr >> 4) & 0x07;
      for (int y = 0; y < kGlyphHeight; ++y) {
        const uint8_t bits = kVgaFont[ch][y];
        // The glyph's top bit is its leftmost pixel, hence 0x80 shifted right by x.
        for (int x = 0; x < kGlyphWidth; ++x)
          put(col * kGlyphWidth + x, row * kGlyphHeight + y, (bits & (0x80 >> x)) ? fg : bg);
      }
    }
  }
}

void DacColours(const Picture& p, uint8_t colours[256][3]) {
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) colours[i][c] = DacTo8(p.dac[i * 3 + c]);
}

// Nearest neighbour from w x h to 1600 x 1200, `bytes` bytes a pixel.
void Enlarge4x3(const uint8_t* source, int w, int h, int bytes, std::vector<uint8_t>& out) {
  out.resize(size_t{k43Width} * k43Height * bytes);
  int column[k43Width];
  // Worked out once for all rows. From 320 wide each source column fills five; from 640 the
  // division rounds down to runs of three and two: x 0 to 2 take column 0, x 3 and 4 take column
  // 1.
  for (int x = 0; x < k43Width; ++x) column[x] = x * w / k43Width;
  const size_t row_bytes = size_t{k43Width} * bytes;
  for (int y = 0; y < k43Height; ++y) {
    uint8_t* to = &out[y * row_bytes];
    // Rows repeat in runs, six for a height of 200 and three for 400, so just the first of a run
    // is built pixel by pixel. Row 0 has none above it to copy, hence the test on y.
    if (y > 0 && y * h / k43Height == (y - 1) * h / k43Height) {
      std::memcpy(to, to - row_bytes, row_bytes);  // the row above again
      continue;
    }
    const uint8_t* from = source + static_cast<size_t>(y * h / k43Height) * w * bytes;
    if (bytes == 1) {
      for (int x = 0; x < k43Width; ++x) to[x] = from[column[x]];
    } else {
      for (int x = 0; x < k43Width; ++x)
        std::memcpy(to + x * bytes, from + column[x] * bytes, bytes);
    }
  }
}

}  // namespace

int PictureWidth(const Picture& p) {
  return p.mode == VideoMode::kGraphics320x200 ? kScreenWidth : kTextColumns * kGlyphWidth;
}

int PictureHeight(const Picture& p) {
  return p.mode == VideoMode::kGraphics320x200 ? kScreenHeight : kTextRows * kGlyphHeight;
}

void RenderRgb(const Picture& p, std::vector<uint8_t>& rgb) {
  uint8_t colours[256][3];
  DacColours(p, colours);
  const int w = PictureWidth(p);
  rgb.resize(static_cast<size_t>(w) * PictureHeight(p) * 3);
  Render(p, [&](int x, int y, uint8_t index) {
    uint8_t* d = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    d[0] = colours[index][0], d[1] = colours[index][1], d[2] = colours[index][2];
  });
}

void RenderArgb(const Picture& p, uint32_t* out, int pitch) {
  uint32_t colours[256];
  // The table is packed once so that a pixel costs one lookup; alpha is always full, so converted
  // values 0x12, 0x34, 0x56 become 0xFF123456.
  for (int i = 0; i < 256; ++i)
    colours[i] = 0xFF000000u | (uint32_t{DacTo8(p.dac[i * 3])} << 16) |
                 (uint32_t{DacTo8(p.dac[i * 3 + 1])} << 8) | DacTo8(p.dac[i * 3 + 2]);
  if (p.mode == VideoMode::kGraphics320x200) {
    // One lookup a pixel, the indices read eight at a time (which the
    // compiler keeps scalar: its vector form of the lookups is slower).
    static_assert(kScreenWidth % 8 == 0);
    for (int y = 0; y < kScreenHeight; ++y) {
      const uint8_t* from = p.pixels + y * kScreenWidth;
      uint32_t* to = out + static_cast<ptrdiff_t>(y) * pitch;
      for (int x = 0; x < kScreenWidth; x += 8) {
        uint64_t eight;
        // memcpy lets the eight bytes start at any address. The shifts below take the lowest byte
        // as the leftmost pixel, which relies on little-endian order, as x86-64 and WebAssembly
        // have.
        std::memcpy(&eight, from + x, 8);
        for (int i = 0; i < 8; ++i) to[x + i] = colours[(eight >> (8 * i)) & 0xFF];
      }
    }
    return;
  }
  Render(p, [&](int x, int y, uint8_t index) { out[y * pitch + x] = colours[index]; });
}

void RenderIndexed(const Picture& p, IndexedImage& image) {
  image.width = PictureWidth(p);
  image.height = PictureHeight(p);
  for (int i = 0; i < kDacBytes; ++i) image.palette[i] = DacTo8(p.dac[i]);
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  if (p.mode == VideoMode::kGraphics320x200) {
    std::memcpy(image.pixels.data(), p.pixels, kScreenBytes);
    return;
  }
  Render(p, [&](int x, int y, uint8_t index) {
    image.pixels[static_cast<size_t>(y) * image.width + x] = index;
  });
}

void Upscale4x3(const Picture& picture, std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> source;
  RenderRgb(picture, source);
  Enlarge4x3(source.data(), PictureWidth(picture), PictureHeight(picture), 3, rgb);
}

// `out` must be another object than `image`: its pixels are resized while the source's are still
// being read through a pointer.
void Upscale4x3(const IndexedImage& image, IndexedImage& out) {
  Enlarge4x3(image.pixels.data(), image.width, image.height, 1, out.pixels);
  out.width = k43Width;
  out.height = k43Height;
  out.palette = image.palette;
}

void EnlargeArgb(const uint32_t* in, int w, int h, int fx, int fy, uint32_t* out, int pitch) {
  for (int y = 0; y < h; ++y) {
    uint32_t* row = out + static_cast<size_t>(y) * fy * pitch;
    for (int x = 0; x < w; ++x)
      for (int i = 0; i < fx; ++i) row[x * fx + i] = in[static_cast<size_t>(y) * w + x];
    // The first row of each block is finished, then copied to the fy - 1 rows below it. With fx 2
    // and fy 3, source pixel (1, 0) fills columns 2 and 3 of rows 0 to 2. Whatever the pitch
    // leaves beyond w * fx stays untouched.
    for (int r = 1; r < fy; ++r)
      std::memcpy(row + static_cast<size_t>(r) * pitch, row, sizeof(uint32_t) * w * fx);
  }
}

void DrawConsoleText(std::string_view text, uint32_t colour, uint32_t* out, int pitch, int width,
                     int height, int x, int y) {
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps characters above 127 from becoming negative indices. Every character takes a
    // cell on the same line, a newline too, and unset glyph bits leave the picture beneath as it
    // was.
    const uint8_t* glyph = kVgaFont[static_cast<uint8_t>(text[i])];
    for (int row = 0; row < kGlyphHeight; ++row) {
      const int py = y + row;
      if (py < 0 || py >= height) continue;
      for (int bit = 0; bit < kGlyphWidth; ++bit) {
        const int px = x + static_cast<int>(i) * kGlyphWidth + bit;
        if (px >= 0 && px < width && (glyph[row] & (0x80 >> bit))) out[py * pitch + px] = colour;
      }
    }
  }
}

// Numbers 0 to 15 show the cursor, 16 to 31 hide it, 32 shows it again. A position past the last
// row or column counts as hidden, which keeps PutTextCursor inside the picture.
bool TextCursorShown(const Picture& p) {
  return p.mode == VideoMode::kText80x25 && (p.number / 16) % 2 == 0 && p.cursor_row < kTextRows &&
         p.cursor_column < kTextColumns;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  // The differences of four words are ORed, so a block costs one branch. For n = 70 two blocks
  // cover 64 bytes and the loop after them takes the last six; n = 0 is equal.
  for (; i + 32 <= n; i += 32) {
    uint64_t x[4], y[4];
    std::memcpy(x, a + i, sizeof x);
    std::memcpy(y, b + i, sizeof y);
    if (((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) != 0) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool DrawnAlike(const Picture& a, const Picture& b) {
  if (a.mode != b.mode) return false;
  const size_t bytes = a.mode == VideoMode::kGraphics320x200 ? kScreenBytes : kTextBytes;
  if (!SameBytes(a.pixels, b.pixels, bytes) || !SameBytes(a.dac, b.dac, kDacBytes)) return false;
  // The picture numbers may differ as long as both fall in the same phase of the blink. The
  // cursor's colour needs no test of its own, since the cells and the DAC already matched.
  const bool cursor = TextCursorShown(a);
  return cursor == TextCursorShown(b) &&
         (!cursor || (a.cursor_row == b.cursor_row && a.cursor_column == b.cursor_column));
}

namespace {

// Puts `value` where the cursor shows, when it does.
template <typename Pixel>
void PutTextCursor(const Picture& p, Pixel value, Pixel* out, int pitch) {
  for (int y = kGlyphHeight - 2; y < kGlyphHeight; ++y)
    for (int x = 0; x < kGlyphWidth; ++x)
      out[(p.cursor_row * kGlyphHeight + y) * pitch + p.cursor_column * kGlyphWidth + x] = value;
}

// The DAC entry the cursor is drawn in: its cell's foreground.
uint8_t TextCursorIndex(const Picture& p) {
  return p.pixels[(p.cursor_row * kTextColumns + p.cursor_column) * 2 + 1] & 0x0F;
}

}  // namespace

void DrawTextCursor(const Picture& p, uint32_t* out, int pitch) {
  // Comes after RenderArgb on the same buffer, which would otherwise paint over the cursor.
  if (!TextCursorShown(p)) return;
  const uint8_t* c = p.dac + TextCursorIndex(p) * 3;
  const uint32_t colour =
      0xFF000000u | (uint32_t{DacTo8(c[0])} << 16) | (uint32_t{DacTo8(c[1])} << 8) | DacTo8(c[2]);
  PutTextCursor(p, colour, out, pitch);
}

void DrawTextCursor(const Picture& p, uint8_t* out, int pitch) {
  if (TextCursorShown(p)) PutTextCursor(p, TextCursorIndex(p), out, pitch);
}

uint64_t PictureHash(const Picture& p) {
  // Text mode hashes 80 x 25 x 2 = 4000 bytes before the DAC. Mode, cursor and number stay out, so
  // an unchanged screen keeps its hash while the cursor blinks.
  const size_t bytes =
      p.mode == VideoMode::kGraphics320x200 ? kScreenBytes : kTextColumns * kTextRows * 2;
#if defined(VK_HASH_AVX2)
  // Twice as fast over a picture, and the trace hashes every one.
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  if (has_avx2) return HashOfTwoRunsAvx2(p.pixels, bytes, p.dac, kDacBytes);
#endif
  return HashOfTwoRuns(p.pixels, bytes, p.dac, kDacBytes);
}

}  // namespace vk
