// EnvTexture: bicubic value noise with one bright spot, the reflection map
// the object's vertex normals select from.
#pragma once

#include <cstdint>

namespace show {

// The noise lattice's height at integer point (i, j).
uint8_t LatticeValue(int i, int j);
// The Catmull-Rom cubic through p1 (t = 0) and p2, t in 256ths, with the
// halves in its coefficients rounded down; before and after the low 8 bits
// are kept.
int32_t CatmullRomSum(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3, int32_t t);
inline uint8_t CatmullRom(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3, int32_t t) {
  return static_cast<uint8_t>(CatmullRomSum(p0, p1, p2, p3, t));
}

// All of EnvTexture from the noise, the lattice mirrored against its axes.
void BuildTexture();
// The highlight added over the noise; needs SqrtTable.
void AddHighlight();

}  // namespace show
