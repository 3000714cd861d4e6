// Draws the show's 12 x 12 font from a bold sans TrueType face with FreeType.
//
// Each glyph is rendered large without hinting, its ink box is fitted to the
// 12 x 12 cell (capitals and digits fill the 11 rows above the baseline;
// punctuation keeps the face's proportions on the baseline), the cell is
// box-sampled and the coverage quantised to 16, 32 and 48. The dash gets
// faint edges of 9 above and below its bar.
//
// The font is set on a fixed 13-pixel pitch, where the proportional face's
// bare "I" stands apart from its neighbours ("VORNAL I SK"); that one letter
// comes from the same family's fixed-pitch face, which gives it bars.
//
// Deterministic: the same faces give the same bytes.
// usage: make_font FACE.ttf FIXED.ttf OUT.bin [PROOF.png]
//        make_font FACE.ttf FIXED.ttf --check FONT.bin   (exit 1 when FONT.bin differs)
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/png_writer.h"
#include "gfx/text.h"

namespace {

using show::kFontPitch;
using show::kFontRows;
using show::kGlyphSize;

constexpr int kCapPixels = 480;  // the render size's cap height
constexpr int kSamples = 16;     // samples per cell pixel and axis
constexpr uint8_t kDashEdge = 9;

struct Ink {
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
  int left = 0, top = 0;  // ink box within the bitmap
  int right = 0, bottom = 0;
  int baseline = 0;  // bitmap row of the baseline
};

FT_Face g_face = nullptr;
FT_Face g_fixed_face = nullptr;  // for the letters a fixed pitch needs drawn wider

Ink Render(char code) {
  FT_Face face = code == 'I' ? g_fixed_face : g_face;
  if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) {
    std::fprintf(stderr, "no glyph for %c\n", code);
    std::exit(2);
  }
  const FT_Bitmap& b = face->glyph->bitmap;
  Ink ink;
  ink.width = static_cast<int>(b.width);
  ink.height = static_cast<int>(b.rows);
  ink.baseline = face->glyph->bitmap_top;
  ink.pixels.resize(static_cast<size_t>(ink.width * ink.height));
  ink.left = ink.width, ink.top = ink.height;
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x) {
      const uint8_t v = b.buffer[y * b.pitch + x];
      ink.pixels[static_cast<size_t>(y * ink.width + x)] = v;
      if (v != 0) {
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x + 1);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y + 1);
      }
    }
  return ink;
}

// Where the ink goes in the cell, in whole cell pixels: columns x0..x1, and
// source rows src_top..src_bottom onto cell rows top..bottom; ink below
// src_bottom continues below `bottom`.
struct Box {
  int x0, x1;
  int top, bottom;
  int src_top, src_bottom;
};

// Capitals stand on row 11 and leave the cell's last row free, so that lines
// set 10 rows apart at a step of 306 still part; the tails of "J", "Q" and
// "," may hang into it.
constexpr int kBaselineRow = 11;

double CapScale() {
  const Ink h = Render('H');
  return static_cast<double>(kBaselineRow) / (h.bottom - h.top);
}

Box FitCell(const Ink& ink, bool full_height, double scale) {
  const int w =
      std::clamp(static_cast<int>(std::lround((ink.right - ink.left) * scale)), 1, kGlyphSize);
  const int x0 = (kGlyphSize - w) / 2;
  const int below = static_cast<int>(std::lround((ink.bottom - ink.baseline) * scale));
  if (full_height) {
    // Round letters' overshoot is fitted in; a real tail hangs below.
    const int src_bottom = below > 0 ? ink.baseline : ink.bottom;
    return {x0, x0 + w, 0, kBaselineRow, ink.top, src_bottom};
  }
  // Punctuation keeps the face's size and height above the baseline, moved
  // up where it would hang out of the cell.
  const int above = std::max(1, static_cast<int>(std::lround((ink.baseline - ink.top) * scale)));
  const int shift = std::max(0, kBaselineRow + below - kGlyphSize);
  return {x0, x0 + w, kBaselineRow - above - shift, kBaselineRow - shift, ink.top, ink.baseline};
}

// Coverage 0..1 of each cell pixel, sampled through the box's mapping.
std::vector<double> Sample(const Ink& ink, const Box& box) {
  std::vector<double> cover(kGlyphSize * kGlyphSize, 0.0);
  const double sx = static_cast<double>(ink.right - ink.left) / (box.x1 - box.x0);
  const double sy = static_cast<double>(box.src_bottom - box.src_top) / (box.bottom - box.top);
  for (int y = 0; y < kGlyphSize; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      double sum = 0;
      for (int j = 0; j < kSamples; ++j)
        for (int i = 0; i < kSamples; ++i) {
          const double u = ink.left + (x - box.x0 + (i + 0.5) / kSamples) * sx;
          const double v = box.src_top + (y - box.top + (j + 0.5) / kSamples) * sy;
          if (v < 0 || v >= ink.height) continue;
          const int px = std::min(static_cast<int>(u), ink.width - 1);
          sum += ink.pixels[static_cast<size_t>(static_cast<int>(v) * ink.width + px)];
        }
      cover[static_cast<size_t>(y * kGlyphSize + x)] = sum / (255.0 * kSamples * kSamples);
    }
  return cover;
}

uint8_t Quantise(double cover) {
  static constexpr uint8_t kLevels[] = {0, 16, 32, 48};
  return kLevels[std::clamp(static_cast<int>(std::lround(cover * 3.0)), 0, 3)];
}

// What each glyph is drawn as: codes 0x3A..0x40 hold punctuation.
char Shape(int code) {
  switch (code) {
    case 0x3A:
    case 0x3B:
      return ':';
    case 0x3C:
      return ',';
    case 0x3D:
      return '-';
    case 0x3E:
      return '.';
    case 0x3F:
      return '?';
    case 0x40:
      return '!';
    default:
      return static_cast<char>(code);
  }
}

std::vector<uint8_t> MakeFont() {
  std::vector<uint8_t> font(kFontPitch * kFontRows, 0);
  const double scale = CapScale();
  for (int code = show::kFirstGlyph; code <= show::kLastGlyph; ++code) {
    const char shape = Shape(code);
    const bool full_height = (shape >= '0' && shape <= '9') || (shape >= 'A' && shape <= 'Z');
    const Ink ink = Render(shape);
    const Box box = FitCell(ink, full_height, scale);
    const std::vector<double> cover = Sample(ink, box);
    uint8_t cell[kGlyphSize][kGlyphSize] = {};
    for (int y = 0; y < kGlyphSize; ++y)
      for (int x = 0; x < kGlyphSize; ++x) cell[y][x] = Quantise(cover[y * kGlyphSize + x]);
    if (shape == '-') {
      // Faint rows just above and below the bar.
      int first = kGlyphSize, last = -1;
      for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x)
          if (cell[y][x] != 0) first = std::min(first, y), last = std::max(last, y);
      for (int x = box.x0; x < box.x1; ++x) {
        if (first > 0) cell[first - 1][x] = kDashEdge;
        if (last + 1 < kGlyphSize) cell[last + 1][x] = kDashEdge;
      }
    }
    const int at = show::GlyphOffsets[code - show::kFirstGlyph];
    for (int y = 0; y < kGlyphSize; ++y)
      for (int x = 0; x < kGlyphSize; ++x)
        font[static_cast<size_t>(at + y * kFontPitch + x)] = cell[y][x];
  }
  return font;
}

// The whole bitmap at 4x, levels as grey, the never-drawn gaps in dark blue.
bool WriteProof(const std::string& path, const std::vector<uint8_t>& font) {
  constexpr int kZoom = 4;
  const int w = kFontPitch * kZoom, h = kFontRows * kZoom;
  std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int fx = x / kZoom, fy = y / kZoom;
      const uint8_t v = font[static_cast<size_t>(fy * kFontPitch + fx)];
      const bool gap = fx % show::kGlyphCell == kGlyphSize || fy == kGlyphSize;
      uint8_t* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
      const uint8_t grey = static_cast<uint8_t>(v * 255 / 48);
      p[0] = gap ? 0 : grey;
      p[1] = gap ? 0 : grey;
      p[2] = gap ? 64 : grey;
    }
  std::string error;
  if (!vk::WritePng(path, w, h, rgb, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool OpenFace(FT_Library library, const char* path, FT_Face* face) {
  if (FT_New_Face(library, path, 0, face)) {
    std::fprintf(stderr, "cannot open %s\n", path);
    return false;
  }
  FT_Set_Pixel_Sizes(*face, 0, kCapPixels * 1000 / 729);  // cap height is 0.729 em in DejaVu
  return true;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: make_font FACE.ttf FIXED.ttf OUT.bin [PROOF.png]\n"
                 "       make_font FACE.ttf FIXED.ttf --check FONT.bin\n");
    return 2;
  }
  FT_Library library;
  if (FT_Init_FreeType(&library) || !OpenFace(library, argv[1], &g_face) ||
      !OpenFace(library, argv[2], &g_fixed_face))
    return 2;
  const std::vector<uint8_t> font = MakeFont();
  const std::string mode = argv[3];
  if (mode == "--check") {
    if (argc < 5) return 2;
    std::ifstream in(argv[4], std::ios::binary);
    const std::vector<uint8_t> have{std::istreambuf_iterator<char>(in), {}};
    if (have != font) {
      std::fprintf(stderr, "%s is not what make_font draws from %s\n", argv[4], argv[1]);
      return 1;
    }
    return 0;
  }
  std::ofstream out(mode, std::ios::binary);
  out.write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  if (!out) return 1;
  if (argc > 4 && !WriteProof(argv[4], font)) return 1;
  FT_Done_Face(g_fixed_face);
  FT_Done_Face(g_face);
  FT_Done_FreeType(library);
  return 0;
}
