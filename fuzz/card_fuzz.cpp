// The card fed arbitrary port and register sequences. Each 4 input bytes are
// one access: a port offset choice, a value (two bytes) and a time step;
// the card renders as time passes. Memory stays inside the card and every
// sample it hands over is a plain 16-bit value.
#include <cstdint>
#include <cstdlib>

#include "platform/gus/gf1.h"
#include "platform/machine.h"

namespace {

struct CountingHost : vk::Host {
  uint64_t frames = 0;
  void OnAudio(const int16_t*, size_t n, uint32_t rate_hz) override {
    if (rate_hz < 19'000 || rate_hz > 44'100) std::abort();
    frames += n;
  }
  bool WaitForKey(vk::Machine&) override { return false; }
};

constexpr uint16_t kOffsets[] = {0x000, 0x006, 0x102, 0x103, 0x104, 0x105, 0x107, 0x008, 0x00F};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vk::Machine machine;
  CountingHost host;
  machine.set_host(&host);
  vk::Gf1Card card(machine, 0x240);
  machine.AttachAudio(&card);
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const uint8_t choice = data[i];
    const uint16_t value = static_cast<uint16_t>(data[i + 1] | (data[i + 2] << 8));
    const uint16_t port = static_cast<uint16_t>(0x240 + kOffsets[(choice & 0x7F) % std::size(kOffsets)]);
    const bool read = choice & 0x80;
    if (port == 0x344) {
      read ? (void)machine.In16(port) : machine.Out16(port, value);
    } else {
      read ? (void)machine.In8(port) : machine.Out8(port, static_cast<uint8_t>(value));
    }
    machine.Advance(vk::Nanos{data[i + 3]} * 10'000);  // up to 2.55 ms between accesses
  }
  card.RenderUntil(machine.now());
  return 0;
}
