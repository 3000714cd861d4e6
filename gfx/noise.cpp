#include "gfx/noise.h"

#include "gfx/avx2_clone.h"
#include "gfx/screen.h"

namespace show {

NoiseState noise;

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
// draws is made once. What is kept here is a cache of that fixed function,
// not the state of a run: it outlives a run, and the next run finds its
// patterns made.
//
// A row depends on nothing but the generator's words once its base is taken
// (the masked word and the other): many rows recur, in one pattern and
// across patterns (15 629 distinct among the 26 852 the show draws), so each
// distinct row is made once as well, and a pattern is the list of its rows.
constexpr int kGrainRows = kLastRow - kFirstRow + 1;
// A row is kept as nibbles: byte j of each 64-pixel block holds pixel j in
// its low half and pixel j + 32 in its high half, so applying it is two
// straight 32-byte runs a block.
constexpr int kBlockPixels = 64;
constexpr int kRowBytes = kFrameWidth / 2;
static_assert(kFrameWidth % kBlockPixels == 0);

// Every row of every kept pattern, at most; then the rows of the pattern
// in the spare slot that no kept one has (made, used, not kept).
constexpr int kKeptRows = kGrainCalls * kGrainRows;
struct alignas(32) RowNibbles {
  uint8_t bytes[kRowBytes];
};
RowNibbles g_rows[kKeptRows + kGrainRows];
struct RowEnd {
  uint32_t words;  // the words the row was made from: the masked word << 16 | the other
  uint16_t a, c;   // the generator's words after it
};
RowEnd g_row_ends[kKeptRows + kGrainRows];
int g_rows_kept = 0;

// The kept rows by their words: open addressing, index + 1 (0 empty), more
// than twice as many slots as rows can be kept.
constexpr int kSlotBits = 16;
static_assert(kKeptRows * 2 < (1 << kSlotBits));
uint16_t g_row_slots[1 << kSlotBits];

uint32_t SlotOf(uint32_t words) {
  return (words * 0x9E3779B1u) >> (32 - kSlotBits);
}

int FindRow(uint32_t words) {
  for (uint32_t slot = SlotOf(words);; slot = (slot + 1) & ((1u << kSlotBits) - 1)) {
    const int index = g_row_slots[slot] - 1;
    if (index < 0 || g_row_ends[index].words == words) return index;
  }
}

void KeepRow(uint32_t words, int index) {
  uint32_t slot = SlotOf(words);
  while (g_row_slots[slot] != 0) slot = (slot + 1) & ((1u << kSlotBits) - 1);
  g_row_slots[slot] = static_cast<uint16_t>(index + 1);
}

// The rest of a row, from the generator as it stands after the row's base.
void MakeRow(Generator g, int index) {
  const uint16_t base = g.a;
  uint8_t pixels[kFrameWidth];
  for (int pair = 0; pair < kFrameWidth / 2; ++pair) {
    g.Step();
    // Each byte is at most 7 + 3: no carry passes between the two pixels.
    const uint16_t w = static_cast<uint16_t>((g.a & kPairMask) + base);
    pixels[pair * 2] = static_cast<uint8_t>(w);
    pixels[pair * 2 + 1] = static_cast<uint8_t>(w >> 8);
  }
  uint8_t* out = g_rows[index].bytes;
  for (int x = 0; x < kFrameWidth; x += kBlockPixels, out += kBlockPixels / 2)
    for (int j = 0; j < kBlockPixels / 2; ++j)
      out[j] = static_cast<uint8_t>(pixels[x + j] | pixels[x + j + kBlockPixels / 2] << 4);
  g_row_ends[index].a = g.a;
  g_row_ends[index].c = g.c;
}

struct Pattern {
  uint32_t start_words;  // NoiseStateB << 16 | NoiseStateA before the call
  uint16_t end_a;
  uint16_t end_b;
  uint16_t rows[kGrainRows];  // into g_rows
};

Pattern g_patterns[kGrainCalls];
int g_patterns_kept = 0;
Pattern g_spare;  // a state never seen from the start

void MakePattern(Pattern& p, bool keep) {
  Generator g{static_cast<uint16_t>(p.start_words >> 16), static_cast<uint16_t>(p.start_words)};
  for (int row = 0; row < kGrainRows; ++row) {
    g.Step();
    g.a &= kRowBaseMask;  // the masked word is the generator's state from here on
    const uint32_t words = uint32_t{g.a} << 16 | g.c;
    int index = FindRow(words);
    if (index < 0) {
      index = keep ? g_rows_kept++ : kKeptRows + row;
      g_row_ends[index].words = words;
      MakeRow(g, index);
      if (keep) KeepRow(words, index);
    }
    p.rows[row] = static_cast<uint16_t>(index);
    g.a = g_row_ends[index].a;
    g.c = g_row_ends[index].c;
  }
  p.end_a = g.a;
  p.end_b = g.c;
}

const Pattern& PatternFor(uint16_t state_a, uint16_t state_b) {
  const uint32_t words = uint32_t{state_b} << 16 | state_a;
  for (int i = 0; i < g_patterns_kept; ++i)
    if (g_patterns[i].start_words == words) return g_patterns[i];
  const bool keep = g_patterns_kept < kGrainCalls;
  Pattern& p = keep ? g_patterns[g_patterns_kept++] : g_spare;
  p.start_words = words;
  MakePattern(p, keep);
  return p;
}

// The rows and the frame never overlap; saying so lets the compiler work a
// block as two vectors (built for AVX2 as well: 32 bytes each).
VK_AVX2_CLONE void ApplyPattern(const Pattern& p, uint8_t* __restrict pixel) {
  for (int row = 0; row < kGrainRows; ++row) {
    const uint8_t* __restrict in = g_rows[p.rows[row]].bytes;
    for (int block = 0; block < kFrameWidth / kBlockPixels; ++block) {
      for (int j = 0; j < kBlockPixels / 2; ++j) {
        pixel[j] |= in[j] & 0x0F;
        pixel[j + kBlockPixels / 2] |= in[j] >> 4;
      }
      pixel += kBlockPixels;
      in += kBlockPixels / 2;
    }
  }
}

}  // namespace

void AddNoise() {
  const Pattern& p = PatternFor(noise.NoiseStateA, noise.NoiseStateB);
  ApplyPattern(p, screen.FrameBuffer->data() + kFirstRow * kFrameWidth);
  noise.NoiseStateB = p.end_b;
  noise.NoiseStateA = p.end_a;
}

}  // namespace show
