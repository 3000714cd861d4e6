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
    const unsigned n = (c & 31u) % 17u;
    if (n != 0) {
      const uint32_t wide = (uint32_t{carry} << 16) | c;
      const uint32_t turned = ((wide << n) | (wide >> (17 - n))) & 0x1FFFFu;
      c = static_cast<uint16_t>(turned);
      carry = turned >> 16;
    }
    // The low byte only: its carry out is lost, the high byte stays.
    const uint8_t low = static_cast<uint8_t>(c + 7 + carry);
    c = static_cast<uint16_t>((c & 0xFF00u) | low);
  }
};

}  // namespace

void AddNoise() {
  uint8_t* frame = FrameBuffer->data();
  Generator g{NoiseStateB, NoiseStateA};
  for (int row = kFirstRow; row <= kLastRow; ++row) {
    g.Step();
    g.a &= kRowBaseMask;  // the masked word is the generator's state from here on
    const uint16_t base = g.a;
    uint8_t* pixel = frame + row * kFrameWidth;
    for (int pair = 0; pair < kFrameWidth / 2; ++pair, pixel += 2) {
      g.Step();
      // Each byte is at most 7 + 3: no carry passes between the two pixels.
      const uint16_t w = static_cast<uint16_t>((g.a & kPairMask) + base);
      pixel[0] |= static_cast<uint8_t>(w);
      pixel[1] |= static_cast<uint8_t>(w >> 8);
    }
  }
  NoiseStateB = g.c;
  NoiseStateA = g.a;
}

}  // namespace show
