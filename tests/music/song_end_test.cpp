// A song's end as a module player hears it: the first time the replay comes
// round to a row it has played. Timed through the module player, mute.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/cli/options.h"
#include "frontend/module/module_pass.h"
#include "music_fixture.h"

namespace music_test {
namespace {

// Interrupts at 1 193 182 / 1193 Hz, the first module tick on the 21st. The
// show's rules then take one every 20 interrupts; ProTracker's come at 50 a
// second exactly, each on the interrupt nearest its time.
constexpr double kInterruptSeconds = 1193.0 / 1'193'182.0;

double SecondsOfTicks(int module_ticks, bool show_rules) {
  if (show_rules) return (21 + 20.0 * module_ticks) * kInterruptSeconds;
  return 21 * kInterruptSeconds + module_ticks / 50.0;
}

class SongEnd : public MusicTest {
 protected:
  vk::SongPass Play(const ModuleBuilder& b, bool show_rules = false,
                    uint32_t longest_ticks = 3'600'000) {
    module_ = b.Build();
    vk::Options options;
    options.show_replay = show_rules;
    class Deaf final : public vk::Host {
      bool WaitForKey(vk::Machine&) override { return false; }
    } deaf;
    return vk::PlaySongAlone(module_, options, deaf, vk::PassSound::kMute, longest_ticks);
  }
};

ModuleBuilder TwoOrders() {
  ModuleBuilder b;
  b.tag = "M.K.";
  b.channels = 4;
  b.song_length = 2;
  b.order = {0, 1};
  b.restart = 0;
  b.At(1, 0, 0) = {};
  return b;
}

TEST_F(SongEnd, TheSongEndsWhereItComesRoundToARowItHasPlayed) {
  struct Case {
    const char* what;
    void (*edit)(ModuleBuilder&);
    bool show_rules;
    int module_ticks;  // the song's, at speed 6 unless it says
  };
  const Case cases[] = {
      {"two patterns, then the order list again", [](ModuleBuilder&) {}, false, 128 * 6},
      {"a jump back to the first entry from row 9 of the second",
       [](ModuleBuilder& b) {
         b.At(1, 9, 2) = {0, 0, 0xB, 0x00};
       },
       false, (64 + 10) * 6},
      {"a break into row 32 of the second pattern",
       [](ModuleBuilder& b) {
         b.At(0, 0, 1) = {0, 0, 0xD, 0x32};
       },
       false, (1 + 32) * 6},
      {"speed 3 from the first row",
       [](ModuleBuilder& b) {
         b.At(0, 0, 0) = {0, 0, 0xF, 3};
       },
       false, 128 * 3},
      // Rows 4 to 7 twice more: the loop is part of the song, not its end.
      {"a pattern loop of rows 4 to 7, played three times",
       [](ModuleBuilder& b) {
         b.At(0, 4, 0) = {0, 0, 0xE, 0x60};
         b.At(0, 7, 0) = {0, 0, 0xE, 0x62};
       },
       false, (128 + 8) * 6},
      {"the same under the show's rules, which have no pattern loop",
       [](ModuleBuilder& b) {
         b.At(0, 4, 0) = {0, 0, 0xE, 0x60};
         b.At(0, 7, 0) = {0, 0, 0xE, 0x62};
       },
       true, 128 * 6},
      {"a pattern delay of two rows",
       [](ModuleBuilder& b) {
         b.At(0, 10, 3) = {0, 0, 0xE, 0xE2};
       },
       false, (128 + 2) * 6},
      // F00 stops the song once its row has had its row tick.
      {"F00 on row 20",
       [](ModuleBuilder& b) {
         b.At(0, 20, 1) = {0, 0, 0xF, 0x00};
       },
       false, 20 * 6 + 1},
      {"F00 under the show's rules, which ignore it",
       [](ModuleBuilder& b) {
         b.At(0, 20, 1) = {0, 0, 0xF, 0x00};
       },
       true, 128 * 6},
  };
  for (const Case& c : cases) {
    ModuleBuilder b = TwoOrders();
    c.edit(b);
    const vk::SongPass pass = Play(b, c.show_rules);
    EXPECT_TRUE(pass.came_round) << c.what;
    // The pass ends on the row tick that comes round, a few port accesses
    // later; under ProTracker rules that tick is on an interrupt's grid.
    EXPECT_NEAR(pass.seconds, SecondsOfTicks(c.module_ticks, c.show_rules),
                c.show_rules ? 0.0005 : 0.0011)
        << c.what;
  }
}

TEST_F(SongEnd, ASongLongerThanTheLimitStopsThere) {
  ModuleBuilder b = TwoOrders();
  b.At(0, 0, 0) = {0, 0, 0xF, 31};  // 128 rows of 31 ticks: 79 s
  const vk::SongPass pass = Play(b, false, 10'000);
  EXPECT_FALSE(pass.came_round);
  EXPECT_NEAR(pass.seconds, 10.0, 0.01);
}

}  // namespace
}  // namespace music_test
