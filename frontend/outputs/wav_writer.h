// 16-bit little-endian stereo PCM WAV; the sizes are filled in at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/outputs/output_file.h"
#include "platform/gus/registers.h"

namespace vk {

inline constexpr uint32_t kWavRateHz = gf1::kHighestRateHz;  // the card's rate at 14 voices
inline constexpr size_t kWavHeaderBytes = 44;

void WriteWavHeader(OutputFile& f, uint32_t rate_hz);
// Each sound frame is a unit of the file: a failed write keeps whole frames.
// Throws HostError.
void WriteWavSamples(OutputFile& f, const int16_t* interleaved, size_t frames);
// Gives the header the sizes of every whole frame the file holds (all that
// was handed over, or as much as fitted before a write failed) and closes
// it. Throws HostError.
void CompleteWav(OutputFile& f, uint32_t rate_hz);

}  // namespace vk
