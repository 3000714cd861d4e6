// The running order's rules, with stand-in frame routines.
#include "startup/running_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/screen.h"
#include "gfx/text.h"
#include "music/clocks.h"
#include "platform/machine.h"

namespace {

// Runs short, made-up orders through RunOrder and records what a part sees, then checks the
// colours of the real palettes. StandInFrame takes the place of a part's frame routine: it adds a
// PartLog to g_parts, shows frames and moves PartClock on by one row a frame until the part is
// over or a tested Esc ends it. The tests read g_parts afterwards, in the order the parts ran. The
// fixture binds a new machine and empties that shared log before a test starts.
struct PartLog {
  int frames = 0;
  bool palette_in_force_at_first_frame = false;
  const show::TextScript* script = nullptr;
};
std::vector<PartLog> g_parts;

// One row passes per frame, as if the interrupt counted it.
template <bool kEscTest>
void StandInFrame() {
  g_parts.emplace_back();
  // The reference stays valid because g_parts does not grow again until this routine has returned.
  PartLog& log = g_parts.back();
  log.script = show::text.CurrentScript;
  for (;;) {
    if (log.frames == 0) {
      // Looks at the DAC before anything is shown. The colours are compared with the palette of
      // entry 5 of the real order, not of the order under test, so the flag only means something
      // for a part that is given the same colours. The mask is there because the DAC keeps six
      // bits.
      const auto& dac = vk::CurrentMachine().vga().dac();
      log.palette_in_force_at_first_frame = true;
      for (int i = 0; i < 768; ++i)
        if (dac[i] != ((*show::RunningOrder[5].PartPalette)[i] & 0x3F))
          log.palette_in_force_at_first_frame = false;
    }
    ++log.frames;
    show::WaitRetrace();
    show::ShowFrame(show::screen.WorkBuffer1);
    // Esc and the clock are both tested after the frame is shown, so a part shows at least one
    // frame even with end row 0 or with Esc already down. With end row 5 the clock goes from 0 to
    // 5 in five frames.
    if (kEscTest && show::EscHeld()) return;
    ++show::clocks.PartClock;
    if (show::PartOver()) return;
  }
}

const show::TextScript* const kSomeScript = reinterpret_cast<const show::TextScript*>(&g_parts);

class RunningOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    vk::BindMachine(&machine_);
    machine_.BiosSetMode(0x13);
    g_parts.clear();
  }
  vk::Machine machine_;
};

TEST_F(RunningOrder, EveryEntryShowsAFrameAndEndsAtItsRow) {
  const show::PartEntry order[] = {
      {0, nullptr, nullptr, &show::TrackPalette, &StandInFrame<true>},
      {5, nullptr, kSomeScript, &show::TrackPalette, &StandInFrame<false>},
      {-1, nullptr, nullptr, nullptr, nullptr},
  };
  show::RunOrder(order);
  ASSERT_EQ(g_parts.size(), 2u);
  EXPECT_EQ(g_parts[0].frames, 1);  // end row 0: already reached, still one frame
  EXPECT_EQ(g_parts[1].frames, 5);
  EXPECT_EQ(g_parts[0].script, nullptr);
  EXPECT_EQ(g_parts[1].script, kSomeScript);
  EXPECT_EQ(show::runningOrder.RunningEntry, 0);
}

TEST_F(RunningOrder, HeldEscEndsOnlyTheEntriesThatTestIt) {
  // No release is scheduled, so the key stays down through all three parts. The middle one ignores
  // it and runs its 40 rows, and the third still ends after one frame.
  machine_.ScheduleKey({0, vk::kScanEsc, true});
  const show::PartEntry order[] = {
      {40, nullptr, nullptr, nullptr, &StandInFrame<true>},
      {40, nullptr, nullptr, nullptr, &StandInFrame<false>},
      {40, nullptr, nullptr, nullptr, &StandInFrame<true>},
      {-1, nullptr, nullptr, nullptr, nullptr},
  };
  show::RunOrder(order);
  ASSERT_EQ(g_parts.size(), 3u);
  EXPECT_EQ(g_parts[0].frames, 1);
  EXPECT_EQ(g_parts[1].frames, 40);
  EXPECT_EQ(g_parts[2].frames, 1);
}

int g_inits = 0;
void CountInit() {
  ++g_inits;
}

TEST_F(RunningOrder, PaletteIsInForceBeforeTheFirstFrameAndTheClocksStartAfterTheSetUp) {
  g_inits = 0;
  show::clocks.TickCounter = 1234;
  show::clocks.PartClock = 77;
  const show::PartEntry order[] = {
      {1, &CountInit, nullptr, &show::TrackPalette, &StandInFrame<false>},
      {1, &CountInit, nullptr, &show::ClosingPalette, nullptr},  // no frame routine: passed over
      {-1, nullptr, nullptr, nullptr, nullptr},
  };
  show::RunOrder(order);
  EXPECT_EQ(g_inits, 2);
  ASSERT_EQ(g_parts.size(), 1u);
  EXPECT_TRUE(g_parts[0].palette_in_force_at_first_frame);
  // The second entry uploaded its palette though it showed nothing.
  EXPECT_EQ(machine_.vga().dac()[3], show::ClosingPalette[3]);
  EXPECT_EQ(show::clocks.TickCounter, 0u);
}

TEST(Palettes, TheDacShowsTheLowSixBitsOfTunnelEntry255) {
  vk::Machine m;
  vk::BindMachine(&m);
  show::SetPalette(show::TunnelPalette);
  // The stored 64 needs a seventh bit, and 64 & 63 is 0, while the blue value 31 passes unchanged.
  EXPECT_EQ(m.vga().dac()[255 * 3 + 0], 0);
  EXPECT_EQ(m.vga().dac()[255 * 3 + 1], 0);
  EXPECT_EQ(m.vga().dac()[255 * 3 + 2], 31);
}

TEST(Palettes, FormulaValues) {
  struct Case {
    const show::Palette* palette;
    int entry;
    uint8_t r, g, b;
  };
  for (const Case c :
       {Case{&show::TextPalette, 0, 0, 0, 0}, Case{&show::TextPalette, 1, 5, 5, 5},
        Case{&show::TextPalette, 48, 44, 44, 44}, Case{&show::TextPalette, 200, 63, 63, 63},
        Case{&show::TunnelPalette, 0, 1, 1, 0}, Case{&show::TunnelPalette, 4, 2, 2, 0},
        Case{&show::TunnelPalette, 24, 2, 2, 3}, Case{&show::TunnelPalette, 248, 41, 41, 31},
        Case{&show::TrackPalette, 16, 0, 16, 0}, Case{&show::TrackPalette, 17, 1, 17, 1},
        Case{&show::TrackPalette, 63, 62, 63, 62}, Case{&show::ClosingPalette, 0, 8, 0, 0},
        Case{&show::ClosingPalette, 127, 63, 32, 32}, Case{&show::ClosingPalette, 191, 63, 63, 63},
        Case{&show::ClosingPalette, 255, 63, 63, 0}}) {
    const show::Palette& p = *c.palette;
    EXPECT_EQ(p[c.entry * 3], c.r) << c.entry;
    EXPECT_EQ(p[c.entry * 3 + 1], c.g) << c.entry;
    EXPECT_EQ(p[c.entry * 3 + 2], c.b) << c.entry;
  }
}

// The track palette's free entries show the previous part's last picture,
// drawn in the tunnel palette, for one retrace: a dark green fade of it, as
// bright as the tunnel colour it stands for (as the DAC shows it) and never
// brighter than the flight's own quarter-level green.
TEST(Palettes, TrackGhostIsADarkGreenFadeOfTheTunnelColours) {
  // The weights add up to 1000, which keeps the sum in whole numbers. Masking comes first: entry
  // 255, stored as (64, 64, 31), counts as 114 * 31 = 3534 and so ranks among the dark colours.
  const auto brightness = [](const show::Palette& p, int i) {
    return 299 * (p[i * 3] & 63) + 587 * (p[i * 3 + 1] & 63) + 114 * (p[i * 3 + 2] & 63);
  };
  const show::Palette& ghost = show::TrackPalette;
  for (int i = 64; i < 256; ++i) {
    EXPECT_LE(ghost[i * 3 + 1], 20) << i;
    // Whole-number division: green 20 allows at most 5 of red, and green below 4 allows none.
    EXPECT_LE(ghost[i * 3], ghost[i * 3 + 1] / 4) << i;
    EXPECT_EQ(ghost[i * 3], ghost[i * 3 + 2]) << i;
    for (int j = 64; j < 256; ++j)
      if (brightness(show::TunnelPalette, i) < brightness(show::TunnelPalette, j)) {
        // Only strictly darker pairs are compared, so equally bright tunnel colours may get
        // different greens. ASSERT stops at the first wrong pair instead of reporting thousands.
        ASSERT_LE(ghost[i * 3 + 1], ghost[j * 3 + 1]) << i << " " << j;
      }
  }
  EXPECT_EQ(ghost[254 * 3 + 1], 20);  // the tunnel's palest
  EXPECT_LE(ghost[255 * 3 + 1], 2);   // stored (64, 64, 31), shown dark blue
  EXPECT_LT(ghost[64 * 3 + 1], ghost[200 * 3 + 1]);
}

}  // namespace
