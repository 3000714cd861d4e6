// The music trace: one row per module tick, after the tick's processing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music_fixture.h"
#include "platform/host.h"

namespace music_test {
namespace {

class TraceKeeper final : public vk::Host {
 public:
  std::vector<std::string> names;
  std::vector<std::vector<int64_t>> rows;
  bool WantsTrace(const char* stream) const override { return std::string(stream) == "music"; }
  void OnTraceRow(const char* /*stream*/, const vk::TraceField* fields, size_t count) override {
    if (names.empty())
      for (size_t i = 0; i < count; ++i) names.push_back(fields[i].name);
    rows.emplace_back();
    for (size_t i = 0; i < count; ++i) rows.back().push_back(fields[i].value);
  }
  bool WaitForKey(vk::Machine&) override { return false; }
};

class MusicTrace : public MusicTest {
 protected:
  TraceKeeper Run(const ModuleBuilder& b, bool mute, int interrupts) {
    SetUp();
    TraceKeeper keeper;
    machine_->set_host(&keeper);
    Load(b, mute);
    show::InstallTimer();
    RunInterrupts(interrupts);
    show::RemoveTimer();
    machine_->set_host(nullptr);
    return keeper;
  }
};

ModuleBuilder Song() {
  ModuleBuilder b;
  b.AddSample(300, 40).finetune = 0;
  b.song_length = 2;
  b.order = {1, 0};
  b.At(1, 0, 0) = {1, 428, 0xF, 2};
  b.At(1, 1, 3) = {1, 214, 0x4, 0x44};
  b.At(1, 2, 3) = {0, 0, 0xF, 0x80};
  b.At(1, 3, 0) = {0, 0, 0xD, 0x10};
  return b;
}

TEST_F(MusicTrace, OneRowPerModuleTickWithThePositionAndEveryChannel) {
  const TraceKeeper t = Run(Song(), false, 20 * 10);
  ASSERT_EQ(t.names.size(), 7u + 4 * 8);
  EXPECT_EQ(t.names[0], "tick");
  EXPECT_EQ(t.names[6], "rate_hz");
  EXPECT_EQ(t.names[7], "p0");
  EXPECT_EQ(t.names[10], "f0_x1024");  // the card's step per output sample, times 1024
  EXPECT_EQ(t.names[38], "f7_x1024");
  ASSERT_EQ(t.rows.size(), 10u);  // ticks on interrupts 21, 41, ... 181; 200 is none
  // tick order pattern row tickinrow speed rate p0 v0 s0 f0
  const std::vector<int64_t> first = {0, 0, 1, 0, 0, 2, 50, 428, 40, 1, 194};
  EXPECT_EQ(std::vector<int64_t>(t.rows[0].begin(), t.rows[0].begin() + 11), first);
  EXPECT_EQ(t.rows[1][4], 1);   // tickinrow
  EXPECT_EQ(t.rows[2][3], 1);   // row 1
  EXPECT_EQ(t.rows[4][6], 51);  // F80 on row 2
  EXPECT_EQ(t.rows[6][3], 3);
  EXPECT_EQ(t.rows[8][1], 1);  // D10: order entry 1 (pattern 0) from row 10
  EXPECT_EQ(t.rows[8][2], 0);
  EXPECT_EQ(t.rows[8][3], 10);
}

TEST_F(MusicTrace, MuteGivesTheSameSongPositionAndSamples) {
  const TraceKeeper sound = Run(Song(), false, 3000);
  const TraceKeeper mute = Run(Song(), true, 3000);
  ASSERT_EQ(sound.rows.size(), mute.rows.size());
  for (size_t r = 0; r < sound.rows.size(); ++r) {
    // Volumes and frequencies come from the sample tables and FrequencyTable,
    // which stay empty when mute.
    for (size_t i = 0; i < sound.names.size(); ++i) {
      const char kind = sound.names[i][0];
      if (i < 7 || kind == 's' || kind == 'p') {
        EXPECT_EQ(sound.rows[r][i], mute.rows[r][i]) << sound.names[i] << " tick " << r;
      }
    }
  }
}

TEST_F(MusicTrace, NothingIsReportedToAHostThatDoesNotAsk) {
  struct Deaf final : vk::Host {
    int rows = 0;
    void OnTraceRow(const char*, const vk::TraceField*, size_t) override { ++rows; }
    bool WaitForKey(vk::Machine&) override { return false; }
  } deaf;
  machine_->set_host(&deaf);
  Load(Song());
  show::InstallTimer();
  RunInterrupts(100);
  EXPECT_FALSE(show::musicTrace.MusicTraceOn);
  EXPECT_EQ(deaf.rows, 0);
  machine_->set_host(nullptr);
}

}  // namespace
}  // namespace music_test
