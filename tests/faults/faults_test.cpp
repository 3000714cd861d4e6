// The whole program, run headless, when what is around it fails: a module
// that is no module, outputs that cannot be made or fill the disk, an encoder
// that dies, a signal mid-show.
#include <fcntl.h>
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

// What a failure may leave: no temporary, no empty file, no picture cut short.
void ExpectNothingBroken(const std::string& dir, const std::string& context) {
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string name = e.path().filename().string();
    if (name == "stdout" || name == "stderr") continue;
    EXPECT_EQ(name.find(".part-"), std::string::npos) << context << ": " << e.path();
    EXPECT_GT(e.file_size(), 0u) << context << ": " << e.path();
    if (e.path().extension() == ".png") {
      const std::string png = ReadAll(e.path().string());
      EXPECT_EQ(png.compare(0, 4, "\x89PNG"), 0) << context << ": " << e.path();
      EXPECT_GE(png.size(), 12u);
      EXPECT_EQ(png.compare(png.size() - 8, 4, "IEND"), 0) << context << ": " << e.path();
    }
  }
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
  WriteAll(dir + "/plain", "a file, not a folder");
  const std::string bad = dir + "/plain/x";  // cannot be made, even by root
  struct Case {
    std::string args;
    std::vector<std::string> made;  // made when asked for, gone after the failure
    std::string says;
  };
  const std::vector<Case> cases = {
      {"--trace " + dir + "/t.tsv --wav " + bad, {"t.tsv"}, "cannot write " + bad},
      {"--wav " + dir + "/w.wav --frames " + dir + "/frames --music-trace " + bad,
       {"w.wav", "frames"},
       "cannot write " + bad},
      {"--gus-trace " + dir + "/g.tsv --trace " + dir + "/t.tsv --frames " + bad,
       {"g.tsv", "t.tsv"},
       "frames directory " + bad},
      {"--wav " + dir + "/w.wav --dump-tables " + dir + "/tables --music-trace " + bad,
       {"w.wav", "tables/tables.tsv"},
       "cannot write " + bad},
      {"--wav " + dir + "/w.wav --dump-tables " + bad, {"w.wav"}, "table dump directory " + bad},
      {"--gus-trace " + bad, {}, "cannot write " + bad},
  };
  for (const Case& c : cases) {
    const Outcome r = RunToEnd(dir, "--type y " + c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(Lines(r.err), 1) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    for (const std::string& f : c.made) EXPECT_FALSE(fs::exists(dir + "/" + f)) << c.args << f;
    ExpectNothingBroken(dir, c.args);
  }
}

// Every output on a disk that is full from the start (/dev/full) or fills
// mid-file (a limit on the file's size): one line naming the file and the
// reason, status 2, and only what was complete stays.
TEST(Faults, ADiskThatFillsStopsWithOneLineAndTheFilesCompleteSoFar) {
  const std::string dir = Dir();
  const std::string full = "cannot write /dev/full: No space left on device";
  struct Case {
    std::string args;
    rlim_t file_limit;  // 0: none
    std::string says;
  };
  const std::string trace = dir + "/t.tsv", music = dir + "/m.tsv", card = dir + "/g.tsv",
                    wav = dir + "/w.wav", frames = dir + "/frames", tables = dir + "/tables";
  const std::string too_large = ": File too large";
  const std::vector<Case> cases = {
      {"--trace /dev/full", 0, full},
      {"--music-trace /dev/full", 0, full},
      {"--gus-trace /dev/full", 0, full},
      {"--wav /dev/full", 0, full},
      {"--trace " + trace, 100'000, "cannot write " + trace + too_large},
      {"--music-trace " + music, 50'000, "cannot write " + music + too_large},
      {"--gus-trace " + card, 300'000, "cannot write " + card + too_large},
      // Room for about six seconds of sound: the show is well under way by then.
      {"--wav " + wav, 1 << 20, "cannot write " + wav + too_large},
      {"--frames " + frames, 20'000, "cannot write " + frames + "/frame-"},
      {"--dump-tables " + tables, 1500, "cannot write " + tables + "/"},
  };
  for (const Case& c : cases) {
    for (const std::string& f : {trace, music, card, wav, frames, tables}) fs::remove_all(f);
    const Outcome r = RunToEnd(dir, "--type y " + c.args, {.env = {}, .file_limit = c.file_limit});
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.err;
    EXPECT_EQ(TextLines(r.err), 1) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    ExpectNothingBroken(dir, c.args);
    for (const std::string& rows : {trace, music, card}) {
      if (!fs::exists(rows)) continue;
      const std::string kept = ReadAll(rows);
      EXPECT_LE(kept.size(), c.file_limit) << rows;
      ASSERT_GT(Lines(kept), 10) << rows;
      EXPECT_EQ(kept.back(), '\n') << rows;  // whole rows only
    }
    if (fs::exists(wav)) {
      const std::string w = ReadAll(wav);
      ExpectCompleteWav(w);
      EXPECT_LE(w.size(), c.file_limit);
      EXPECT_GT(w.size(), c.file_limit - 64 * 1024);  // all the sound that fitted was kept
    }
    if (fs::exists(frames)) {
      EXPECT_GT(std::distance(fs::directory_iterator(frames), {}), 5);
    }
  }
}

// The console's text is an output too.
TEST(Faults, AStandardOutputThatCannotBeWrittenIsAnError) {
  const std::string dir = Dir();
  for (const std::string out : {"/dev/full", "&-"}) {
    for (const std::string args : {"--headless --type y", "--help", "--version"}) {
      vk_test::Program p(std::string(VK_BINARY) + " " + args, out, dir + "/stderr");
      EXPECT_EQ(p.Wait(), 2) << out << " " << args;
      const std::string err = p.err();
      EXPECT_EQ(TextLines(err), 1) << out << " " << args << ": " << err;
      EXPECT_NE(err.find("cannot write the standard output"), std::string::npos)
          << out << " " << args << ": " << err;
    }
  }
}

// A fake ffmpeg in a folder of its own, put first on PATH.
vk_test::Program::Setup WithFfmpeg(const std::string& dir, const std::string& script) {
  const std::string bin = dir + "/bin", tmp = dir + "/tmp";
  fs::create_directories(bin);
  fs::create_directories(tmp);
  WriteAll(bin + "/ffmpeg", "#!/bin/sh\n" + script);
  fs::permissions(bin + "/ffmpeg", fs::perms::owner_all);
  return {.env = {{"PATH", bin + ":/usr/bin:/bin"}, {"TMPDIR", tmp}}, .file_limit = 0};
}

TEST(Faults, AVideoTargetThatCannotBeWrittenIsFoundBeforeTheShow) {
  const std::string dir = Dir();
  WriteAll(dir + "/plain", "a file, not a folder");
  const auto setup = WithFfmpeg(dir, "touch " + dir + "/ran\ncat >/dev/null\n");
  for (const std::string& target : {dir + "/plain/v.mp4", dir + "/missing/v.mp4"}) {
    const Outcome r = RunToEnd(dir, "--type y --video " + target, setup);
    EXPECT_EQ(r.status, 2) << target;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("cannot write " + target), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");  // not even the banner: nothing started
    EXPECT_FALSE(fs::exists(dir + "/ran"));
    EXPECT_TRUE(fs::is_empty(dir + "/tmp"));
  }
}

// An ffmpeg built without a container's encoders cannot write that file: said
// in one line before anything starts, and nothing is left.
TEST(Faults, AContainerTheFfmpegCannotWriteIsRefusedBeforeTheShow) {
  const std::string dir = Dir();
  const auto setup = WithFfmpeg(dir,
                                "case \"$*\" in *-encoders*)\n"
                                "  printf ' V....D libx264  H.264\\n A..... aac  AAC\\n';;\n"
                                "*) touch " +
                                    dir + "/ran; cat >/dev/null;;\nesac\n");
  const std::string video = dir + "/v.webm";
  const Outcome r = RunToEnd(dir, "--type y --video " + video, setup);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, "vornalisk: --video " + video +
                       ": this ffmpeg cannot write webm (it has no libvpx-vp9 encoder)\n");
  EXPECT_EQ(r.out, "");  // not even the banner
  EXPECT_FALSE(fs::exists(dir + "/ran"));
  EXPECT_FALSE(fs::exists(video));
  ExpectNothingBroken(dir, "encoders");
  EXPECT_TRUE(fs::is_empty(dir + "/tmp"));
}

TEST(Faults, AnEncoderThatDiesMidRecordingIsOneLineAndTheSoundIsKept) {
  const std::string dir = Dir();
  // Takes a few pictures' worth (640x400 RGB), then gives up.
  const auto setup =
      WithFfmpeg(dir, "head -c 3072000 >/dev/null\necho 'encoder gave up' >&2\nexit 1\n");
  const std::string video = dir + "/v.mp4", wav = dir + "/w.wav";
  const Outcome r = RunToEnd(dir, "--type y --video " + video + " --wav " + wav, setup);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(TextLines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("ffmpeg could not encode " + video + ": encoder gave up"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(video));
  ExpectCompleteWav(ReadAll(wav));
  ExpectNothingBroken(dir, "encoder");
  EXPECT_TRUE(fs::is_empty(dir + "/tmp"));  // the parts and the log went with the writer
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
    ASSERT_GT(Lines(rows), 10) << path;
    EXPECT_EQ(rows.back(), '\n') << path;
  }
}

// Stopped at the dialogue (the key never comes): the stop says the files are
// complete only when there are files.
TEST(Faults, AStopSpeaksOfFilesOnlyWhenThereAreSome) {
  const std::string dir = Dir();
  struct Case {
    std::string args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"", "vornalisk: stopped\n"},
      {"--wav " + dir + "/w.wav", "vornalisk: stopped; the files so far are complete\n"},
  };
  const std::string keys = dir + "/keys";
  ASSERT_EQ(mkfifo(keys.c_str(), 0600), 0);
  for (const Case& c : cases) {
    fs::remove(dir + "/stdout");  // the last case's question is not this one's
    auto show = Start(dir, c.args, {.env = {}, .file_limit = 0, .stdin_path = keys});
    const int writer = open(keys.c_str(), O_WRONLY);  // held open: no key, no end of input
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(
        show->WaitUntil([&] { return show->out().find("(Yes/No/Change) ") != std::string::npos; },
                        "the dialogue's question"));
    show->Signal(SIGTERM);
    close(writer);  // a signal that came before the read is seen at the end of input
    EXPECT_EQ(show->Wait(), 130) << c.args;
    EXPECT_EQ(show->err(), "\n" + c.says) << c.args;  // below the question's line
  }
}

}  // namespace
