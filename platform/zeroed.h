// A block that reads as zeros without having been written: calloc takes a
// large block straight from fresh pages, so each page costs its fault only
// when it is first touched. The machine's memory, the card's DRAM and the
// port table are megabytes of which a run touches a few pages.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace vk {

struct FreeBlock {
  void operator()(void* p) const { std::free(p); }
};

template <typename T>
using ZeroedBlock = std::unique_ptr<T[], FreeBlock>;

// `count` zeros of T (a type whose zero bytes are its zero value).
template <typename T>
ZeroedBlock<T> MakeZeroedBlock(size_t count) {
  void* p = std::calloc(count, sizeof(T));
  if (p == nullptr) throw std::bad_alloc();
  return ZeroedBlock<T>(static_cast<T*>(p));
}

}  // namespace vk
