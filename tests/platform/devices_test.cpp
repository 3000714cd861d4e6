// The emulated PC as hardware: given these port accesses, the device does this.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

using vk::Machine;
using vk::Nanos;

TEST(PortBus, OpenPortsReadFFAndEveryAccessCostsBusTime) {
  Machine m;
  const Nanos t0 = m.now();
  EXPECT_EQ(m.In8(0x300), 0xFF);
  EXPECT_EQ(m.In16(0x300), 0xFFFF);
  m.Out8(0x300, 0x12);
  m.Out16(0x300, 0x1234);
  // A 16-bit access costs the same as an 8-bit one: four accesses, four bus times.
  EXPECT_EQ(m.now() - t0, 4 * m.config().bus_access_ns);
}

TEST(Dac, KeepsSixBitsAndAdvancesEveryThirdByte) {
  Machine m;
  m.Out8(vk::kDacWriteIndexPort, 254);
  // Three bytes fill one palette entry and then the index moves on, so six bytes fill entries 254
  // and 255 and the seventh lands in entry 0. The top two bits are dropped: 0xFF is kept as 0x3F
  // and 0x40 as 0.
  for (int v : {64, 64, 31, 0xFF, 0x40, 0x3F, 7}) m.Out8(vk::kDacDataPort, static_cast<uint8_t>(v));
  const auto& dac = m.vga().dac();
  EXPECT_EQ(dac[254 * 3 + 0], 0);  // 64 shows as 0
  EXPECT_EQ(dac[254 * 3 + 1], 0);
  EXPECT_EQ(dac[254 * 3 + 2], 31);
  EXPECT_EQ(dac[255 * 3 + 0], 0x3F);
  EXPECT_EQ(dac[255 * 3 + 1], 0);
  EXPECT_EQ(dac[255 * 3 + 2], 0x3F);
  EXPECT_EQ(dac[0], 7);  // the index wraps from 255 to 0
}

// Retrace k starts at k * 800 * 449 / 25.175 MHz and lasts two lines.
TEST(Vga, RetraceFollowsTheModeThirteenSchedule) {
  Machine m;
  // The division drops a fraction: a frame is 14,268,123.138 ns. Adding up whole-nanosecond frames
  // would fall about 35 us behind in an hour, so FrameTime must work from the frame number. That
  // product for 252310 frames does not fit 64 bits, hence the __int128 below.
  const Nanos frame = static_cast<Nanos>(359200LL * 1'000'000'000 / 25'175'000);
  EXPECT_EQ(m.vga().FrameTime(1), frame);
  // An hour of frames lands on the exact rational time: no drift.
  EXPECT_EQ(m.vga().FrameTime(252310), static_cast<Nanos>(static_cast<__int128>(252310) * 359200 *
                                                          1'000'000'000 / 25'175'000));
  // The clock stops 1 ns short of the retrace, and the port read's own bus time carries it over,
  // so the status is taken after the access has been charged.
  m.Advance(frame - 1);
  EXPECT_EQ(m.In8(vk::kInputStatus1Port) & vk::kStatusVerticalRetrace, vk::kStatusVerticalRetrace);
  m.Advance(61'000);  // 63 us into the 63.6 us pulse
  EXPECT_EQ(m.In8(vk::kInputStatus1Port) & vk::kStatusVerticalRetrace, vk::kStatusVerticalRetrace);
  m.Advance(1'000);
  EXPECT_EQ(m.In8(vk::kInputStatus1Port) & vk::kStatusVerticalRetrace, 0);
}

// The show's wait: out of any retrace, then into the next one.
void WaitRetrace() {
  // Without this first wait, a call made during a retrace would return at once, within the same
  // pulse.
  pc::WaitPort(vk::kInputStatus1Port, vk::kStatusVerticalRetrace, 0);
  pc::WaitPort(vk::kInputStatus1Port, vk::kStatusVerticalRetrace, vk::kStatusVerticalRetrace);
}

TEST(Vga, WaitingForRetraceReturnsAtTheStartOfTheNextOneEvenDuringOne) {
  Machine m;
  // The pc:: functions act on the bound machine, so binding has to come before the wait.
  vk::BindMachine(&m);
  WaitRetrace();
  const Nanos first = m.now();
  EXPECT_GE(first, m.vga().FrameTime(1));
  // The port is sampled once per bus access, so the wait can overshoot the retrace by at most one
  // access.
  EXPECT_LE(first, m.vga().FrameTime(1) + m.config().bus_access_ns);
  WaitRetrace();  // called right at a retrace's start: waits a whole frame
  EXPECT_GE(m.now(), m.vga().FrameTime(2));
  EXPECT_LE(m.now(), m.vga().FrameTime(2) + m.config().bus_access_ns);
  EXPECT_EQ(m.pictures(), 2u);
}

// Skipping idle turns gives exactly the time a turn-by-turn loop would.
TEST(Vga, SkippedWaitEndsWhereATurnByTurnLoopEnds) {
  Machine fast, slow;
  // The same odd offset on both machines keeps the reads out of step with the frame start, so a
  // skip that rounded differently would end at another time.
  fast.Advance(777);
  slow.Advance(777);
  vk::BindMachine(&fast);
  pc::WaitPort(vk::kInputStatus1Port, vk::kStatusVerticalRetrace, vk::kStatusVerticalRetrace);
  // This machine is polled directly and needs no binding; each turn costs one bus access.
  while (!(slow.In8(vk::kInputStatus1Port) & vk::kStatusVerticalRetrace)) {
  }
  EXPECT_EQ(fast.now(), slow.now());
}

// Handlers are plain functions without a context argument, so they count in globals that each test
// resets.
int g_ticks = 0;
void CountingHandler() {
  ++g_ticks;
  // Without this end-of-interrupt, IRQ 0 would stay in service and the count would stop at 1.
  vk::CurrentMachine().Out8(vk::kPicCommandPort, vk::kPicNonSpecificEoi);
}

TEST(Pit, InterruptRateFollowsTheDivisor) {
  struct Case {
    uint16_t divisor;
    int64_t expected_per_second;
  };
  // The timer clock of 1,193,182 Hz is divided by the divisor, and 0 stands for 65536: 18.2,
  // 1000.2 and 99.998 interrupts a second, of which the whole ones arrive within the second.
  for (const Case c : {Case{0, 18}, Case{1193, 1000}, Case{11932, 99}}) {
    Machine m;
    vk::BindMachine(&m);
    g_ticks = 0;
    // IRQ 0 arrives through vector 8.
    m.SetVector(8, m.AddressOf(&CountingHandler));
    // 0x36 selects channel 0, low byte then high byte, mode 3, so the two divisor writes must keep
    // that order.
    m.Out8(vk::kPitControlPort, 0x36);
    m.Out8(vk::kPitChannel0Port, static_cast<uint8_t>(c.divisor));
    m.Out8(vk::kPitChannel0Port, static_cast<uint8_t>(c.divisor >> 8));
    // The handlers run inside Advance, as the clock passes each timer edge.
    m.Advance(vk::kNanosPerSecond);
    EXPECT_EQ(g_ticks, c.expected_per_second) << "divisor " << c.divisor;
    EXPECT_EQ(m.pit().mode(), 3);
  }
}

TEST(Pit, BootsInModeThreeWithDivisor65536AndTheBiosCountsTicks) {
  Machine m;
  vk::BindMachine(&m);
  EXPECT_EQ(m.pit().divisor(), 65536u);
  EXPECT_EQ(m.Vector(8), Machine::kBiosTimerHandler);
  m.Advance(10 * vk::kNanosPerSecond);
  // Ten seconds hold 182.065 periods, so 182 have completed.
  EXPECT_EQ(m.bios_ticks(), 182u);     // 18.2065 Hz
  EXPECT_EQ(m.pic().in_service(), 0);  // the BIOS sent every end-of-interrupt
}

int g_entered = 0;
void SilentHandler() {
  ++g_entered;
}  // never acknowledges

TEST(Pic, NoFurtherIrqZeroUntilTheEndOfInterrupt) {
  Machine m;
  vk::BindMachine(&m);
  g_entered = 0;
  m.SetVector(8, m.AddressOf(&SilentHandler));
  m.Advance(vk::kNanosPerSecond);
  // About 18 edges pass in this second. The first enters the handler, and the others merge into a
  // single pending request.
  EXPECT_EQ(g_entered, 1);  // still in service: later edges wait in the request latch
  EXPECT_EQ(m.pic().in_service(), 1);
  // The clock is not advanced here: the command itself clears the in-service bit and delivers the
  // waiting request.
  m.Out8(vk::kPicCommandPort, vk::kPicNonSpecificEoi);  // the pending request is taken at once
  EXPECT_EQ(g_entered, 2);
}

TEST(Pic, InterruptsWaitWhileDisabled) {
  Machine m;
  vk::BindMachine(&m);
  g_ticks = 0;
  m.SetVector(8, m.AddressOf(&CountingHandler));
  m.DisableInterrupts();
  m.Advance(vk::kNanosPerSecond);
  EXPECT_EQ(g_ticks, 0);
  // Enabling delivers the latched request before the call returns.
  m.EnableInterrupts();
  EXPECT_EQ(g_ticks, 1);  // one latched request, however many edges passed
}

TEST(Dos, ResizeGrantedWhenTheMemoryExistsAndRefusedOtherwise) {
  struct Case {
    uint32_t memory_kb;
    bool granted;
  };
  // The block starts at the PSP, segment 1000h: 0x8800 paragraphs need 608 KB.
  for (const Case c : {Case{640, true}, Case{608, true}, Case{607, false}, Case{256, false}}) {
    vk::MachineConfig config;
    config.memory_kb = c.memory_kb;
    Machine m(config);
    // The block's end is 0x1000 + 0x8800 = 0x9800 paragraphs of 16 bytes, exactly 608 KB. Ending
    // right at the top of memory is allowed; one kilobyte less is not.
    EXPECT_EQ(m.DosResizeBlock(0x8800), c.granted) << c.memory_kb << " KB";
  }
}

TEST(Dos, EnvironmentBlockSitsAtThePspPointer) {
  vk::MachineConfig config;
  config.environment = {"A=1", "ULTRASND=240,1,1,11,5"};
  Machine m(config);
  // Offset 0x2C of the PSP holds the environment's segment, which times 16 gives the linear
  // address.
  const uint16_t segment = m.Peek16(uint32_t{m.psp_segment()} * 16 + 0x2C);
  const uint32_t at = uint32_t{segment} * 16;
  std::string block;
  // The block is read past its end and only the expected prefix is compared: the strings, each
  // closed by a zero, an empty string, a count word of 1 and the program's path.
  for (uint32_t i = 0; i < 64; ++i) block.push_back(static_cast<char>(m.Peek8(at + i)));
  const std::string expected =
      std::string("A=1\0ULTRASND=240,1,1,11,5\0\0\x01\0C:\\VORNALSK.EXE\0", 46);
  EXPECT_EQ(block.substr(0, expected.size()), expected);
}

TEST(Dos, EnvironmentDescribesTheMachinesCardUnlessTheHostHasOne) {
  using vk::BuildEnvironment;
  const auto own = BuildEnvironment(std::nullopt, 0x240);
  EXPECT_EQ(own.back(), "ULTRASND=240,1,1,11,5");
  // The host's setting wins even though it names another port than the card's 0x240.
  const auto host = BuildEnvironment(std::string("260,1,1,11,5"), 0x240);
  EXPECT_EQ(host.back(), "ULTRASND=260,1,1,11,5");
  const auto none = BuildEnvironment(std::nullopt, std::nullopt);
  // rfind from position 0 matches only at the start, so this is a prefix test: with neither host
  // setting nor card, no ULTRASND entry is made.
  for (const auto& s : none) EXPECT_NE(s.rfind("ULTRASND", 0), 0u);
}

struct ConsoleHost : vk::Host {
  std::string out;
  void OnConsole(uint8_t c) override { out.push_back(static_cast<char>(c)); }
  // False tells the machine that no key will come, which turns a read on an empty buffer into
  // NoKeyAvailable.
  bool WaitForKey(Machine&) override { return false; }
};

TEST(Dos, PrintWritesUpToTheDollarAndTheTextScreenFollows) {
  Machine m;
  ConsoleHost host;
  m.set_host(&host);
  m.DosPrint("AB\r\nC$D");
  EXPECT_EQ(host.out, "AB\r\nC");
  EXPECT_EQ(m.text_screen()[0], 'A');
  EXPECT_EQ(m.text_screen()[2], 'B');
  // A text cell is two bytes, character then attribute, so a row of 80 takes 160 bytes and this is
  // the first cell of row 1.
  EXPECT_EQ(m.text_screen()[160], 'C');
  EXPECT_EQ(m.cursor_row(), 1);
  EXPECT_EQ(m.cursor_column(), 1);
}

TEST(Dos, ConsoleScrollsAtTheBottom) {
  Machine m;
  for (int i = 0; i < 30; ++i) {
    char line[8];
    std::snprintf(line, sizeof line, "%02d\r\n$", i);
    m.DosPrint(line);
  }
  EXPECT_EQ(m.cursor_row(), 24);
  EXPECT_EQ(m.text_screen()[0], '0');  // line "06" is now the top row
  EXPECT_EQ(m.text_screen()[2], '6');
}

TEST(Dos, ReadKeyEchoesAndWaitsOnTheHostWhenTheBufferIsEmpty) {
  Machine m;
  ConsoleHost host;
  m.set_host(&host);
  m.TypeKeys("yq");
  EXPECT_EQ(m.DosReadKeyWithEcho(), 'y');
  EXPECT_EQ(m.DosReadKeyWithEcho(), 'q');
  EXPECT_EQ(host.out, "yq");
  // The third read finds nothing typed and asks the host, which has no key to give.
  EXPECT_THROW(m.DosReadKeyWithEcho(), vk::NoKeyAvailable);
}

TEST(Dos, LongTypedInputFeedsTheSmallBiosBufferAsItEmpties) {
  Machine m;
  const std::string typed = "abcdefghijklmnopqrstuvwxyz";
  // The BIOS ring holds 15 keys and 26 are typed, so the rest must wait and follow in order as the
  // reads make room.
  m.TypeKeys(typed);
  std::string got;
  for (size_t i = 0; i < typed.size(); ++i)
    got.push_back(static_cast<char>(m.DosReadKeyWithEcho()));
  EXPECT_EQ(got, typed);
}

TEST(Keyboard, ScriptedEventsLatchMakeAndBreakCodesAtTheirTimes) {
  Machine m;
  m.ScheduleKey({vk::kNanosPerSecond, vk::kScanEsc, true});
  m.ScheduleKey({2 * vk::kNanosPerSecond, vk::kScanEsc, false});
  EXPECT_EQ(m.In8(vk::kKeyboardDataPort), 0);
  // The earlier port read has already moved the clock a little, so this goes just past the key's
  // time.
  m.Advance(vk::kNanosPerSecond);
  EXPECT_EQ(m.In8(vk::kKeyboardDataPort), vk::kScanEsc);
  EXPECT_EQ(m.In8(vk::kKeyboardDataPort), vk::kScanEsc);  // it stays until the next event
  m.Advance(vk::kNanosPerSecond);
  // A release is the make code with the break bit set.
  EXPECT_EQ(m.In8(vk::kKeyboardDataPort), vk::kScanEsc | vk::kScanBreakBit);
}

TEST(Bios, ModeSetClearsTheScreen) {
  Machine m;
  m.BiosSetMode(0x13);
  m.screen()[100] = 5;
  // Setting the mode that is already active clears the picture too.
  m.BiosSetMode(0x13);
  EXPECT_EQ(m.screen()[100], 0);
  EXPECT_EQ(m.vga().mode(), vk::VideoMode::kGraphics320x200);
  m.DosPrint("X$");
  // Returning to text fills the cells with spaces, not zeros, and sends the cursor home.
  m.BiosSetMode(0x03);
  EXPECT_EQ(m.text_screen()[0], ' ');
  EXPECT_EQ(m.cursor_column(), 0);
}

}  // namespace
