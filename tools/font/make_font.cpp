// Builds the show's 12 x 12 font from its hand-drawn glyphs (glyphs.txt).
//
// The glyphs are drawn pixel by pixel for the sizes the show sets them at:
// 1:1 and the step of 306 on the flight, under its blur, and enlarged in the
// tunnel titles. Each is placed at its GlyphOffsets cell; the dash gets faint
// edges of 9 above and below its bar.
//
// Deterministic: the same glyph file gives the same bytes.
// usage: make_font GLYPHS.txt OUT.bin [PROOF.png]
//        make_font GLYPHS.txt --check FONT.bin   (exit 1 when FONT.bin differs)
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "gfx/text.h"
#include "image/png.h"

namespace {

using show::kFontPitch;
using show::kFontRows;
using show::kGlyphSize;

constexpr uint8_t kDashEdge = 9;

using Cell = std::vector<std::string>;  // kGlyphSize rows of kGlyphSize marks

// Reads "= C" blocks of rows; a row of 10 marks is centred in the 12 columns.
// Comments start with "# " (glyph rows have no spaces).
bool ReadGlyphs(const char* path, std::map<char, Cell>& glyphs, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = std::string("cannot read ") + path;
    return false;
  }
  std::string line;
  Cell* cell = nullptr;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = std::string(path) + ":" + std::to_string(number) + ": ";
    if (line.empty() || line == "#" || line.rfind("# ", 0) == 0) {  // blank or a comment
      cell = nullptr;
      continue;
    }
    if (line.size() == 3 && line[0] == '=' && line[1] == ' ') {
      if (glyphs.count(line[2])) {
        error = where + "a second glyph for " + line.substr(2);
        return false;
      }
      cell = &glyphs[line[2]];
      continue;
    }
    if (!cell) {
      error = where + "a row outside a glyph";
      return false;
    }
    if (line.size() == kGlyphSize - 2) line = "." + line + ".";
    if (line.size() != kGlyphSize || line.find_first_not_of(".-+#") != std::string::npos ||
        cell->size() == kGlyphSize) {
      error = where + "a glyph row is 10 or 12 of . - + # and a glyph has at most 12 rows";
      return false;
    }
    cell->push_back(line);
  }
  return true;
}

uint8_t Value(char mark) {
  switch (mark) {
    case '#':
      return 48;
    case '+':
      return 32;
    case '-':
      return 16;
    default:
      return 0;
  }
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

bool MakeFont(const std::map<char, Cell>& glyphs, std::vector<uint8_t>& font, std::string& error) {
  font.assign(kFontPitch * kFontRows, 0);
  for (int code = show::kFirstGlyph; code <= show::kLastGlyph; ++code) {
    const char shape = Shape(code);
    const auto found = glyphs.find(shape);
    if (found == glyphs.end()) {
      error = std::string("no glyph for ") + shape;
      return false;
    }
    uint8_t cell[kGlyphSize][kGlyphSize] = {};
    const Cell& rows = found->second;
    for (size_t y = 0; y < rows.size(); ++y)
      for (int x = 0; x < kGlyphSize; ++x) cell[y][x] = Value(rows[y][static_cast<size_t>(x)]);
    if (shape == '-') {
      // Faint rows just above and below the bar, as wide as it.
      int first = kGlyphSize, last = -1, left = kGlyphSize, right = -1;
      for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x)
          if (cell[y][x] != 0) {
            first = std::min(first, y), last = std::max(last, y);
            left = std::min(left, x), right = std::max(right, x);
          }
      for (int x = left; x <= right; ++x) {
        if (first > 0) cell[first - 1][x] = kDashEdge;
        if (last + 1 < kGlyphSize) cell[last + 1][x] = kDashEdge;
      }
    }
    const int at = show::GlyphOffsets[code - show::kFirstGlyph];
    for (int y = 0; y < kGlyphSize; ++y)
      for (int x = 0; x < kGlyphSize; ++x)
        font[static_cast<size_t>(at + y * kFontPitch + x)] = cell[y][x];
  }
  return true;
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

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: make_font GLYPHS.txt OUT.bin [PROOF.png]\n"
                 "       make_font GLYPHS.txt --check FONT.bin\n");
    return 2;
  }
  std::map<char, Cell> glyphs;
  std::vector<uint8_t> font;
  std::string error;
  if (!ReadGlyphs(argv[1], glyphs, error) || !MakeFont(glyphs, font, error)) {
    std::fprintf(stderr, "make_font: %s\n", error.c_str());
    return 2;
  }
  const std::string mode = argv[2];
  if (mode == "--check") {
    if (argc < 4) return 2;
    std::ifstream in(argv[3], std::ios::binary);
    const std::vector<uint8_t> have{std::istreambuf_iterator<char>(in), {}};
    if (have != font) {
      std::fprintf(stderr, "%s is not what make_font draws from %s\n", argv[3], argv[1]);
      return 1;
    }
    return 0;
  }
  std::ofstream out(mode, std::ios::binary);
  out.write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  if (!out) return 1;
  if (argc > 3 && !WriteProof(argv[3], font)) return 1;
  return 0;
}
