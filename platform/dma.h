// The 8237 DMA controller's four 8-bit channels, as far as a DOS program
// that hands a device a block of memory sees it: each channel's address and
// count (low byte, then high, by the byte pointer flip-flop), its page
// register, its mode and mask; the status register's terminal-count bits.
// A device on a channel takes its bytes with Read, all at once.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc.h"
#include "platform/port_bus.h"

namespace vk {

using pc::kDmaClearFlipFlopPort;
using pc::kDmaFirstPort;
using pc::kDmaModePort;
using pc::kDmaModeSingleRead;
using pc::kDmaPagePorts;
using pc::kDmaPorts;
using pc::kDmaSingleMaskPort;

class Dma8237 final : public PortDevice {
 public:
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;

  // A read transfer on `channel` to its terminal count: the bytes from
  // memory (1 MB, `memory`) appended to `out`. A masked channel, or one not
  // programmed for reading, moves nothing. At the terminal count the status
  // bit is set and the channel masks itself, unless it re-initialises.
  void Read(int channel, const uint8_t* memory, std::vector<uint8_t>& out);

 private:
  struct Channel {
    uint16_t base_address = 0, address = 0;
    uint16_t base_count = 0, count = 0;
    uint8_t page = 0;
    uint8_t mode = 0;
  };
  std::array<Channel, 4> channels_{};
  uint8_t mask_ = 0x0F;  // all channels masked at power-on
  uint8_t status_ = 0;   // terminal counts reached, cleared when read
  bool high_byte_ = false;
};

}  // namespace vk
