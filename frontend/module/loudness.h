// Integrated loudness of 16-bit stereo as ITU-R BS.1770 measures it: the
// K-weighting (a high shelf and a high pass, made for the signal's own
// rate), mean squares over 400 ms blocks every 100 ms, the absolute gate at
// -70 LUFS and the relative gate 10 LU below; with the sample peak.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vk {

class LoudnessMeter {
 public:
  // Hears the first `limit_frames` frames it is given and no more.
  explicit LoudnessMeter(uint32_t rate_hz, uint64_t limit_frames = UINT64_MAX);
  // Interleaved stereo, left first.
  void Add(const int16_t* samples, size_t frames);
  bool full() const { return heard_ >= limit_; }
  // LUFS; -infinity when every block is below the absolute gate.
  double Integrated() const;
  int peak() const { return peak_; }  // the largest |sample|, 0..32768

 private:
  struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;
    double Run(double x);
  };
  uint32_t segment_frames_;             // 100 ms
  std::array<Biquad, 2> shelf_, pass_;  // per channel
  double segment_sum_ = 0;              // K-weighted squares of both channels, this segment
  uint32_t segment_at_ = 0;
  std::vector<double> segments_;  // mean squares of whole 100 ms segments
  int peak_ = 0;
  uint64_t limit_, heard_ = 0;
};

}  // namespace vk
