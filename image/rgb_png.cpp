/*
 * Encodes RGB rows through libpng into a byte vector in memory, and can then store that vector as
 * a file. EncodeRgbPng hands the vector to libpng as its io pointer, and AppendToVector receives
 * it back with each piece of output. A libpng error jumps back into EncodeRgbPng, which frees both
 * structs and returns false.
 */
#include <png.h>

#include <cstdio>

#include "image/png.h"

namespace vk {

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Passing null instead would select libpng's default flush, which takes the io pointer for a
// FILE*.
void FlushNothing(png_structp) {}

// libpng says nothing itself: a failure is the writer's one error line.
void OnPngError(png_structp png, png_const_charp) {
  // libpng requires that its error handler never return.
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

png_structp NewPng() {
  return png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
}

}  // namespace

bool EncodeRgbPng(int width, int height, const std::vector<uint8_t>& rgb,
                  std::vector<uint8_t>& out) {
  png_structp png = NewPng();
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendToVector, FlushNothing);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The size_t cast comes first, so the whole offset is computed in size_t: at width 320, row 2
  // starts at byte 1920.
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string& error) {
  std::vector<uint8_t> out;
  if (!EncodeRgbPng(width, height, rgb, out)) {
    error = "cannot encode " + path;
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // Closing flushes buffered bytes, so a full disk may show up only here.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) error = "cannot write " + path;
  return ok;
}

}  // namespace vk
