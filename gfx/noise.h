// The flickering grain OR-ed over finished frames.
#pragma once

#include <cstdint>

namespace show {

// The generator's two words, carried from call to call (they trade roles
// each call).
struct NoiseState {
  uint16_t NoiseStateA = 0x5555;
  uint16_t NoiseStateB = 0xAAAA;
};
extern NoiseState noise;

// From the starting state the two words return to an earlier pair after
// this many calls (55 before the cycle, 82 in it): the distinct grains.
inline constexpr int kGrainCallsBeforeCycle = 55;
inline constexpr int kGrainCycleCalls = 82;
inline constexpr int kGrainCalls = kGrainCallsBeforeCycle + kGrainCycleCalls;

// OR-s a value 0..10 into every pixel of rows 2..197 of FrameBuffer.
void AddNoise();

}  // namespace show
