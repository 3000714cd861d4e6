// The three text screens, run through the running order on a machine whose
// timer counts one row per tick (about 55 ms, four frames).
#include "effects/text_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <vector>

#include "gfx/screen.h"
#include "gfx/text.h"
#include "part_machine.h"
#include "platform/keyboard.h"
#include "startup/running_order.h"

namespace {

// What one displayed picture showed.
struct Seen {
  uint16_t entry;
  uint16_t clock;            // PartClock when it was displayed
  std::bitset<200> letters;  // rows holding a font value (16 or more)
  bool grain;                // rows 2..197 hold something
  bool below64;              // every pixel is below 64
};

struct Recorder : vk::Host {
  std::vector<Seen> seen;
  void OnPicture(const vk::Picture& p) override {
    if (p.mode != vk::VideoMode::kGraphics320x200 || show::runningOrder.RunningEntry == 0) return;
    Seen s{show::runningOrder.RunningEntry, show::clocks.PartClock, {}, false, true};
    for (int i = 0; i < 64000; ++i) {
      const uint8_t v = p.pixels[i];
      if (v >= 16) s.letters[i / 320] = true;
      if (v >= 64) s.below64 = false;
      if (v != 0 && i >= 640 && i < 198 * 320) s.grain = true;
    }
    seen.push_back(s);
  }
  bool WaitForKey(vk::Machine&) override { return false; }
};

class TextScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    parts_.machine.set_host(&recorder_);
    parts_.MoveClocks();
    // Each frame waits for one retrace to begin: count the waits that ended.
    parts_.machine.ObservePorts(pc::kInputStatus1Port, 1,
                                [this](vk::Nanos, uint16_t, bool, int, uint16_t v) {
                                  const bool retrace = (v & pc::kStatusVerticalRetrace) != 0;
                                  if (retrace && !in_retrace_) ++frames_;
                                  in_retrace_ = retrace;
                                });
  }
  // Runs these entries of the running order; returns the frames shown.
  uint64_t Run(std::initializer_list<int> entries) {
    std::vector<show::PartEntry> order;
    for (int e : entries) order.push_back(show::RunningOrder[e - 1]);
    order.push_back({-1, nullptr, nullptr, nullptr, nullptr});
    frames_ = 0;
    show::RunOrder(order.data());
    return frames_;
  }
  // Pictures of the order's `place`-th entry that show its frames (its first
  // picture may still show the screen from before the part).
  std::vector<Seen> Frames(uint16_t place) const {
    std::vector<Seen> out;
    for (const Seen& s : recorder_.seen)
      if (s.entry == place && s.grain) out.push_back(s);
    return out;
  }

  Recorder recorder_;
  parts::PartMachine parts_;
  bool in_retrace_ = false;
  uint64_t frames_ = 0;
};

// A picture displayed at clock c shows a frame built at c - 1 or c.
constexpr int kLag = 1;

// Rows where a text shows, by the clock at which its picture was displayed:
// never at or before `absent_until`, always from `shown_from` to `shown_to`,
// never from `absent_from` on.
struct Window {
  int row;
  int absent_until, shown_from, shown_to, absent_from;
};

void ExpectWindows(const std::vector<Seen>& frames, std::initializer_list<Window> windows) {
  ASSERT_FALSE(frames.empty());
  for (const Window w : windows)
    for (const Seen& s : frames) {
      if (s.clock <= w.absent_until || s.clock >= w.absent_from) {
        EXPECT_FALSE(s.letters[w.row]) << "row " << w.row << " at clock " << s.clock;
      } else if (s.clock >= w.shown_from + kLag && s.clock <= w.shown_to) {
        EXPECT_TRUE(s.letters[w.row]) << "row " << w.row << " at clock " << s.clock;
      }
    }
}

TEST_F(TextScreens, TheOpeningShowsGrainAloneUntilRow61ThenItsThreeWords) {
  show::screen.WorkBuffer0.fill(0xAB);
  show::screen.WorkBuffer3.fill(0xCD);
  Run({1});
  const std::vector<Seen> frames = Frames(1);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().letters.count(), 0u);  // the first frame: grain only
  ExpectWindows(frames,
                {{130, 60, 61, 124, 9999}, {150, 64, 65, 124, 9999}, {170, 92, 93, 124, 9999}});
  for (const Seen& s : frames) {
    EXPECT_TRUE(s.below64);
    EXPECT_LE(s.letters.count(), 36u);  // three lines of 12 rows, nothing else
  }
  EXPECT_GE(show::clocks.PartClock, 124);
  EXPECT_LE(show::clocks.PartClock, 125);
  // The tunnel's tables in WorkBuffer0 and WorkBuffer3 survive the text screens.
  EXPECT_TRUE(std::all_of(show::screen.WorkBuffer0.begin(), show::screen.WorkBuffer0.end(),
                          [](uint8_t v) { return v == 0xAB; }));
  EXPECT_TRUE(std::all_of(show::screen.WorkBuffer3.begin(), show::screen.WorkBuffer3.end(),
                          [](uint8_t v) { return v == 0xCD; }));
}

TEST_F(TextScreens, TheInterludeShowsItsWordsFromRow1AndSceneFrom5To40) {
  Run({3});
  ExpectWindows(Frames(1),
                {{130, 0, 1, 68, 9999}, {170, 0, 1, 68, 9999}, {10, 4, 5, 40, 40 + kLag + 1}});
  EXPECT_GE(show::clocks.PartClock, 68);
}

TEST_F(TextScreens, HeldEscEndsEntries1And3AfterOneFrameEach) {
  parts_.machine.ScheduleKey({0, vk::kScanEsc, true});
  EXPECT_EQ(Run({1, 3}), 2u);
  EXPECT_LE(show::clocks.PartClock, 1);
}

TEST_F(TextScreens, TheClosingIgnoresEscAndShowsItsLinesInTheirRows) {
  parts_.machine.ScheduleKey({0, vk::kScanEsc, true});
  EXPECT_GT(Run({7}), 256u * 3);  // about four frames a row, all 256 rows
  EXPECT_GE(show::clocks.PartClock, 256);
  const std::vector<Seen> frames = Frames(1);
  // The greetings, each to row 100 (the first from row 5; a later one may
  // start under the wobbling line above it). Rows 80 and 120 are shared with
  // the closing lines and left out here.
  ExpectWindows(frames, {{20, 4, 5, 100, 100 + kLag + 1},
                         {40, -1, 9, 100, 100 + kLag + 1},
                         {60, -1, 17, 100, 100 + kLag + 1},
                         {100, -1, 25, 100, 100 + kLag + 1},
                         {140, -1, 33, 100, 100 + kLag + 1},
                         {160, -1, 37, 100, 100 + kLag + 1},
                         {180, -1, 41, 100, 100 + kLag + 1}});
  // The group's name (inked rows 70..80) and the year (rows 120..130) at step 200,
  // read where no greeting reaches once the greetings have settled.
  std::vector<Seen> settled;
  for (const Seen& s : frames)
    if (s.clock > 91) settled.push_back(s);
  ExpectWindows(settled,
                {{76, 100, 101, 140, 140 + kLag + 1}, {130, 110, 111, 150, 150 + kLag + 1}});
  for (const Seen& s : frames) {
    EXPECT_TRUE(s.below64);
    if (s.clock >= 150 + kLag + 1) {
      EXPECT_EQ(s.letters.count(), 0u) << s.clock;
    }
  }
}

}  // namespace
