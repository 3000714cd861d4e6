// The four palettes of the running order, built from their formulas.
#include <cstddef>
#include <iterator>

#include "gfx/screen.h"

namespace show {

namespace {

constexpr uint8_t kTextRamp[70] = {
    5,  5,  6,  7,  8,  9,  10, 11, 11, 12, 13, 14, 15, 16, 16, 17, 18, 19, 20, 21, 21, 22, 23, 24,
    25, 26, 26, 27, 28, 29, 30, 31, 32, 32, 33, 34, 35, 36, 37, 37, 38, 39, 40, 41, 42, 42, 43, 44,
    45, 46, 47, 47, 48, 49, 50, 51, 52, 53, 53, 54, 55, 56, 57, 58, 58, 59, 60, 61, 62, 63};

constexpr Palette MakeTextPalette() {
  Palette p{};
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = i == 0 ? 0 : i <= 70 ? kTextRamp[i - 1] : 63;
    p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = v;
  }
  return p;
}

// Red and green step to each value at these entries; they start at 1.
struct Step {
  int entry;
  uint8_t value;
};
constexpr Step kTunnelSteps[] = {
    {4, 2},    {25, 3},   {45, 4},   {63, 5},   {79, 6},   {94, 7},   {108, 8},  {121, 9},
    {132, 10}, {143, 11}, {152, 12}, {161, 13}, {169, 14}, {177, 15}, {183, 16}, {190, 17},
    {195, 18}, {200, 19}, {205, 20}, {210, 21}, {214, 22}, {217, 23}, {220, 24}, {224, 25},
    {226, 26}, {229, 27}, {231, 28}, {233, 29}, {235, 30}, {237, 31}, {239, 32}, {240, 33},
    {242, 34}, {243, 35}, {244, 36}, {245, 37}, {246, 38}, {247, 39}, {248, 41}, {249, 42},
    {250, 44}, {251, 46}, {252, 48}, {253, 52}, {254, 56}, {255, 64}};

constexpr Palette MakeTunnelPalette() {
  Palette p{};
  uint8_t level = 1;
  std::size_t next = 0;
  for (int i = 0; i < 256; ++i) {
    if (next < std::size(kTunnelSteps) && kTunnelSteps[next].entry == i)
      level = kTunnelSteps[next++].value;
    p[i * 3] = p[i * 3 + 1] = level;  // entry 255 stores 64: the DAC shows it as 0
    p[i * 3 + 2] = static_cast<uint8_t>(i / 8);
  }
  return p;
}

// How bright the flight's ghost of the previous picture is, in eighths of
// that picture's own brightness.
constexpr int kTrackGhostEighths = 3;

// The flight's green ramp, entry k of 0..63.
constexpr void SetTrackRamp(Palette& p, int entry, int k) {
  uint8_t r = 0;
  if (k >= 48) {
    r = static_cast<uint8_t>(32 + 2 * (k - 48));
  } else if (k >= 17) {
    r = static_cast<uint8_t>(k - 16);
  }
  p[entry * 3] = r, p[entry * 3 + 1] = static_cast<uint8_t>(k), p[entry * 3 + 2] = r;
}

constexpr Palette MakeTrackPalette() {
  Palette p{};
  for (int i = 0; i < 64; ++i) SetTrackRamp(p, i, i);
  // The flight draws with entries 0..63 only. The rest are seen once: the
  // morphing part's last frame, drawn in the tunnel palette, stays on the
  // screen for a retrace after this palette is loaded. Each shows the ramp
  // entry of three eighths of that tunnel colour's brightness (as the DAC
  // shows it), so the object passes as a dark green fade of itself.
  const Palette tunnel = MakeTunnelPalette();
  for (int i = 64; i < 256; ++i) {
    const int r = tunnel[i * 3] & 63, g = tunnel[i * 3 + 1] & 63, b = tunnel[i * 3 + 2] & 63;
    const int brightness = 299 * r + 587 * g + 114 * b;  // in thousandths
    SetTrackRamp(p, i, (brightness * kTrackGhostEighths / 8 + 500) / 1000);
  }
  return p;
}

constexpr Palette MakeClosingPalette() {
  Palette p{};
  for (int i = 0; i < 256; ++i) {
    uint8_t r, g, b;
    if (i < 64) {
      r = static_cast<uint8_t>(8 + i / 2), g = b = static_cast<uint8_t>(i / 2);
    } else if (i < 128) {
      r = static_cast<uint8_t>(32 + (i - 64) / 2), g = b = 32;
    } else if (i < 192) {
      r = 63, g = b = static_cast<uint8_t>(32 + (i - 128) / 2);
    } else if (i < 255) {
      r = g = b = 63;
    } else {
      r = g = 63, b = 0;
    }
    p[i * 3] = r, p[i * 3 + 1] = g, p[i * 3 + 2] = b;
  }
  return p;
}

}  // namespace

constinit const Palette TextPalette = MakeTextPalette();
constinit const Palette TunnelPalette = MakeTunnelPalette();
constinit const Palette TrackPalette = MakeTrackPalette();
constinit const Palette ClosingPalette = MakeClosingPalette();

static_assert(MakeTunnelPalette()[255 * 3] == 64 && MakeTunnelPalette()[255 * 3 + 2] == 31);
static_assert(MakeTextPalette()[70 * 3] == 63 && MakeTextPalette()[1 * 3] == 5);

}  // namespace show
