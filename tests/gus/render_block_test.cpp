// A voice rendered a block at a time plays exactly as the full rule does
// sample by sample: the stretches between a loop end or a ramp step are
// played in a shortcut, and where one ends matters to the sample.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gus/mixer.h"
#include "platform/gus/voice.h"
#include "platform/gus/volume.h"

namespace {

using namespace vk::gf1;

// The three addresses are fixed point with kFractionBits of fraction, which is why the cases build
// them with Bytes() and can add part of a byte, as in + 37.
struct BlockCase {
  const char* what;
  VoiceControl control;
  uint16_t frequency;
  uint32_t start, loop_start, end;  // in bytes
  uint8_t ramp_rate;
  RampControl ramp_control;
};

// The voice and ramp modes the cases play in.
constexpr VoiceControl kOnce{.stopped = false, .stop = false};
constexpr VoiceControl kLoop{.stopped = false, .stop = false, .loop = true};
constexpr VoiceControl kStopped{.stopped = true, .stop = false};
constexpr RampControl kRampRunning{.stopped = false, .stop = false};
constexpr RampControl kRampStopped{.stopped = true, .stop = false};
constexpr RampControl kRampLoop{.stopped = false, .stop = false, .loop = true};
constexpr RampControl kRampBounce{
    .stopped = false, .stop = false, .loop = true, .bidirectional = true};
constexpr RampControl kRampLoopDown{
    .stopped = false, .stop = false, .loop = true, .decreasing = true};

constexpr uint32_t Bytes(uint32_t b) {
  return b << kFractionBits;
}

TEST(RenderVoice, ABlockPlaysAsTheSameSamplesOneAtATime) {
  static Dram dram;
  uint32_t x = 7;
  // The bytes are the top eight bits of a linear congruential generator, whose low bits repeat too
  // soon to use. These 4096 serve the cases that play near 0; the 256 below serve the loop that
  // reaches the top of memory.
  for (uint32_t a = 0; a < 4096; ++a)
    dram.Write(a, static_cast<uint8_t>((x = x * 69069 + 1) >> 24));
  for (uint32_t a = kDramBytes - 256; a < kDramBytes; ++a)
    dram.Write(a, static_cast<uint8_t>((x = x * 69069 + 1) >> 24));
  // Frequency 1024 is one byte a sample. The one-shot at 4000 moves about 3.9 bytes and so ends
  // after some 128 samples, well inside the first block; 65535 moves almost 64 bytes, more than
  // its 40-byte loop. The top two bits of a ramp rate choose 1, 8, 64 or 512 samples between
  // steps: 43h gives 8, C1h gives 512.
  const BlockCase cases[] = {
      {"short loop, no ramp", kLoop, 3001, Bytes(100), Bytes(100), Bytes(140), 0, kRampStopped},
      {"loop, a ramp step every sample", kLoop, 1999, Bytes(10), Bytes(10), Bytes(700), 0x05,
       kRampBounce},
      {"loop, a step every 8", kLoop, 777, Bytes(0), Bytes(0), Bytes(300), 0x43, kRampLoop},
      {"loop, a step every 512", kLoop, 12001, Bytes(0), Bytes(64), Bytes(2000), 0xC1,
       kRampLoopDown},
      {"one-shot that stops mid-block", kOnce, 4000, Bytes(0), Bytes(0), Bytes(500) + 37, 0x82,
       kRampRunning},
      {"whole-byte steps onto the end", kLoop, 1024, Bytes(0), Bytes(0), Bytes(300), 0,
       kRampStopped},
      {"a step that overshoots the end", kLoop, 65535, Bytes(0), Bytes(0), Bytes(40), 0,
       kRampStopped},
      {"standing still", kLoop, 1, Bytes(5), Bytes(5), Bytes(6), 0x41, kRampLoop},
      {"stopped, its ramp running", kStopped, 1024, Bytes(0), Bytes(0), Bytes(9), 0x81, kRampLoop},
      {"started past its end", kLoop, 1024, Bytes(900), Bytes(0), Bytes(800), 0, kRampStopped},
      {"a loop up to the top of memory", kLoop, 700, Bytes(kDramBytes - 256),
       Bytes(kDramBytes - 200), Bytes(kDramBytes - 1) + 0x1E0, 0, kRampStopped},
  };
  for (const BlockCase& c : cases) {
    Voice v;
    v.control = c.control;
    v.frequency = c.frequency;
    v.position = c.start;
    v.loop_start = c.loop_start;
    v.end = c.end;
    v.ramp_rate = RampRate::From(c.ramp_rate);
    v.ramp_start = 0x20;
    v.ramp_end = 0xE0;
    v.volume = 0x800;
    v.pan = 3;
    v.ramp_control = c.ramp_control;
    // This has to follow the volume and pan, which are written directly, and precede the copies,
    // so that both voices start from the same gains.
    UpdateGains(v);
    Voice one = v, block = v;
    constexpr int kFrames = 3000;
    std::vector<int64_t> by_one(2 * kFrames), by_block(2 * kFrames);
    for (int i = 0; i < kFrames; ++i) RenderVoiceSample(one, dram, &by_one[2 * i]);
    // The voice carries its state from call to call, so the joins at 1000 and 2000 are tested too.
    // kFrames must stay a multiple of 1000, or the last call writes past by_block.
    for (int i = 0; i < kFrames; i += 1000) RenderVoice(block, dram, &by_block[2 * i], 1000);
    EXPECT_EQ(by_block, by_one) << c.what;
    // Equal sound is not enough: a position or ramp count that is off at the end would be heard
    // only in later samples.
    EXPECT_EQ(block.position, one.position) << c.what;
    EXPECT_EQ(block.volume, one.volume) << c.what;
    EXPECT_EQ(block.ramp_count, one.ramp_count) << c.what;
    EXPECT_EQ(block.control.raw(), one.control.raw()) << c.what;
    EXPECT_EQ(block.ramp_control.raw(), one.ramp_control.raw()) << c.what;
  }
}

// The block form (eight samples at a time where the processor allows) gives
// every sample as Saturate does: at and beside both clip points, across the
// floor of negative sums, and for the largest sums 32 voices can make.
TEST(SaturateBlock, EverySampleAsSaturateAlone) {
  // One step of the 16-bit output in mix units. Sums round down, so -1 gives -1 and not 0, and
  // (INT16_MAX + 1) * kUnit - 1 is the last that gives 32767 without clipping.
  constexpr int64_t kUnit = int64_t{1} << kMixShift;
  const int64_t edges[] = {0,
                           1,
                           -1,
                           kUnit - 1,
                           kUnit,
                           -kUnit,
                           -kUnit - 1,
                           -kUnit + 1,
                           int64_t{INT16_MAX} * kUnit,
                           int64_t{INT16_MAX + 1} * kUnit - 1,
                           int64_t{INT16_MAX + 1} * kUnit,
                           int64_t{INT16_MIN} * kUnit,
                           int64_t{INT16_MIN} * kUnit - 1,
                           int64_t{INT16_MIN} * kUnit + 1,
                           int64_t{32} << 41,
                           -(int64_t{32} << 41),
                           12345 * kUnit + 777,
                           -23456 * kUnit - 5};
  std::vector<int64_t> mix;
  uint32_t x = 1;
  for (int round = 0; round < 3; ++round)
    for (const int64_t e : edges) mix.push_back(e + static_cast<int32_t>(x = x * 69069 + 1) % 3);
  std::vector<int16_t> block(mix.size());
  SaturateBlock(mix.data(), block.data(), static_cast<int>(mix.size()));  // 54: 6 eights and a tail
  for (size_t i = 0; i < mix.size(); ++i) EXPECT_EQ(block[i], Saturate(mix[i])) << mix[i];
}

}  // namespace
