#include "gfx/noise.h"

#include "gfx/screen.h"

namespace show {

uint16_t NoiseStateA = 0x5555;
uint16_t NoiseStateB = 0xAAAA;

namespace {

constexpr int kFirstRow = 2;
constexpr int kLastRow = 197;
constexpr uint16_t kRowBaseMask = 0x0707;  // 0..7 in each byte
constexpr uint16_t kPairMask = 0x0303;     // 0..3 in each byte

// xor a, c; ror a, 1; rcl c, n; adc c.low, 7.
struct Generator {
  uint16_t a;
  uint16_t c;

  void Step() {
    a ^= c;
    unsigned carry = a & 1u;
    a = static_cast<uint16_t>((a >> 1) | (carry << 15));
    // Rotate the 17 bits carry:c left; the count is c's low five bits, mod 17.
    // A count of 0 needs no case of its own: the right shift by 17 is 0.
    const unsigned low5 = c & 31u;
    const unsigned n = low5 >= 17 ? low5 - 17 : low5;
    const uint32_t wide = (uint32_t{carry} << 16) | c;
    const uint32_t turned = ((wide << n) | (wide >> (17 - n))) & 0x1FFFFu;
    c = static_cast<uint16_t>(turned);
    carry = turned >> 16;
    // The low byte only: its carry out is lost, the high byte stays.
    const uint8_t low = static_cast<uint8_t>(c + 7 + carry);
    c = static_cast<uint16_t>((c & 0xFF00u) | low);
  }
};

// The grain depends on nothing but the two state words: each call's pattern
// (a value 0..10 a pixel) is made once by the generator and kept under the
// words it started from, with the words it left. From the starting state
// the words come back after kGrainCalls calls, so every pattern the show
// draws is made once.
constexpr int kGrainRows = kLastRow - kFirstRow + 1;
// A pattern is kept as nibbles: byte j of each 32-pixel block holds pixel j
// in its low half and pixel j + 16 in its high half, so applying it is two
// straight 16-byte runs a block.
constexpr int kBlockPixels = 32;
constexpr int kPatternBytes = kGrainRows * kFrameWidth / 2;
static_assert(kFrameWidth % kBlockPixels == 0);

struct Pattern {
  uint32_t start_words;  // NoiseStateB << 16 | NoiseStateA before the call
  uint16_t end_a;
  uint16_t end_b;
  uint8_t nibbles[kPatternBytes];
};

Pattern g_patterns[kGrainCalls];
int g_patterns_kept = 0;
Pattern g_spare;  // a state never seen from the start: made, used, not kept

void MakePattern(Pattern& p) {
  Generator g{static_cast<uint16_t>(p.start_words >> 16), static_cast<uint16_t>(p.start_words)};
  uint8_t* out = p.nibbles;
  for (int row = 0; row < kGrainRows; ++row) {
    g.Step();
    g.a &= kRowBaseMask;  // the masked word is the generator's state from here on
    const uint16_t base = g.a;
    uint8_t pixels[kFrameWidth];
    for (int pair = 0; pair < kFrameWidth / 2; ++pair) {
      g.Step();
      // Each byte is at most 7 + 3: no carry passes between the two pixels.
      const uint16_t w = static_cast<uint16_t>((g.a & kPairMask) + base);
      pixels[pair * 2] = static_cast<uint8_t>(w);
      pixels[pair * 2 + 1] = static_cast<uint8_t>(w >> 8);
    }
    for (int x = 0; x < kFrameWidth; x += kBlockPixels, out += kBlockPixels / 2)
      for (int j = 0; j < kBlockPixels / 2; ++j)
        out[j] = static_cast<uint8_t>(pixels[x + j] | pixels[x + j + kBlockPixels / 2] << 4);
  }
  p.end_a = g.a;
  p.end_b = g.c;
}

const Pattern& PatternFor(uint16_t state_a, uint16_t state_b) {
  const uint32_t words = uint32_t{state_b} << 16 | state_a;
  for (int i = 0; i < g_patterns_kept; ++i)
    if (g_patterns[i].start_words == words) return g_patterns[i];
  Pattern& p = g_patterns_kept < kGrainCalls ? g_patterns[g_patterns_kept++] : g_spare;
  p.start_words = words;
  MakePattern(p);
  return p;
}

// The pattern and the frame never overlap; saying so lets the compiler
// work a block as two 16-byte vectors.
void ApplyPattern(const uint8_t* __restrict in, uint8_t* __restrict pixel) {
  for (int block = 0; block < kGrainRows * kFrameWidth / kBlockPixels; ++block) {
    for (int j = 0; j < kBlockPixels / 2; ++j) {
      pixel[j] |= in[j] & 0x0F;
      pixel[j + kBlockPixels / 2] |= in[j] >> 4;
    }
    pixel += kBlockPixels;
    in += kBlockPixels / 2;
  }
}

}  // namespace

void AddNoise() {
  const Pattern& p = PatternFor(NoiseStateA, NoiseStateB);
  ApplyPattern(p.nibbles, FrameBuffer->data() + kFirstRow * kFrameWidth);
  NoiseStateB = p.end_b;
  NoiseStateA = p.end_a;
}

}  // namespace show
