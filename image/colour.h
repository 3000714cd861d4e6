// The DAC's colours as every output shows them.
#pragma once

#include <cstdint>

namespace vk {

// The one rule from the DAC's 6 bits to 8: the bits repeated, (v << 2) | (v >> 4),
// so 0 stays 0 and 63 becomes 255.
constexpr uint8_t DacTo8(uint8_t v) {
  v &= 0x3F;
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

}  // namespace vk
