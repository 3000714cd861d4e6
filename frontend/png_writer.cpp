#include "frontend/png_writer.h"

#include <png.h>

#include "frontend/output_file.h"

namespace vk {

namespace {

// libpng's messages become the writer's one error: it says nothing itself.
struct PngTarget {
  OutputFile file;
  std::string error;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* target = static_cast<PngTarget*>(png_get_error_ptr(png));
  if (target->error.empty())
    target->error = "cannot write " + target->file.path() + ": libpng: " + message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t bytes) {
  auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
  try {
    target->file.Append(data, bytes);
  } catch (const HostError& e) {
    target->error = e.message;
  }
  if (!target->error.empty()) png_error(png, "write failed");  // outside the catch: it jumps
}

void OnPngFlush(png_structp) {}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string& error) {
  PngTarget target;
  try {
    target.file = OutputFile(path, OutputFile::Kind::kWhole);
  } catch (const HostError& e) {
    error = e.message;
    return false;
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = target.error.empty() ? "cannot encode " + path : target.error;
    return false;  // the file's temporary goes with it
  }
  png_set_write_fn(png, &target, OnPngWrite, OnPngFlush);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  try {
    target.file.Commit();
  } catch (const HostError& e) {
    error = e.message;
    return false;
  }
  return true;
}

}  // namespace vk
