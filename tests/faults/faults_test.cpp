// The whole program, run headless, when what is around it fails: a module
// that is no module, outputs that cannot be made or fill the disk, an encoder
// that dies, a signal mid-show.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program.h"
#include "tests/support/run_files.h"

namespace {

using vk_test::ExpectCompleteWav;
using vk_test::Lines;
using vk_test::ReadAll;

namespace fs = std::filesystem;

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Lines with something on them (a dialogue cut off mid-line is ended first).
int TextLines(const std::string& text) {
  int n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) n += !line.empty();
  return n;
}

// Every test's files in a directory of its own, made empty.
std::string Dir() {
  const std::string dir = ::testing::TempDir() + "/vk_faults_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

struct Outcome {
  int status = -1;  // the exit status, or -1 if a signal ended it
  std::string out, err;
};

// The program, headless, with its output in `dir`.
std::unique_ptr<vk_test::Program> Start(const std::string& dir, const std::string& args,
                                        const vk_test::Program::Setup& setup = {}) {
  return std::make_unique<vk_test::Program>(std::string(VK_BINARY) + " --headless " + args,
                                            dir + "/stdout", dir + "/stderr", setup);
}

Outcome RunToEnd(const std::string& dir, const std::string& args,
                 const vk_test::Program::Setup& setup = {}) {
  const auto p = Start(dir, args, setup);
  const int status = p->Wait();
  return {status, p->out(), p->err()};
}

TEST(Faults, AModuleThatIsNoModuleIsOneLineAndNothingStarts) {
  const std::string dir = Dir();
  const std::string song = ReadAll(std::string(VK_SOURCE_DIR) + "/data/song.mod");
  ASSERT_GT(song.size(), 2000u);
  std::string noise(5000, '\0');
  uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  std::string bad_order = song;  // the order list names pattern 200
  bad_order[952] = static_cast<char>(200);
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"empty.mod", "", "too short"},
      {"noise.mod", noise, "not a module"},
      {"cut.mod", song.substr(0, 20000), "truncated"},  // inside its patterns
      {"dir.mod", "", "a directory"},
      {"bad-order.mod", bad_order, "pattern 200"},
      {"missing.mod", "", "cannot read"},
  };
  for (const Case& c : cases) {
    const std::string module = dir + "/" + c.name, wav = dir + "/w.wav";
    if (std::string(c.name) == "dir.mod")
      fs::create_directories(module);
    else if (std::string(c.name) != "missing.mod")
      WriteAll(module, c.bytes);
    const Outcome r = RunToEnd(dir, "--type y --module " + module + " --wav " + wav);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(Lines(r.err), 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(module), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;  // not even the banner
    EXPECT_FALSE(fs::exists(wav)) << c.name;
  }
}

TEST(Faults, AnOutputThatCannotBeMadeLeavesNoneOfTheOthers) {
  const std::string dir = Dir();
  struct Case {
    std::string args;
    std::vector<std::string> made;  // made when asked for, gone after the failure
    const char* says;
  };
  const std::string bad = "/nonexistent-dir/x";
  const std::vector<Case> cases = {
      {"--trace " + dir + "/t.tsv --wav " + bad, {"t.tsv"}, "cannot write"},
      {"--wav " + dir + "/w.wav --frames " + dir + "/frames --music-trace " + bad,
       {"w.wav", "frames"},
       "cannot write"},
      {"--gus-trace " + dir + "/g.tsv --trace " + dir + "/t.tsv --frames /proc/no-such-place",
       {"g.tsv", "t.tsv"},
       "frames directory"},
      {"--wav " + dir + "/w.wav --dump-tables " + dir + "/tables --music-trace " + bad,
       {"w.wav", "tables/tables.tsv"},
       "cannot write"},
  };
  for (const Case& c : cases) {
    const Outcome r = RunToEnd(dir, "--type y " + c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(Lines(r.err), 1) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    for (const std::string& f : c.made) EXPECT_FALSE(fs::exists(dir + "/" + f)) << c.args << f;
  }
}

TEST(Faults, ADiskThatFillsStopsWithOneLineAndTheFilesCompleteSoFar) {
  const std::string dir = Dir();
  const std::string wav = dir + "/w.wav", trace = dir + "/t.tsv";
  // Room for about six seconds of sound: the show is well under way by then.
  const rlim_t limit = 1 << 20;
  const Outcome r = RunToEnd(dir, "--type y --wav " + wav + " --trace " + trace,
                             {.env = {}, .file_limit = limit});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(TextLines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("cannot write " + wav + ": File too large"), std::string::npos) << r.err;
  const std::string w = ReadAll(wav);
  ExpectCompleteWav(w);
  EXPECT_LE(w.size(), limit);
  EXPECT_GT(w.size(), limit - 64 * 1024);  // all the sound that fitted was kept
  const std::string rows = ReadAll(trace);
  EXPECT_GT(Lines(rows), 10);
  EXPECT_EQ(rows.back(), '\n');

  const Outcome full = RunToEnd(dir, "--type y --wav /dev/full");
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(TextLines(full.err), 1) << full.err;
  EXPECT_NE(full.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
      << full.err;
}

TEST(Faults, AnEncoderThatDiesMidRecordingIsOneLineAndTheSoundIsKept) {
  const std::string dir = Dir();
  const std::string bin = dir + "/bin";
  fs::create_directories(bin);
  // Takes two pictures' worth (1600x1200 RGB), then gives up.
  WriteAll(bin + "/ffmpeg",
           "#!/bin/sh\nhead -c 11520000 >/dev/null\necho 'encoder gave up' >&2\nexit 1\n");
  fs::permissions(bin + "/ffmpeg", fs::perms::owner_all);
  const std::string video = dir + "/v.mp4", wav = dir + "/w.wav";
  const Outcome r = RunToEnd(dir, "--type y --video " + video + " --wav " + wav,
                             {.env = {{"PATH", bin + ":/usr/bin:/bin"}}, .file_limit = 0});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(TextLines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("ffmpeg could not encode " + video), std::string::npos) << r.err;
  EXPECT_NE(ReadAll(video + ".ffmpeg.log").find("encoder gave up"), std::string::npos);
  EXPECT_FALSE(fs::exists(video));
  EXPECT_FALSE(fs::exists(video + ".part-video.mp4"));
  EXPECT_FALSE(fs::exists(video + ".part-audio.wav"));
  ExpectCompleteWav(ReadAll(wav));
}

TEST(Faults, TermMidShowIsAStopLikeCtrlC) {
  const std::string dir = Dir();
  const std::string wav = dir + "/w.wav", trace = dir + "/t.tsv", music = dir + "/m.tsv",
                    card = dir + "/g.tsv";
  const auto show = Start(dir, "--type y --wav " + wav + " --trace " + trace + " --music-trace " +
                                   music + " --gus-trace " + card);
  // Mid-show: a few seconds of sound and music rows written (however fast
  // this build runs; the whole show lasts a minute of virtual time).
  ASSERT_TRUE(show->WaitUntil(
      [&] {
        std::error_code ec, ec2;
        return fs::file_size(wav, ec) > 800'000 && fs::file_size(music, ec2) > 0 && !ec && !ec2;
      },
      "a few seconds of sound"));
  show->Signal(SIGTERM);
  const Outcome r = {show->Wait(), show->out(), show->err()};
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_NE(r.err.find("stopped; the files so far are complete"), std::string::npos) << r.err;
  ExpectCompleteWav(ReadAll(wav));
  for (const std::string& path : {trace, music, card}) {
    const std::string rows = ReadAll(path);
    EXPECT_GT(Lines(rows), 10) << path;
    EXPECT_EQ(rows.back(), '\n') << path;
  }
}

}  // namespace
