/*
 * Encodes RGB pixels as a PNG wholly in memory and only then hands the bytes to an OutputFile, so
 * a failed encoding leaves the disk untouched. Either failure reaches the caller as false with a
 * line in `error`: libpng's arrives by longjmp in WritePng, the file's as a HostError caught in
 * WriteFileBytes.
 */
#include "frontend/png_writer.h"

#include <png.h>

#include "frontend/output_file.h"

namespace vk {

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// libpng says nothing itself: a failure is the writer's one error line.
void OnPngError(png_structp png, png_const_charp) {
  // libpng forbids its error handler to return; this jumps to the setjmp branch in WritePng.
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

png_structp NewPng() {
  return png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string& error) {
  std::vector<uint8_t> out;
  png_structp png = NewPng();
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // One branch cleans up after a failed creation and after a later longjmp. Both pointers are set
  // before setjmp and not changed until the encoding is done, so they still hold after the jump.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot encode " + path;
    return false;
  }
  png_set_write_fn(png, &out, AppendToVector, FlushNothing);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return WriteFileBytes(path, out, error);
}

// Under a temporary name beside it, renamed when complete: a picture is
// there whole or not at all.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  try {
    OutputFile file(path, OutputFile::Kind::kWhole);
    file.Append(bytes.data(), bytes.size());
    file.Commit();
  } catch (const HostError& e) {
    error = e.message;
    return false;
  }
  return true;
}

}  // namespace vk
