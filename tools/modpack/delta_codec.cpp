/*
 * Turns signed sample bytes into 4-bit delta codes and back, and measures the loss. SearchCodes
 * and NearestCodes choose one code per sample, PackCodes joins the codes in pairs, and RunCodes or
 * DecodeBody gives back the bytes they stand for. Both coders and RunCodes go through Step, so
 * they follow the loader's rule from a running value of 0.
 */
#include "tools/modpack/delta_codec.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "music/delta.h"

namespace modpack {
namespace {

constexpr int kStates = 256;  // running values -128..127, held as value + 128

// The running value after one code, by the loader's own rule.
int Step(int value, int code) {
  show::DecodeDelta(value, unsigned(code));
  return value;
}

}  // namespace

std::vector<int8_t> RunCodes(std::span<const uint8_t> codes) {
  std::vector<int8_t> out(codes.size());
  int v = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    v = Step(v, codes[i] & 15);
    out[i] = static_cast<int8_t>(v);
  }
  return out;
}

std::vector<int8_t> DecodeBody(std::span<const uint8_t> packed) {
  std::vector<int8_t> out(packed.size() * 2);
  show::DecodePackedBytes(packed.data(), packed.size(), reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

std::vector<uint8_t> PackCodes(std::span<const uint8_t> codes) {
  std::vector<uint8_t> out((codes.size() + 1) / 2);
  // Codes 3, 10, 5 become the bytes 0xA3, 0x05.
  for (size_t i = 0; i < codes.size(); ++i)
    out[i / 2] |= static_cast<uint8_t>((codes[i] & 15) << (i % 2 ? 4 : 0));
  return out;
}

std::vector<uint8_t> SearchCodes(std::span<const int8_t> samples) {
  const size_t n = samples.size();
  if (n == 0) return {};
  // Viterbi over the decoder's running value: cost[s] is the least error of any
  // code sequence that leaves the value at s after the current step; `from`
  // and `code` record, per step and state, how that state was best reached.
  constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
  std::vector<uint64_t> cost(kStates, kNone), next(kStates);
  // These tables take 512 bytes per sample byte, about 67 MB for a body of 131070 bytes.
  std::vector<uint8_t> from(n * kStates), code(n * kStates);
  cost[128] = 0;  // value 0 before the first step
  for (size_t t = 0; t < n; ++t) {
    std::fill(next.begin(), next.end(), kNone);
    uint8_t* from_t = &from[t * kStates];
    uint8_t* code_t = &code[t * kStates];
    for (int s = 0; s < kStates; ++s) {
      // An unreached state must be skipped: adding to kNone would wrap round to a small cost and
      // win.
      if (cost[s] == kNone) continue;
      for (int c = 0; c < 16; ++c) {
        const int v = Step(s - 128, c);
        const int d = v - samples[t];
        const uint64_t total = cost[s] + static_cast<uint64_t>(d * d);
        // On a tie the first path found stays, so the result is deterministic.
        if (total < next[v + 128]) {
          next[v + 128] = total;
          from_t[v + 128] = static_cast<uint8_t>(s);
          code_t[v + 128] = static_cast<uint8_t>(c);
        }
      }
    }
    cost.swap(next);
  }
  int best = static_cast<int>(std::min_element(cost.begin(), cost.end()) - cost.begin());
  std::vector<uint8_t> codes(n);
  // Walks back from the cheapest final state. The code is read before best moves to the state that
  // preceded this step.
  for (size_t t = n; t-- > 0;) {
    codes[t] = code[t * kStates + best];
    best = from[t * kStates + best];
  }
  return codes;
}

std::vector<uint8_t> NearestCodes(std::span<const int8_t> samples) {
  std::vector<uint8_t> codes(samples.size());
  int v = 0;
  for (size_t t = 0; t < samples.size(); ++t) {
    int best = 0, best_d = std::numeric_limits<int>::max();
    for (int c = 0; c < 16; ++c) {
      const int d = std::abs(Step(v, c) - samples[t]);
      if (d < best_d) best = c, best_d = d;
    }
    codes[t] = static_cast<uint8_t>(best);
    // Continues from the decoded value, not the sample, so the next choice makes up for this
    // step's error.
    v = Step(v, best);
  }
  return codes;
}

uint64_t SquaredError(std::span<const int8_t> a, std::span<const int8_t> b) {
  uint64_t e = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int d = a[i] - b[i];
    e += static_cast<uint64_t>(d * d);
  }
  return e;
}

double SignalToNoise(std::span<const int8_t> original, std::span<const int8_t> coded) {
  double signal = 0;
  for (int8_t x : original) signal += double(x) * x;
  const double noise = double(SquaredError(original, coded));
  // Avoids dividing by zero. A silent original with any noise gives minus infinity instead.
  if (noise == 0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(signal / noise);
}

}  // namespace modpack
