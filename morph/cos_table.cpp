#include "morph/cos_table.h"

#include "morph/morph_data.h"

namespace show {

namespace {

// 2 cos(2 pi / 1024) * 2^23, rounded down.
constexpr int32_t kCosMultiplier = 16776900;

}  // namespace

void BuildCosTable() {
  int32_t* table = MorphData.CosTable;
  table[1] = kCosMultiplier;
  for (int n = 1; n < kCosEntries - 1; ++n) {
    // The shift floors, so the table drifts a little below the true cosine
    // as it goes; every user takes the drift as it is.
    const int64_t product = (int64_t{table[n]} * kCosMultiplier) >> 23;
    table[n + 1] = static_cast<int32_t>(static_cast<uint32_t>(product - table[n - 1]));
  }
}

int32_t CosStep(uint16_t i) {
  return MorphData.CosTable[i & 1023] >> 9;
}

int32_t CosFine(uint16_t a) {
  const int k = a >> 6;
  const int32_t f = a & 63;
  return (MorphData.CosTable[k + 1] * f + MorphData.CosTable[k] * (63 - f)) >> 15;
}

}  // namespace show
