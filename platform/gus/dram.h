// The card's sample memory: 1 MB of DRAM. Every address wraps at 1 MB, as
// the chip drives only 20 address lines. One byte past the top repeats the
// byte at 0, so that the pair a voice interpolates between (an address at
// most FFFFFh and the next) is read without a wrap.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/gus/registers.h"
#include "platform/zeroed.h"

namespace vk::gf1 {

inline constexpr uint32_t kDramMask = kDramBytes - 1;

struct Dram {
  Dram() = default;
  // A copy holds bytes of its own (a saved card).
  Dram(const Dram& other) { *this = other; }
  Dram& operator=(const Dram& other) {
    if (this != &other) std::copy_n(other.bytes.get(), kDramBytes + kDramRepeat, bytes.get());
    return *this;
  }

  uint8_t Read(uint32_t address) const { return bytes[address & kDramMask]; }
  void Write(uint32_t address, uint8_t value) {
    bytes[address & kDramMask] = value;
    if ((address & kDramMask) < kDramRepeat) bytes[kDramBytes + (address & kDramMask)] = value;
  }
  // The pair at address (at most FFFFFh) and the next, wrapped.
  const int8_t* Pair(uint32_t address) const {
    return reinterpret_cast<const int8_t*>(bytes.get()) + address;
  }
  void Clear() { std::fill_n(bytes.get(), kDramBytes + kDramRepeat, uint8_t{0}); }

  static constexpr uint32_t kDramRepeat = 1;
  ZeroedBlock<uint8_t> bytes = MakeZeroedBlock<uint8_t>(kDramBytes + kDramRepeat);
};

}  // namespace vk::gf1
