/*
 * Emulates the PC's DMA controller as a register file plus a block copy. A program sets address,
 * count, page, mode and mask through Out8; Read then moves the whole block in one call, so no
 * transfer is ever seen half done. Both sides work on the same channel records, and Read leaves
 * its outcome in the status and mask bits.
 */
#include "platform/dma.h"

#include <utility>

namespace vk {

namespace {

constexpr uint8_t kModeAutoInit = 0x10;
constexpr uint8_t kModeDecrement = 0x20;
constexpr uint8_t kModeTransferMask = 0x0C;
constexpr uint8_t kModeTransferRead = 0x08;  // memory to the device

}  // namespace

uint8_t Dma8237::In8(uint16_t port) {
  if (port < 0x08) {
    const Channel& c = channels_[port >> 1];
    // Ports pair up by channel: 03h is channel 1's count. The current values are read, not the
    // base ones.
    const uint16_t v = port & 1 ? c.count : c.address;
    // One flip-flop serves all four channels and both directions, so a stray single-byte access
    // swaps the halves of the next pair.
    const bool high = high_byte_;
    high_byte_ = !high_byte_;
    return static_cast<uint8_t>(high ? v >> 8 : v);
  }
  if (port == 0x08) return std::exchange(status_, uint8_t{0});
  for (int ch = 0; ch < 4; ++ch)
    if (port == kDmaPagePorts[ch]) return channels_[ch].page;
  return PortBus::kOpenBus8;
}

void Dma8237::Out8(uint16_t port, uint8_t value) {
  if (port < 0x08) {
    Channel& c = channels_[port >> 1];
    uint16_t& base = port & 1 ? c.base_count : c.base_address;
    // Each byte replaces its own half of the base, and the current register follows at once.
    base = high_byte_ ? static_cast<uint16_t>((base & 0x00FF) | value << 8)
                      : static_cast<uint16_t>((base & 0xFF00) | value);
    (port & 1 ? c.count : c.address) = base;
    high_byte_ = !high_byte_;
    return;
  }
  switch (port) {
    case kDmaSingleMaskPort:
      if (value & 4)
        mask_ |= static_cast<uint8_t>(1u << (value & 3));
      else
        mask_ &= static_cast<uint8_t>(~(1u << (value & 3)));
      return;
    case kDmaModePort:
      channels_[value & 3].mode = value;
      return;
    case kDmaClearFlipFlopPort:
      high_byte_ = false;
      return;
    case 0x0D:  // master clear
      mask_ = 0x0F;
      status_ = 0;
      high_byte_ = false;
      return;
    case 0x0E:  // every mask bit clear
      mask_ = 0;
      return;
    case 0x0F:  // every mask bit written
      mask_ = value & 0x0F;
      return;
    default:
      break;
  }
  for (int ch = 0; ch < 4; ++ch)
    if (port == kDmaPagePorts[ch]) channels_[ch].page = value;
  // 08h (command) and 09h (request): stored nowhere; a device asks itself.
}

void Dma8237::Read(int channel, const uint8_t* memory, std::vector<uint8_t>& out) {
  Channel& c = channels_[channel & 3];
  // Returning before any state changes leaves `out` as it was, which Gf1Card::TakeDma takes as no
  // transfer.
  if (mask_ >> (channel & 3) & 1 || (c.mode & kModeTransferMask) != kModeTransferRead) return;
  const bool down = (c.mode & kModeDecrement) != 0;
  // The count is one less than the bytes to move; the address wraps within its page.
  for (uint32_t left = uint32_t{c.count} + 1; left > 0; --left) {
    // The page never takes a carry: after page 2, address FFFFh comes 20000h.
    out.push_back(memory[(uint32_t{c.page} << 16 | c.address) & 0xFFFFF]);
    c.address = static_cast<uint16_t>(down ? c.address - 1 : c.address + 1);
  }
  // A count of 01FFh has moved 512 bytes and run past zero to FFFFh.
  c.count = 0xFFFF;
  status_ |= static_cast<uint8_t>(1u << (channel & 3));
  if (c.mode & kModeAutoInit) {
    c.address = c.base_address;
    c.count = c.base_count;
  } else {
    mask_ |= static_cast<uint8_t>(1u << (channel & 3));
  }
}

}  // namespace vk
