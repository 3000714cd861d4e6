/*
 * Drives the sound card through its ports: a register number goes to the select port, then the
 * value through a data port, and per-voice registers act on the voice GusSelectVoice chose last.
 * GusBase must be set first, since each port is computed from it at the time of the access.
 * GusInit fills the pitch table and leaves the playing voices stopped and silent. Sample data goes
 * into card memory through GusPokeBytes or, in blocks, GusDmaBytes, which uses GusPokeBytes for an
 * unaligned start and for failed transfers. The upload functions return the address after the last
 * byte, so uploads can be chained.
 */
#include "music/gus.h"

#include <algorithm>

#include "platform/pc.h"
#include "platform/pc_study.h"

namespace show {

GusState gus;

namespace {

constexpr int kLowestPeriod = 108;
constexpr uint32_t kPeriodClock = 3'579'264;  // period p plays at 3 579 264 / p Hz

uint16_t Port(uint16_t offset) {
  return static_cast<uint16_t>(gus.GusBase + offset);
}

}  // namespace

void GusSelectVoice(uint8_t voice) {
  pc::Out8(Port(GusVoiceSelect), voice);
}

void GusWrite8(uint8_t reg, uint8_t value) {
  pc::Out8(Port(GusRegSelect), reg);
  pc::Out8(Port(GusDataHigh), value);
}

void GusWrite16(uint8_t reg, uint16_t value) {
  pc::Out8(Port(GusRegSelect), reg);
  pc::Out16(Port(GusDataLow), value);
}

uint8_t GusRead8(uint8_t reg) {
  pc::Out8(Port(GusRegSelect), reg);
  return pc::In8(Port(GusDataHigh));
}

uint16_t GusRead16(uint8_t reg) {
  pc::Out8(Port(GusRegSelect), reg);
  return pc::In16(Port(GusDataLow));
}

void GusDelay() {
  // The values read are dropped; the time the port reads take is the delay.
  for (int i = 0; i < kGusDelayReads; ++i) pc::In8(Port(GusMixControl));
}

void GusInit() {
  // q / 43 rounded half up: close to the step q * 1024 / 44 100 of a card running 14 voices.
  for (int p = kLowestPeriod; p < kFrequencyTableSize; ++p) {
    const uint32_t q = kPeriodClock / static_cast<uint32_t>(p);
    // Period 428 gives q = 8362 and q / 43 = 194.47, stored as 194; 2150 is half the divisor.
    gus.FrequencyTable[p] = static_cast<uint16_t>((100 * q + 2150) / 4300);
  }
  pc::PublishTable("FrequencyTable", gus.FrequencyTable,
                   "card frequency control for each period 0..907");
  GusWrite8(kRegReset, kResetHold);
  GusDelay();
  GusWrite8(kRegReset, kResetRun);
  GusDelay();
  GusWrite8(kRegDmaControl, 0);
  GusWrite8(kRegTimerControl, 0);
  GusWrite8(kRegSamplingControl, 0);
  // The register takes the voice count less one, so 14 voices are written as 13.
  GusWrite8(kRegActiveVoices, (kGusActiveVoices - 1) | kActiveVoicesHigh);
  // Reading these registers acknowledges interrupts still pending in the card; the same reads
  // follow the voice loop, before the last reset write.
  pc::In8(Port(GusIrqStatus));
  GusRead8(kRegDmaControl);
  GusRead8(kRegSamplingControl);
  GusRead8(kRegReadIrqSource);
  for (int voice = vk::gf1::kVoices - 1; voice >= 0; --voice) {
    GusSelectVoice(static_cast<uint8_t>(voice));
    GusWrite8(kRegVoiceControl, kVoiceStop);
    GusWrite8(kRegRampControl, kRampStop);
  }
  GusRead8(kRegDmaControl);
  GusRead8(kRegSamplingControl);
  GusRead8(kRegReadIrqSource);
  GusWrite8(kRegReset, kResetRunAll);
  for (int voice = 0; voice < kGusActiveVoices; ++voice) {
    GusSelectVoice(static_cast<uint8_t>(voice));
    GusWrite8(kRegRampRate, kRampRateFastest);
    GusWrite16(kRegVolume, kGusSilence);
  }
}

uint32_t GusPoke(uint32_t address, uint8_t value) {
  GusWrite16(kRegDramAddressLow, static_cast<uint16_t>(address));
  GusWrite8(kRegDramAddressHigh, static_cast<uint8_t>(address >> 16));
  pc::Out8(Port(GusDramData), value);
  return (address + 1) & vk::gf1::kDramAddressMask;
}

uint32_t GusPokeBytes(uint32_t address, const uint8_t* bytes, uint32_t count) {
  // Starting at -1 forces the high byte out for the first byte. Writing it selects another
  // register, so the low address register is selected again after it and then stays selected;
  // nothing else may select a register during the loop.
  int high = -1;  // the high byte the card holds
  for (uint32_t i = 0; i < count; ++i) {
    if (static_cast<int>(address >> 16) != high) {
      high = static_cast<int>(address >> 16);
      GusWrite8(kRegDramAddressHigh, static_cast<uint8_t>(high));
      pc::Out8(Port(GusRegSelect), kRegDramAddressLow);
    }
    pc::Out16(Port(GusDataLow), static_cast<uint16_t>(address));
    pc::Out8(Port(GusDramData), bytes ? bytes[i] : 0);
    address = (address + 1) & vk::gf1::kDramAddressMask;
  }
  return address;
}

uint32_t GusDmaBytes(uint32_t address, const uint8_t* bytes, uint32_t count) {
  constexpr uint32_t kAlign = 16, kBlock = 0x10000;
  constexpr int kDmaLooks = 16;
  constexpr int channel = vk::gf1::kDmaChannel;
  // The card takes a DMA address in units of 16 bytes, so the bytes before the next multiple are
  // poked: from 0x12345 that is 11, and the transfer starts at 0x12350, written as 0x1235. Full 64
  // KB blocks keep later starts aligned.
  const uint32_t head = std::min(count, (kAlign - address % kAlign) % kAlign);
  address = GusPokeBytes(address, bytes, head);
  for (uint32_t done = head; done < count;) {
    const uint32_t n = std::min(kBlock, count - done);
    pc::CopyToMemory(kDmaBufferSegment, bytes + done, n);
    pc::Out8(pc::kDmaSingleMaskPort, static_cast<uint8_t>(4 | channel));  // masked while set up
    pc::Out8(pc::kDmaModePort, static_cast<uint8_t>(pc::kDmaModeSingleRead | channel));
    pc::Out8(pc::kDmaClearFlipFlopPort, 0);
    const uint16_t address_port = static_cast<uint16_t>(2 * channel);
    pc::Out8(address_port, 0);  // the buffer starts its page
    pc::Out8(address_port, 0);
    pc::Out8(pc::kDmaPagePorts[channel], static_cast<uint8_t>(kDmaBufferSegment >> 12));
    // The controller counts transfers less one, low byte first: a full block of 65 536 is written
    // as 0xFFFF.
    pc::Out8(static_cast<uint16_t>(address_port + 1), static_cast<uint8_t>(n - 1));
    pc::Out8(static_cast<uint16_t>(address_port + 1), static_cast<uint8_t>((n - 1) >> 8));
    pc::Out8(pc::kDmaSingleMaskPort, static_cast<uint8_t>(channel));
    GusWrite16(kRegDmaAddress, static_cast<uint16_t>(address >> 4));
    GusWrite8(kRegDmaControl, vk::gf1::kDmaStart);
    // A card that does not say the transfer ended (a card without DMA)
    // gets the block through its data port instead.
    bool ended = false;
    for (int look = 0; look < kDmaLooks && !ended; ++look)
      ended = (GusRead8(kRegDmaControl) & vk::gf1::kDmaDone) != 0;
    GusWrite8(kRegDmaControl, 0);
    if (ended) {
      address = (address + n) & vk::gf1::kDramAddressMask;
    } else {
      // Masked again so that a late request cannot move data while the whole block is poked from
      // its unchanged start address.
      pc::Out8(pc::kDmaSingleMaskPort, static_cast<uint8_t>(4 | channel));
      address = GusPokeBytes(address, bytes + done, n);
    }
    done += n;
  }
  return address;
}

}  // namespace show
