// The packed song the program carries (data/ModuleData.bin, embedded at build time).
#pragma once

#include <cstdint>

namespace show {

extern const uint8_t ModuleData[];
extern const uint32_t ModuleDataSize;

}  // namespace show
