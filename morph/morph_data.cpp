#include "morph/morph_data.h"

namespace show {

// Everything but the static tables is zero at program start.
MorphDataBlock MorphData = {
    .NoiseHash =
        {
#include "data/noise_hash.inc"
        },
    .NoiseValues =
        {
#include "data/noise_values.inc"
        },
    .CosTable = {16777216},  // 2^24, the recurrence's start
};

}  // namespace show
