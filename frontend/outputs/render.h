// Turns a displayed picture into colours, the same way for every output.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "image/colour.h"
#include "image/png.h"
#include "platform/host.h"

namespace vk {

// The picture's size in host pixels: 320 x 200 in mode 13h, 640 x 400 in text mode.
int PictureWidth(const Picture& p);
int PictureHeight(const Picture& p);
// RGB, 3 bytes a pixel, rows top to bottom.
void RenderRgb(const Picture& p, std::vector<uint8_t>& rgb);
// The picture at its own size (text mode drawn with its font, as RenderRgb does).
void RenderIndexed(const Picture& p, IndexedImage& image);
// 0xAARRGGBB, for a window's texture; `pitch` in pixels.
void RenderArgb(const Picture& p, uint32_t* out, int pitch);

// Text mode's cursor as the VGA draws it: the cell's last two scan lines in
// its foreground colour, on for 16 retraces and off for 16. Only the window
// shows it; the captures keep the screen's own contents.
void DrawTextCursor(const Picture& p, uint32_t* out, int pitch);
// The same cursor into the picture's DAC indices (RenderIndexed's pixels).
void DrawTextCursor(const Picture& p, uint8_t* out, int pitch);
// Whether DrawTextCursor draws anything on this picture.
bool TextCursorShown(const Picture& p);
// Whether `n` bytes at `a` and `b` are the same, compared 32 at a time
// (WebAssembly's C library has memcmp go byte by byte, and a host compares
// whole screens at every display refresh).
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n);
// Whether RenderArgb and DrawTextCursor draw `a` and `b` alike: the same
// mode, screen and colours, and in text mode the same cursor.
bool DrawnAlike(const Picture& a, const Picture& b);

// `text` in the console font (8 x 16 a character) at x, y, in `colour`
// (0xAARRGGBB), into a `width` x `height` picture; what falls outside is left out.
void DrawConsoleText(std::string_view text, uint32_t colour, uint32_t* out, int pitch, int width,
                     int height, int x, int y);

// Each pixel of a w x h picture repeated fx times across and fy times down.
void EnlargeArgb(const uint32_t* in, int w, int h, int fx, int fy, uint32_t* out, int pitch);

// The picture at 4:3 as a screenshot or a recording has it: 1600 x 1200 RGB,
// each source pixel repeated (nearest neighbour; text mode's 640 x 400 too).
inline constexpr int k43Width = 1600;
inline constexpr int k43Height = 1200;
void Upscale4x3(const Picture& picture, std::vector<uint8_t>& rgb);
// The same enlargement of an indexed picture: the indices repeated, the colours kept.
void Upscale4x3(const IndexedImage& image, IndexedImage& out);

// XXH3 (64 bits, seed 0) over the screen bytes followed by the 768 DAC bytes.
uint64_t PictureHash(const Picture& p);

}  // namespace vk
