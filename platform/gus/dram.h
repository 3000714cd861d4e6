// The card's sample memory: 1 MB of DRAM. Every address wraps at 1 MB, as
// the chip drives only 20 address lines.
#pragma once

#include <array>
#include <cstdint>

namespace vk::gf1 {

inline constexpr uint32_t kDramBytes = 1u << 20;
inline constexpr uint32_t kDramMask = kDramBytes - 1;

struct Dram {
  uint8_t Read(uint32_t address) const { return bytes[address & kDramMask]; }
  void Write(uint32_t address, uint8_t value) { bytes[address & kDramMask] = value; }

  std::array<uint8_t, kDramBytes> bytes{};
};

}  // namespace vk::gf1
