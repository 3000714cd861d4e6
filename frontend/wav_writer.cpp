/*
 * Writes stereo 16-bit WAV files whose length is unknown at the start. A provisional header goes
 * first, samples follow in chunks, and one of two endings rewrites the header: FinishWav from the
 * caller's frame count, or CloseWavAsWritten from the size the file really reached. A frame is 4
 * bytes throughout. Numbers are stored low byte first whatever the host's byte order.
 */
#include "frontend/wav_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vk {

namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void MakeWavHeader(uint8_t (&h)[kWavHeaderBytes], uint64_t frames, uint32_t rate_hz) {
  const uint32_t data = static_cast<uint32_t>(frames * 4);
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the samples.
  Put32(h + 4, 36 + data);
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

void WriteWavHeader(FILE* f, uint64_t frames, uint32_t rate_hz) {
  uint8_t h[kWavHeaderBytes];
  MakeWavHeader(h, frames, rate_hz);
  std::fwrite(h, 1, sizeof h, f);
}

bool WriteWavSamples(FILE* f, const int16_t* interleaved, size_t frames) {
  uint8_t buf[4096];
  size_t done = 0;
  while (done < frames) {
    // At most 4096 / 4 = 1024 frames go through the buffer at a time.
    const size_t n = std::min<size_t>(frames - done, sizeof buf / 4);
    for (size_t i = 0; i < n * 2; ++i)
      Put16(buf + i * 2, static_cast<uint16_t>(interleaved[done * 2 + i]));
    if (std::fwrite(buf, 4, n, f) != n) return false;
    done += n;
  }
  return true;
}

bool FinishWav(FILE* f, uint64_t frames, uint32_t rate_hz) {
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  WriteWavHeader(f, frames, rate_hz);
  return std::fflush(f) == 0;
}

bool CloseWavAsWritten(FILE* f, uint32_t rate_hz) {
  // The stream may still hold samples it could not write: closing it first
  // lets the file settle, and the header then covers every whole frame in it.
  const int fd = dup(fileno(f));
  std::fclose(f);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    const auto size = static_cast<uint64_t>(st.st_size);
    // A trailing partial frame is cut off: 1050 bytes hold (1050 - 44) / 4 = 251 whole frames, so
    // the file is truncated to 1048.
    const uint64_t frames = size > kWavHeaderBytes ? (size - kWavHeaderBytes) / 4 : 0;
    uint8_t h[kWavHeaderBytes];
    MakeWavHeader(h, frames, rate_hz);
    ok = ftruncate(fd, static_cast<off_t>(kWavHeaderBytes + frames * 4)) == 0 &&
         pwrite(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
  }
  // close comes first in the test so that the descriptor is released even when an earlier step
  // failed.
  return close(fd) == 0 && ok;
}

}  // namespace vk
