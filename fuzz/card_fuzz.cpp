// The card fed arbitrary port and register sequences. Each 4 input bytes are
// one access: a port offset choice, a value (two bytes) and a time step;
// the card renders as time passes. Memory stays inside the card and every
// sample it hands over is a plain 16-bit value at a rate the card can have.
#include <cstdint>
#include <iterator>

#include "fuzz/rig.h"

namespace {

constexpr uint16_t kBase = 0x240;
constexpr uint16_t kOffsets[] = {0x000, 0x006, 0x102, 0x103, 0x104, 0x105, 0x107, 0x008, 0x00F};
constexpr uint16_t kDataLow = kBase + 0x104;
// However the steps add up, an input plays at most this much virtual time
// (rendering 32 voices is what an input's time costs).
constexpr vk::Nanos kMostTimeNs = 200'000'000;
// 4 096 accesses: far past the time above, so later ones come with no time between.
constexpr size_t kMostInputBytes = 16 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::SetMaxLen(argc, argv, kMostInputBytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMostInputBytes) return 0;
  fuzz::Rig& rig = fuzz::Rig::Once(kBase);
  rig.PowerOn();
  vk::Machine& machine = rig.machine;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const uint8_t choice = data[i];
    const uint16_t value = static_cast<uint16_t>(data[i + 1] | (data[i + 2] << 8));
    const uint16_t port =
        static_cast<uint16_t>(kBase + kOffsets[(choice & 0x7F) % std::size(kOffsets)]);
    const bool read = choice & 0x80;
    if (port == kDataLow) {
      read ? (void)machine.In16(port) : machine.Out16(port, value);
    } else {
      read ? (void)machine.In8(port) : machine.Out8(port, static_cast<uint8_t>(value));
    }
    const vk::Nanos step = vk::Nanos{data[i + 3]} * 10'000;  // up to 2.55 ms between accesses
    if (machine.now() + step <= kMostTimeNs) machine.Advance(step);
  }
  rig.card->RenderUntil(machine.now());
  return 0;
}
