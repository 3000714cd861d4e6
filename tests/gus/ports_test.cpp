// The card's ports and register file: DRAM access, the data-port pair, read-back.
#include <cstring>

#include "tests/gus/card_fixture.h"

namespace gus_test {
namespace {

using Ports = Card;

TEST_F(Ports, DramIsOneMegabyteAndItsAddressesWrap) {
  Poke(0x000005, 0x11);
  Poke(0x0FFFFF, 0x22);
  Poke(0x100006, 0x33);  // bit 20 and above reach no memory: this is 6
  EXPECT_EQ(Peek(0x000005), 0x11);
  EXPECT_EQ(Peek(0x1FFFFF), 0x22);
  EXPECT_EQ(Peek(0x000006), 0x33);
  // The address registers still hold what the last Peek wrote, so a read of the data port does not
  // move the address on.
  EXPECT_EQ(Read16(0x43), 0x0006);
  EXPECT_EQ(Read8(0x44), 0x00);
}

// A block of the PC's memory goes into DRAM by DMA: the 8237's channel 1
// programmed for a read transfer, 42h the DRAM address / 16, 41h's start.
// Its end reads once in 41h; the channel masks itself at its terminal count;
// the inverted top bit makes unsigned bytes signed; a masked channel moves nothing.
TEST_F(Ports, ABlockComesIntoDramByDmaOnChannelOne) {
  constexpr uint32_t kFrom = 0x23450;  // page 2, offset 3450h
  for (uint32_t i = 0; i < 300; ++i) machine_.memory()[kFrom + i] = static_cast<uint8_t>(i * 7);
  const auto program = [&](uint16_t count_minus_one) {
    machine_.Out8(0x0A, 4 | 1);  // mask channel 1
    machine_.Out8(0x0B, 0x48 | 1);
    machine_.Out8(0x0C, 0);
    machine_.Out8(0x02, 0x50);
    machine_.Out8(0x02, 0x34);
    machine_.Out8(0x83, 0x02);
    machine_.Out8(0x03, static_cast<uint8_t>(count_minus_one));
    machine_.Out8(0x03, static_cast<uint8_t>(count_minus_one >> 8));
    machine_.Out8(0x0A, 1);  // unmask
  };
  program(299);
  Write16(0x42, 0x1230);  // DRAM 12300h
  Write8(0x41, 0x01);
  EXPECT_EQ(Read8(0x41) & 0x40, 0x40) << "the transfer's end";
  EXPECT_EQ(Read8(0x41) & 0x40, 0) << "read once";
  for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(Peek(0x12300 + i), static_cast<uint8_t>(i * 7)) << i;
  EXPECT_EQ(Peek(0x12300 + 300), 0) << "no byte past the count";
  EXPECT_EQ(machine_.In8(0x08) & 0x02, 0x02) << "channel 1's terminal count";

  // The channel masked itself: a second start moves nothing.
  Write16(0x42, 0x2000);
  Write8(0x41, 0x01);
  EXPECT_EQ(Read8(0x41) & 0x40, 0);
  EXPECT_EQ(Peek(0x20000), 0);

  program(3);
  Write16(0x42, 0x2000);
  Write8(0x41, 0x81);  // the top bit inverted
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(Peek(0x20000 + i), static_cast<uint8_t>(i * 7 ^ 0x80)) << i;
}

TEST_F(Ports, AVoiceAtTheTopOfMemoryInterpolatesWithTheBottomAndWrapsThere) {
  Poke(0x0FFFFF, 0);
  Poke(0x000000, 100);
  Poke(0x000001, 100);
  TurnOn();
  // Half a byte a step; the end is the last byte plus 15/16, the most a 20-bit address holds.
  Start(0, {.start = 0x0FFFFF, .frequency = 512, .control = 3});
  // Start writes whole-byte addresses, and with the end at exactly FFFFFh the second position,
  // FFFFFh + 1/2, would lie past it. So the voice is set up stopped, its end gets the fraction
  // 1E0h/200h, and the next write starts it. The third position wraps to 0, below the end, so this
  // one-shot plays on.
  WriteAddress(0x04, 0x0FFFFF, 0x1E0);
  Write8(0x00, 0);
  const auto from = static_cast<size_t>(card_.frames_rendered());
  Run(200'000);
  EXPECT_EQ(host_.Left(from), 0);
  EXPECT_NEAR(host_.Left(from + 1), 50 * kUnit, 1) << "between FFFFFh and 0";
  EXPECT_NEAR(host_.Left(from + 2), 100 * kUnit, 1) << "at 0";
}

TEST_F(Ports, SixteenBitRegistersTakeTheirWordWhenTheHighByteArrives) {
  Select(3);
  Write16(0x01, 0x0400);
  machine_.Out8(kRegisterSelect, 0x01);
  machine_.Out8(kDataLow, 0x34);
  EXPECT_EQ(Read16(0x81), 0x0400) << "the low byte alone waits";
  // Read16 moved the register select to 81h, so 01h has to be selected again before the two bytes
  // go in.
  machine_.Out8(kRegisterSelect, 0x01);
  machine_.Out8(kDataLow, 0x34);
  machine_.Out8(kDataHigh, 0x12);
  EXPECT_EQ(Read16(0x81), 0x1234);
  Select(2);
  EXPECT_EQ(Read16(0x81), 0x0000) << "another voice's register set";
}

TEST_F(Ports, AWordWrittenToAnEightBitRegisterLeavesItsHighByte) {
  Select(0);
  Write16(0x07, 0x4E20);
  Write16(0x08, 0xDF80);
  EXPECT_EQ(Read8(0x87), 0x4E);
  EXPECT_EQ(Read8(0x88), 0xDF);
  machine_.Out8(kRegisterSelect, 0x88);
  EXPECT_EQ(machine_.In8(kDataLow), 0) << "an 8-bit register is the high byte only";
}

TEST_F(Ports, AddressesReadBackAsTheirRegisterPairs) {
  Select(5);
  WriteAddress(0x0A, 0x12345, 0x1AB);
  WriteAddress(0x02, 0x12345, 0x1FF);
  WriteAddress(0x04, 0xFFFFF, 0x1FF);
  // The high register holds address bits 19..7, the low one bits 6..0 above the fraction: 12345h
  // gives 246h and 8A00h, so the position reads 8BABh and the loop start 8BE0h.
  EXPECT_EQ(Read16(0x8A), 0x12345 >> 7);
  EXPECT_EQ(Read16(0x8B), (0x45 << 9) | 0x1AB) << "the position keeps all 9 fraction bits";
  EXPECT_EQ(Read16(0x83), (0x45 << 9) | 0x1E0) << "loop start and end keep the top 4";
  EXPECT_EQ(Read16(0x84), 0x1FFF);
  EXPECT_EQ(Read16(0x85), 0xFFE0);
}

TEST_F(Ports, AVoiceThatEndsWithItsInterruptEnabledFlagsIt) {
  TurnOn();
  EXPECT_EQ(machine_.In8(kBase + 6), 0);
  EXPECT_EQ(Read8(0x8F), 0xFF) << "nothing pending";
  Start(9, {.start = 0x10, .end = 0x14, .control = 0x20});
  Run(1'000'000);
  EXPECT_EQ(machine_.In8(kBase + 6), 0x20);
  // The order of these reads matters: the status at base + 6 can be read without losing the
  // interrupt, while reading 8Fh clears it and the status bit with it.
  EXPECT_EQ(Read8(0x8F), 0x20 | 0x40 | 9) << "voice 9, a wave interrupt (bit 7 low)";
  EXPECT_EQ(Read8(0x8F), 0xFF) << "cleared by the read";
  EXPECT_EQ(machine_.In8(kBase + 6), 0);
}

TEST_F(Ports, ResetStopsEveryVoiceAndKeepsTheMemory) {
  Poke(0x40, 0x5A);
  TurnOn();
  // DFh selects 32 voices, so the later CDh, with 617400 / 14 = 44100 Hz, can be put down to the
  // reset.
  Write8(0x0E, 0xDF);
  Start(4, {.start = 0x40, .loop_start = 0x40, .end = 0x50, .control = 8});
  Write8(0x4C, 0);
  Write8(0x4C, 7);
  Select(4);
  EXPECT_EQ(Read8(0x80) & 3, 3);
  EXPECT_EQ(Read16(0x89), 0);
  EXPECT_EQ(Read8(0x8E), 0xCD) << "fourteen voices again";
  EXPECT_EQ(card_.rate_hz(), 44100u);
  EXPECT_EQ(Peek(0x40), 0x5A);
}

}  // namespace
}  // namespace gus_test

namespace gus_test {
namespace {

// A machine and card powered on again (as the fuzzers reuse them) behave as
// new ones: the same sound from the same accesses, the same memory after.
using PowerOn = Card;

TEST_F(PowerOn, AMachineAndCardPoweredOnAgainPlayAsNewOnes) {
  const auto play = [this] {
    TurnOn();
    for (uint32_t a = 0; a < 64; ++a) Poke(a, static_cast<int8_t>(a * 4));
    Write8(0x0E, 0xC0 | 19);  // 20 voices: another output rate
    Start(3, {.start = 0, .loop_start = 8, .end = 60, .frequency = 3000, .control = 8});
    machine_.Out8(0x43, 0x36);  // the timer at another rate
    machine_.Out8(0x40, 0x00);
    machine_.Out8(0x40, 0x10);
    machine_.TypeKeys("q");
    Run(30'000'000);
  };
  play();
  const std::vector<int16_t> first = host_.pcm;
  const std::vector<uint32_t> first_rates = host_.rates;
  const uint64_t first_pictures = machine_.pictures();
  ASSERT_GT(first.size(), 1000u);
  Poke(0x80000, 0x55);  // more to forget
  machine_.Reset({});
  card_.PowerOn();
  host_.pcm.clear();
  host_.rates.clear();
  EXPECT_EQ(machine_.now(), 0);
  play();
  EXPECT_EQ(host_.pcm, first);
  EXPECT_EQ(host_.rates, first_rates);
  EXPECT_EQ(machine_.pictures(), first_pictures);
  EXPECT_EQ(Peek(0x80000), 0);

  vk::Machine fresh;  // the machine's own state, beside one never used
  vk::Gf1Card fresh_card(fresh, kBase);
  machine_.Reset({});
  card_.PowerOn();
  EXPECT_EQ(std::memcmp(machine_.memory(), fresh.memory(), vk::Machine::kAddressMask + 1), 0);
  EXPECT_EQ(std::memcmp(card_.dram(), fresh_card.dram(), vk::gf1::kDramBytes), 0);
  EXPECT_EQ(machine_.pit().NextEvent(), fresh.pit().NextEvent());
  EXPECT_EQ(machine_.pit().divisor(), fresh.pit().divisor());
  EXPECT_EQ(machine_.vga().NextEvent(), fresh.vga().NextEvent());
  EXPECT_EQ(machine_.vga().mode(), fresh.vga().mode());
  EXPECT_EQ(machine_.block_paragraphs(), fresh.block_paragraphs());
  EXPECT_FALSE(machine_.BiosKeyWaiting());
  EXPECT_TRUE(machine_.interrupts_enabled());
}

}  // namespace
}  // namespace gus_test
