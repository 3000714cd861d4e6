// The part's cosine table and its two lookups.
#pragma once

#include <cstdint>

namespace show {

// Entries 1..1024 of CosTable by the two-term recurrence, with its drift.
void BuildCosTable();

// CosTable[i mod 1024] >> 9: 1024 steps per turn, amplitude about 32 768
// (its extremes are -32 820 and 32 768). A sine is CosStep(i - 256).
int32_t CosStep(uint16_t i);

// Linear between table entries, 65 536 per turn; the weights sum to 63, so
// the amplitude is 32 256. A sine is CosFine(a - 16 384).
int32_t CosFine(uint16_t a);

}  // namespace show
