// A real-mode code address, and the program's routines that can stand at one.
#pragma once

#include <cstdint>

namespace vk {

// A real-mode address, segment:offset.
struct FarPtr {
  uint16_t offset = 0;
  uint16_t segment = 0;
  constexpr uint32_t Linear() const { return (uint32_t{segment} << 4) + offset; }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

// A routine of the running program (an interrupt handler, say).
using Handler = void (*)();

}  // namespace vk
