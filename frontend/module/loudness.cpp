/*
 * Measures the loudness of 16-bit stereo sound in the manner of BS.1770. Add filters the samples
 * and gathers them into mean squares of 100 ms each; Integrated averages overlapping blocks of
 * four in two gated passes. Filter state and the unfinished segment carry over between calls to
 * Add, so sound may come in pieces of any size, but in order.
 */
#include "frontend/module/loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace vk {

namespace {

constexpr int kSegmentsPerBlock = 4;  // 400 ms blocks, a new one every 100 ms
constexpr double kAbsoluteGate = -70.0;
constexpr double kRelativeGate = -10.0;

// The K-weighting's two stages, from their analogue prototypes for any rate
// (at 48 kHz these give BS.1770's printed coefficients).
constexpr double kShelfHz = 1681.974450955533, kShelfGainDb = 3.999843853973347,
                 kShelfQ = 0.7071752369554196;
constexpr double kPassHz = 38.13547087602444, kPassQ = 0.5003270373238773;

// A mean square of 0.01 gives -20.691; zero gives minus infinity.
double LoudnessOf(double mean_square) {
  return -0.691 + 10.0 * std::log10(mean_square);
}

}  // namespace

double LoudnessMeter::Biquad::Run(double x) {
  // Transposed direct form II.
  const double y = b0 * x + z1;
  // z1 takes the old z2, so it must be set before z2 is.
  z1 = b1 * x - a1 * y + z2;
  z2 = b2 * x - a2 * y;
  return y;
}

LoudnessMeter::LoudnessMeter(uint32_t rate_hz, uint64_t limit_frames)
    : segment_frames_(rate_hz / 10), limit_(limit_frames) {
  const double fs = rate_hz;
  {
    const double k = std::tan(std::numbers::pi * kShelfHz / fs);
    const double vh = std::pow(10.0, kShelfGainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / kShelfQ + k * k;
    const Biquad shelf{(vh + vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0,
                       (vh - vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                       (1.0 - k / kShelfQ + k * k) / a0};
    // The channels share coefficients, but each copy keeps its own state.
    shelf_ = {shelf, shelf};
  }
  {
    const double k = std::tan(std::numbers::pi * kPassHz / fs);
    const double a0 = 1.0 + k / kPassQ + k * k;
    const Biquad pass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / kPassQ + k * k) / a0};
    pass_ = {pass, pass};
  }
}

void LoudnessMeter::Add(const int16_t* samples, size_t frames) {
  // Frames past the limit are dropped; heard_ never exceeds limit_, so the subtraction cannot
  // wrap.
  frames = static_cast<size_t>(std::min<uint64_t>(frames, limit_ - heard_));
  heard_ += frames;
  // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
  for (size_t i = 0; i < 2 * frames; ++i) peak_ = std::max(peak_, std::abs(int{samples[i]}));
  // A segment's run at a time, the filters' state and the two channels'
  // sums in locals: the two channels are two chains the processor runs side
  // by side, and nothing in the loop stores to memory.
  for (size_t i = 0; i < frames;) {
    // With 4800-frame segments and 4000 frames already in, 1000 new frames run as 800, then 200.
    const size_t run = std::min<size_t>(frames - i, segment_frames_ - segment_at_);
    Biquad shelf_l = shelf_[0], shelf_r = shelf_[1], pass_l = pass_[0], pass_r = pass_[1];
    double sum_l = 0, sum_r = 0;
    for (const int16_t* s = samples + 2 * i; s != samples + 2 * (i + run); s += 2) {
      const double l = pass_l.Run(shelf_l.Run(s[0] / 32768.0));
      const double r = pass_r.Run(shelf_r.Run(s[1] / 32768.0));
      sum_l += l * l;
      sum_r += r * r;
    }
    shelf_ = {shelf_l, shelf_r};
    pass_ = {pass_l, pass_r};
    // The channels' energies are added, not averaged.
    segment_sum_ += sum_l + sum_r;
    segment_at_ += static_cast<uint32_t>(run);
    i += run;
    if (segment_at_ == segment_frames_) {
      segments_.push_back(segment_sum_ / segment_frames_);
      segment_sum_ = 0;
      segment_at_ = 0;
    }
  }
}

double LoudnessMeter::Integrated() const {
  std::vector<double> blocks;
  // Ten segments give seven blocks; fewer than four give none, and an unfinished segment is left
  // out.
  for (size_t i = 0; i + kSegmentsPerBlock <= segments_.size(); ++i) {
    double sum = 0;
    for (int j = 0; j < kSegmentsPerBlock; ++j) sum += segments_[i + j];
    blocks.push_back(sum / kSegmentsPerBlock);
  }
  const auto gated_mean = [&blocks](double gate) {
    double sum = 0;
    size_t n = 0;
    for (double b : blocks) {
      if (b > 0 && LoudnessOf(b) > gate) {
        sum += b;
        ++n;
      }
    }
    return n == 0 ? 0.0 : sum / static_cast<double>(n);
  };
  const double absolute = gated_mean(kAbsoluteGate);
  // Blocks that pass are above zero, so a zero mean says that none did, as with silence.
  if (absolute == 0) return -std::numeric_limits<double>::infinity();
  // A first mean at -20 puts this gate at -30. The loudest block is never below the mean, so at
  // least one passes.
  return LoudnessOf(gated_mean(LoudnessOf(absolute) + kRelativeGate));
}

}  // namespace vk
