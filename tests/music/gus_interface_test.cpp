// The show's side of the card: which ports it uses, GusPoke, FrequencyTable,
// and what GusInit leaves in a GF1.
#include <gtest/gtest.h>

#include <set>

#include "music/gus.h"
#include "platform/gus/gf1.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

// The machine is bound before the base port is set by hand, and the destructor body unbinds it
// while both members still exist, so the show is not left holding a pointer to a dead machine.
class GusInterface : public ::testing::Test {
 protected:
  GusInterface() : card_(machine_, 0x240) {
    vk::BindMachine(&machine_);
    show::gus.GusBase = 0x240;
  }
  ~GusInterface() override { vk::BindMachine(nullptr); }

  // The voice must be selected first, because the register read goes to the selected voice. An
  // 8-bit value arrives in the high byte, so callers shift it down by 8.
  uint16_t ReadVoice(int voice, uint8_t reg) {
    show::GusSelectVoice(static_cast<uint8_t>(voice));
    return show::GusRead16(reg);  // the low byte is 0 for an 8-bit register
  }
  // The address goes out in two parts: 65536 is sent as low word 0 and high byte 1. This moves the
  // card's address registers.
  uint8_t Peek(uint32_t address) {
    show::GusWrite16(show::kRegDramAddressLow, static_cast<uint16_t>(address));
    show::GusWrite8(show::kRegDramAddressHigh, static_cast<uint8_t>(address >> 16));
    return pc::In8(static_cast<uint16_t>(show::gus.GusBase + show::GusDramData));
  }

  // Declared before the card, which takes a reference to it when constructed.
  vk::Machine machine_;
  vk::Gf1Card card_;
};

TEST_F(GusInterface, AtBase240hInitAndPokeUseExactlyTheCardsSevenPorts) {
  std::set<uint16_t> ports;
  machine_.ObservePorts(0, 0xFFFF,
                        [&](vk::Nanos, uint16_t port, bool, int, uint16_t) { ports.insert(port); });
  show::GusInit();
  show::GusPoke(0x1234, 0x56);
  // Comparing whole sets fails on an extra port as well as on a missing one.
  EXPECT_EQ(ports, (std::set<uint16_t>{0x240, 0x246, 0x342, 0x343, 0x344, 0x345, 0x347}));
}

TEST_F(GusInterface, GusPokeCarriesOutOfTheLow16BitsIntoTheHighByte) {
  show::GusInit();
  // The return value is the next address to write, so an upload can chain calls across the 64 KB
  // line.
  EXPECT_EQ(show::GusPoke(65535, 0xAB), 65536u);
  EXPECT_EQ(show::GusPoke(65536, 0xCD), 65537u);
  EXPECT_EQ(Peek(65535), 0xAB);
  EXPECT_EQ(Peek(65536), 0xCD);
  EXPECT_EQ(Peek(0), 0x00) << "not wrapped into the first 64 KB";
}

TEST_F(GusInterface, GusInitBuildsFrequencyTable) {
  show::GusInit();
  for (int p = 0; p < 108; ++p) ASSERT_EQ(show::gus.FrequencyTable[p], 0) << p;
  struct Case {
    int period;
    uint16_t value;
  };
  // Doubling the period from 428 to 856 halves the value from 194 to 97.
  for (const Case c :
       {Case{108, 771}, Case{113, 737}, Case{428, 194}, Case{856, 97}, Case{907, 92}})
    EXPECT_EQ(show::gus.FrequencyTable[c.period], c.value) << c.period;
}

TEST_F(GusInterface, GusInitLeavesFourteenVoicesStoppedAtTheFloorWithTheFastRamp) {
  struct Sink : vk::Host {
    int64_t loud = 0;
    void OnAudio(const int16_t* s, size_t frames, uint32_t) override {
      for (size_t i = 0; i < 2 * frames; ++i) loud += s[i] != 0;
    }
    bool WaitForKey(vk::Machine&) override { return false; }
  } sink;
  machine_.set_host(&sink);
  show::GusInit();
  EXPECT_EQ(show::GusRead8(0x8E), 0xCD) << "14 active voices";
  EXPECT_EQ(card_.rate_hz(), 44100u);
  EXPECT_EQ(show::GusRead8(show::kRegReset), 7);
  for (int v = 0; v < 32; ++v) {
    EXPECT_EQ(ReadVoice(v, 0x80) >> 8 & 3, 3) << "voice stopped, voice " << v;
    EXPECT_EQ(ReadVoice(v, 0x8D) >> 8 & 3, 3) << "ramp stopped, voice " << v;
    if (v < 14) {
      EXPECT_EQ(ReadVoice(v, 0x89), 0x4E20) << v;
      EXPECT_EQ(ReadVoice(v, 0x86) >> 8, 0x3F) << v;
    }
  }
  // 10 ms at 44100 Hz is 441 frames, just over the bound; without it, silence would also pass if
  // nothing had been rendered.
  machine_.Advance(10'000'000);
  card_.RenderUntil(machine_.now());
  EXPECT_GT(card_.frames_rendered(), 440);
  EXPECT_EQ(sink.loud, 0) << "the line output stays off until the mix control turns it on";
}

}  // namespace
