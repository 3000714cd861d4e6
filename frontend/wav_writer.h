// 16-bit little-endian stereo PCM WAV; the sizes are filled in at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vk {

inline constexpr uint32_t kWavRateHz = 44100;
inline constexpr size_t kWavHeaderBytes = 44;

void WriteWavHeader(FILE* f, uint64_t frames, uint32_t rate_hz);
bool WriteWavSamples(FILE* f, const int16_t* interleaved, size_t frames);
// Rewrites the header with the final sizes.
bool FinishWav(FILE* f, uint64_t frames, uint32_t rate_hz);
// After a failed write (the disk full, the file too large): closes `f` with
// a header that covers the whole frames the file holds. False if it cannot.
bool CloseWavAsWritten(FILE* f, uint32_t rate_hz);

}  // namespace vk
