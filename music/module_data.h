// The packed song the program carries (data/ModuleData.bin, embedded at build time).
#pragma once

#include <cstdint>
#include <span>

namespace show {

extern const uint8_t ModuleData[];
extern const uint32_t kModuleDataSize;

inline std::span<const uint8_t> CarriedModule() {
  return {ModuleData, kModuleDataSize};
}

// Room for a packed module in the program's memory block: the block's
// 557 056 bytes less what everything but the carried song needs
// (550 312 bytes with its 94 410).
inline constexpr uint32_t kModuleSpace = 557'056 - (550'312 - 94'410);

}  // namespace show
