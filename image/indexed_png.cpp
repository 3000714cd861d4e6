// The indexed PNG writer: the pictures of --frames and of screenshots.
#include <libdeflate.h>

#include <cstring>
#include <memory>

#include "image/png.h"

namespace vk {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk: its length, its type and data, and the CRC-32 of type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t bytes) {
  Put32(out, static_cast<uint32_t>(bytes));
  const size_t from = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + bytes);
  Put32(out, libdeflate_crc32(0, out.data() + from, out.size() - from));
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

// Written directly (signature, IHDR, PLTE, one IDAT, IEND) with libdeflate,
// which at its fastest level compresses these pictures in a third of zlib's
// time and smaller. Rows are unfiltered: indices compress best so.
bool EncodeIndexedPng(const IndexedImage& image, std::vector<uint8_t>& out) {
  // The fastest level: the grain over most pictures leaves little for a
  // slower one to find.
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(1));
  thread_local std::vector<uint8_t> rows, packed;
  if (!compressor || image.width <= 0 || image.height <= 0) return false;
  const size_t w = static_cast<size_t>(image.width), h = static_cast<size_t>(image.height);
  rows.resize((w + 1) * h);
  for (size_t y = 0; y < h; ++y) {
    rows[y * (w + 1)] = 0;  // filter: none
    std::memcpy(&rows[y * (w + 1) + 1], image.pixels.data() + y * w, w);
  }
  packed.resize(libdeflate_zlib_compress_bound(compressor.get(), rows.size()));
  const size_t packed_bytes = libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(),
                                                       packed.data(), packed.size());
  if (packed_bytes == 0) return false;

  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.assign(kSignature, kSignature + 8);
  uint8_t header[13];
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
    header[4 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
  }
  header[8] = 8;   // bits an index
  header[9] = 3;   // colour type 3: indexed
  header[10] = 0;  // deflate
  header[11] = 0;  // adaptive filtering (every row: none)
  header[12] = 0;  // not interlaced
  PutChunk(out, "IHDR", header, sizeof header);
  PutChunk(out, "PLTE", image.palette.data(), image.palette.size());
  PutChunk(out, "IDAT", packed.data(), packed_bytes);
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

}  // namespace vk
