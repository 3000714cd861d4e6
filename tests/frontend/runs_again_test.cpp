// One process runs the whole show again and again, each run on a fresh
// machine: the show's own state comes back to its load values at every
// start, so each run gives the golden record's pictures, music and sound
// (from its entry on, for a run from a running-order entry).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/cli/options.h"
#include "frontend/hosts/checkpoints.h"
#include "frontend/hosts/headless_host.h"
#include "frontend/hosts/session.h"
#include "tests/support/run_files.h"

namespace {

using vk_test::ReadAll;

std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

// Where two lists of rows first differ, or empty when they are the same.
std::string FirstDifference(const std::vector<std::string>& got,
                            const std::vector<std::string>& want) {
  const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  if (g == got.end() && w == want.end()) return "";
  return "row " + std::to_string(g - got.begin()) + " of " + std::to_string(got.size()) +
         " (want " + std::to_string(want.size()) + "):\n  got  " +
         (g == got.end() ? "(none)" : *g) + "\n  want " + (w == want.end() ? "(none)" : *w);
}

// A file of the golden record (scripts/golden.sh), uncompressed.
std::string Golden(const std::string& name) {
  return vk_test::Output("xz -dc " VK_SOURCE_DIR "/tests/golden/" + name + ".xz");
}

// The column of the picture trace named `name`.
size_t Column(const std::string& header, const std::string& name) {
  std::istringstream in(header);
  size_t i = 0;
  for (std::string field; std::getline(in, field, '\t'); ++i)
    if (field == name) return i;
  return SIZE_MAX;
}

std::string Field(const std::string& row, size_t column) {
  std::istringstream in(row);
  std::string field;
  for (size_t i = 0; std::getline(in, field, '\t'); ++i)
    if (i == column) return field;
  return "";
}

struct RunOutputs {
  std::vector<std::string> trace, music;
  std::string samples;  // the WAV's, without its header
};

// One run in this process, answering the dialogue with `keys`, kept from
// `start_entry` on (0: from power-on). With `saved`, each entry's start is
// saved there; with `resumed` too, the run goes on from the latest saved
// one before `start_entry` instead of from power-on.
RunOutputs RunHere(const std::string& keys, int start_entry, vk::Checkpoints* saved = nullptr,
                   bool resumed = false) {
  // Each test's own files: ctest runs the tests side by side.
  const std::string dir = ::testing::TempDir() + "/vk_runs_again_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                          keys + std::to_string(start_entry) + (resumed ? "r_" : "_");
  std::vector<std::string> args = {"--headless",      "--type",          keys,
                                   "--trace",         dir + "trace.tsv", "--music-trace",
                                   dir + "music.tsv", "--wav",           dir + "sound.wav"};
  if (start_entry != 0) args.insert(args.end(), {"--start-entry", std::to_string(start_entry)});
  std::string error;
  const std::optional<vk::Options> options = vk::ParseOptions(args, error);
  EXPECT_TRUE(options) << error;
  if (!options) return {};
  {
    vk::Session session(*options);
    vk::HeadlessHost host(*options);
    const vk::Checkpoint* from = nullptr;
    if (saved && resumed) {
      from = saved->Before(vk::StartPoint(start_entry));
      EXPECT_TRUE(from && from->entry == start_entry) << "nothing saved for " << start_entry;
    } else {
      session.SaveRunsInto(saved);
    }
    EXPECT_EQ(session.Run(host, from), 0);
    host.Finish();
  }
  const std::string wav = ReadAll(dir + "sound.wav");
  return {Rows(ReadAll(dir + "trace.tsv")), Rows(ReadAll(dir + "music.tsv")),
          wav.size() > 44 ? wav.substr(44) : std::string()};
}

std::string Sha256(const std::string& bytes, const std::string& dir) {
  const std::string path = dir + "/vk_runs_again_samples";
  { std::ofstream(path, std::ios::binary) << bytes; }
  return vk_test::Output("sha256sum " + path + " | cut -d' ' -f1");
}

// The rows of a run from an entry: the header, then the whole run's rows
// from the first picture at which the entry has begun.
std::vector<std::string> TraceFromEntry(const std::vector<std::string>& whole, int entry) {
  if (whole.empty()) return {};
  const size_t column = Column(whole[0], "entry");
  if (column == SIZE_MAX) return {};
  auto first = std::find_if(whole.begin() + 1, whole.end(), [&](const std::string& row) {
    return std::stoi(Field(row, column)) >= entry;
  });
  std::vector<std::string> rows = {whole[0]};
  rows.insert(rows.end(), first, whole.end());
  return rows;
}

struct GoldenCase {
  std::vector<std::string> trace, music;
  std::string sound_hash;
};

GoldenCase ReadGolden(const std::string& name) {
  return {Rows(Golden(name + ".trace.tsv")), Rows(Golden(name + ".music.tsv")),
          Golden(name + ".wav.sha256")};
}

// A run kept from `entry` on shows, plays and sounds what the whole run
// did from that entry's first picture.
void ExpectTailOf(const RunOutputs& whole, const GoldenCase& sound, const RunOutputs& from,
                  int entry) {
  const std::vector<std::string> want = TraceFromEntry(sound.trace, entry);
  ASSERT_GT(want.size(), 100u) << entry;
  ASSERT_LT(want.size() + 100, sound.trace.size()) << entry;
  EXPECT_EQ(FirstDifference(from.trace, want), "") << "from entry " << entry;
  // The music and the sound: the tail of the whole run's, begun at the same picture.
  ASSERT_GT(from.music.size(), 100u) << entry;
  ASSERT_LT(from.music.size(), sound.music.size()) << entry;
  std::vector<std::string> music_tail = {sound.music[0]};
  music_tail.insert(music_tail.end(), sound.music.end() - static_cast<long>(from.music.size() - 1),
                    sound.music.end());
  EXPECT_EQ(FirstDifference(from.music, music_tail), "") << "from entry " << entry;
  ASSERT_GT(from.samples.size(), 44'100u * 4) << entry;
  ASSERT_LT(from.samples.size(), whole.samples.size()) << entry;
  EXPECT_TRUE(whole.samples.compare(whole.samples.size() - from.samples.size(), from.samples.size(),
                                    from.samples) == 0)
      << "from entry " << entry;
}

// A mute run first: its flag must not outlast it. Then the whole show with
// sound, and the show from two entries, each kept from its entry on.
TEST(RunsAgain, RunsInOneProcessEachGiveTheGoldenRecord) {
  unsetenv("ULTRASND");  // as the golden record was made
  const GoldenCase mute = ReadGolden("mute"), sound = ReadGolden("sound");
  ASSERT_GT(sound.trace.size(), 1000u);
  ASSERT_GT(sound.music.size(), 1000u);

  const RunOutputs muted = RunHere("n", 0);
  EXPECT_EQ(FirstDifference(muted.trace, mute.trace), "") << "mute";
  EXPECT_EQ(FirstDifference(muted.music, mute.music), "") << "mute";
  EXPECT_EQ(Sha256(muted.samples, ::testing::TempDir()), mute.sound_hash) << "mute";

  const RunOutputs whole = RunHere("y", 0);
  EXPECT_EQ(FirstDifference(whole.trace, sound.trace), "");
  EXPECT_EQ(FirstDifference(whole.music, sound.music), "");
  EXPECT_EQ(Sha256(whole.samples, ::testing::TempDir()), sound.sound_hash);

  for (const int entry : {3, 6}) ExpectTailOf(whole, sound, RunHere("y", entry), entry);
}

// A run saved as each entry began goes on from there as the whole run went
// on: the pictures, the music and the sound from that entry on, for every
// entry, each resumed in a session of its own after runs that changed everything.
TEST(RunsAgain, RunsGoingOnFromEachEntrysStartGiveTheWholeRunsRest) {
  unsetenv("ULTRASND");
  const GoldenCase sound = ReadGolden("sound");
  vk::Checkpoints saved([] { return vk::Nanos{0}; });
  const RunOutputs whole = RunHere("y", 0, &saved);
  EXPECT_EQ(FirstDifference(whole.trace, sound.trace), "");
  for (int entry = 7; entry >= 2; --entry)
    ExpectTailOf(whole, sound, RunHere("y", entry, &saved, /*resumed=*/true), entry);
}

}  // namespace
