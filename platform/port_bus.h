// The I/O port bus: 64 K ports, each either mapped to a device or open.
// Open ports read 0xFF and ignore writes. Every access costs bus time; the
// machine charges it (see Machine::In8 and friends), not the bus.
#pragma once

#include <cstdint>

#include "platform/zeroed.h"

namespace vk {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In8(uint16_t port) = 0;
  virtual void Out8(uint16_t port, uint8_t value) = 0;
  // A 16-bit access by default is the two bytes, low port first.
  virtual uint16_t In16(uint16_t port) {
    const uint8_t lo = In8(port);
    return static_cast<uint16_t>(lo | (In8(static_cast<uint16_t>(port + 1)) << 8));
  }
  virtual void Out16(uint16_t port, uint16_t value) {
    Out8(port, static_cast<uint8_t>(value));
    Out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
  }
};

class PortBus {
 public:
  void Map(uint16_t first, uint16_t count, PortDevice* device) {
    for (uint32_t p = first; p < uint32_t{first} + count && p < kPorts; ++p) devices_[p] = device;
  }
  void Unmap(uint16_t first, uint16_t count) { Map(first, count, nullptr); }
  PortDevice* DeviceAt(uint16_t port) const { return devices_[port]; }

  uint8_t In8(uint16_t port) const {
    PortDevice* d = devices_[port];
    return d ? d->In8(port) : kOpenBus8;
  }
  void Out8(uint16_t port, uint8_t value) const {
    if (PortDevice* d = devices_[port]) d->Out8(port, value);
  }
  uint16_t In16(uint16_t port) const {
    PortDevice* d = devices_[port];
    return d ? d->In16(port) : kOpenBus16;
  }
  void Out16(uint16_t port, uint16_t value) const {
    if (PortDevice* d = devices_[port]) d->Out16(port, value);
  }

  static constexpr uint8_t kOpenBus8 = 0xFF;
  static constexpr uint16_t kOpenBus16 = 0xFFFF;

 private:
  static constexpr uint32_t kPorts = 0x10000;
  ZeroedBlock<PortDevice*> devices_ = MakeZeroedBlock<PortDevice*>(kPorts);  // all open
};

}  // namespace vk
