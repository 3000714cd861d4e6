#include "frontend/outputs/wav_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace vk {

namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Sizes for `frames`, or (none) the largest, which readers of a stream take
// for "to the end": what a pipe, which cannot go back to the header, keeps.
void MakeWavHeader(uint8_t (&h)[kWavHeaderBytes], std::optional<uint64_t> frames,
                   uint32_t rate_hz) {
  constexpr uint32_t kUnknown = 0xFFFFFFFF;
  const uint32_t data = frames ? static_cast<uint32_t>(*frames * 4) : kUnknown;
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, frames ? 36 + data : kUnknown);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);  // stereo
  Put32(h + 24, rate_hz);
  Put32(h + 28, rate_hz * 4);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data);
}

}  // namespace

void WriteWavHeader(OutputFile& f, uint32_t rate_hz) {
  uint8_t h[kWavHeaderBytes];
  MakeWavHeader(h, std::nullopt, rate_hz);
  f.Append(h, sizeof h);
  f.EndHeader();
}

void WriteWavSamples(OutputFile& f, const int16_t* interleaved, size_t frames) {
  if constexpr (std::endian::native == std::endian::little) {
    f.AppendUnits(interleaved, 4, frames);  // the samples' own bytes are the file's
    return;
  }
  uint8_t block[4096];
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(frames - done, sizeof block / 4);
    for (size_t i = 0; i < n; ++i) {
      Put16(block + i * 4, static_cast<uint16_t>(interleaved[(done + i) * 2]));
      Put16(block + i * 4 + 2, static_cast<uint16_t>(interleaved[(done + i) * 2 + 1]));
    }
    f.AppendUnits(block, 4, n);
    done += n;
  }
}

void CompleteWav(OutputFile& f, uint32_t rate_hz) {
  f.Flush();
  const uint64_t bytes = f.written();
  const uint64_t frames = bytes > kWavHeaderBytes ? (bytes - kWavHeaderBytes) / 4 : 0;
  uint8_t h[kWavHeaderBytes];
  MakeWavHeader(h, frames, rate_hz);
  f.Overwrite(0, h, sizeof h);
  f.Commit();
}

}  // namespace vk
