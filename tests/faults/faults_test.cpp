// The whole program, run headless, when what is around it fails: a module
// that is no module, outputs that cannot be made or fill the disk, an encoder
// that dies, a signal mid-show, a reader that goes, a kill, a second run on
// the same files. A person's files are never lost on the way.
//
// Runs are stopped at points the test controls, never after a time: at the
// dialogue's question (its key comes down a pipe the test holds), or
// mid-show on an output that is a pipe the test reads (the program cannot
// get further than the pipe holds until the test reads on).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program.h"
#include "tests/support/run_files.h"

namespace {

using vk_test::ExpectCompleteWav;
using vk_test::Lines;
using vk_test::PartOf;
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
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".part-"), std::string::npos) << context << ": " << e.path();
    if (!e.is_regular_file()) continue;
    if (name.ends_with("stdout") || name.ends_with("stderr")) continue;  // the runs' own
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
                       ": this ffmpeg cannot write webm (it has no libvpx encoder)\n");
  EXPECT_EQ(r.out, "");  // not even the banner
  EXPECT_FALSE(fs::exists(dir + "/ran"));
  EXPECT_FALSE(fs::exists(video));
  ExpectNothingBroken(dir, "encoders");
  EXPECT_TRUE(fs::is_empty(dir + "/tmp"));
}

// One ffmpeg for the whole MP4; a WebM's stretches, each its own, several at once.
TEST(Faults, AnEncoderThatDiesMidRecordingIsOneLineAndTheSoundIsKept) {
  for (const char* name : {"v.mp4", "v.webm"}) {
    SCOPED_TRACE(name);
    const std::string dir = Dir();
    // Takes a few pictures' worth (640x400 RGB), then gives up.
    const auto setup =
        WithFfmpeg(dir, "head -c 3072000 >/dev/null\necho 'encoder gave up' >&2\nexit 1\n");
    const std::string video = dir + "/" + name, wav = dir + "/w.wav";
    const Outcome r = RunToEnd(dir, "--type y --video " + video + " --wav " + wav, setup);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(TextLines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("ffmpeg could not encode " + video + ": encoder gave up"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(video));
    ExpectCompleteWav(ReadAll(wav));
    ExpectNothingBroken(dir, "encoder");
    EXPECT_TRUE(fs::is_empty(dir + "/tmp"));  // the parts and the log went with the writer
  }
}

// A pipe the program writes an output into and the test reads: the test
// holds both ends (so that opening it never waits, on either side), and
// the program can get no further than the pipe holds until the test reads.
class PipeOutput {
 public:
  explicit PipeOutput(std::string path) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0600) == 0)
      fd_ = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  ~PipeOutput() { Close(); }
  const std::string& path() const { return path_; }
  bool open_ok() const { return fd_ >= 0; }
  // Reads until `lines` more lines have come (true) or the program has
  // ended (false); the text read is kept.
  bool ReadLines(vk_test::Program& program, int lines) {
    const int goal = Lines(text_) + lines;
    for (;;) {
      Drain();
      if (Lines(text_) >= goal) return true;
      if (!program.Running()) {
        Drain();
        return Lines(text_) >= goal;
      }
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 10);
    }
  }
  // Reads everything until the program has ended.
  void ReadToEnd(vk_test::Program& program) {
    while (program.Running()) {
      Drain();
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 10);
    }
    Drain();
  }
  // The reader goes: the program's next write finds no one.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  const std::string& text() const { return text_; }

 private:
  void Drain() {
    char buf[65536];
    for (ssize_t n; fd_ >= 0 && (n = read(fd_, buf, sizeof buf)) > 0;)
      text_.append(buf, static_cast<size_t>(n));
  }
  std::string path_;
  int fd_ = -1;
  std::string text_;
};

// Rows all of the header's columns, each ended: one run's trace.
void ExpectOneRunsRows(const std::string& rows, const std::string& context) {
  ASSERT_FALSE(rows.empty()) << context;
  EXPECT_EQ(rows.back(), '\n') << context;
  std::istringstream in(rows);
  std::string line;
  std::getline(in, line);
  const auto columns = std::count(line.begin(), line.end(), '\t');
  for (int n = 2; std::getline(in, line); ++n)
    ASSERT_EQ(std::count(line.begin(), line.end(), '\t'), columns) << context << ", line " << n;
}

TEST(Faults, TermMidShowIsAStopLikeCtrlC) {
  const std::string dir = Dir();
  const std::string wav = dir + "/w.wav", trace = dir + "/t.tsv", card = dir + "/g.tsv";
  PipeOutput music(dir + "/music");
  ASSERT_TRUE(music.open_ok());
  const auto show = Start(dir, "--type y --wav " + wav + " --trace " + trace + " --music-trace " +
                                   music.path() + " --gus-trace " + card);
  // Mid-show: 200 module ticks are four seconds of song.
  ASSERT_TRUE(music.ReadLines(*show, 200)) << show->err();
  show->Signal(SIGTERM);
  music.ReadToEnd(*show);
  const Outcome r = {show->Wait(), show->out(), show->err()};
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_NE(r.err.find("stopped; the files so far are complete"), std::string::npos) << r.err;
  const std::string sound = ReadAll(wav);
  ExpectCompleteWav(sound);
  EXPECT_GT(sound.size(), 4u * 44100 * 4);  // at least the four seconds
  for (const std::string& rows : {ReadAll(trace), ReadAll(card), music.text()}) {
    ASSERT_GT(Lines(rows), 10);
    ExpectOneRunsRows(rows, "stopped");
  }
  ExpectNothingBroken(dir, "stopped");
}

// Files a person has, which a run that fails, or is killed, must leave as
// they were.
struct EarlierFiles {
  explicit EarlierFiles(const std::string& folder) : dir(folder) {
    for (const char* name : {"x.tsv", "x.wav", "x.gus", "x.music", "v.mp4"})
      WriteAll(dir + "/" + name, std::string("a person's ") + name + " from an earlier day\n");
  }
  void ExpectUntouched(const std::string& context) const {
    for (const char* name : {"x.tsv", "x.wav", "x.gus", "x.music", "v.mp4"})
      EXPECT_EQ(ReadAll(dir + "/" + name),
                std::string("a person's ") + name + " from an earlier day\n")
          << context << ": " << name;
  }
  std::string Args() const {
    return "--trace " + dir + "/x.tsv --wav " + dir + "/x.wav --gus-trace " + dir +
           "/x.gus --music-trace " + dir + "/x.music";
  }
  std::string dir;
};

// A fake ffmpeg that makes what it is asked for (its last argument).
std::string WorkingFfmpeg() {
  return "case \"$*\" in *-encoders*) exit 0;; esac\n"
         "cat >/dev/null\n"
         "for a; do last=$a; done\n"
         "echo a video >\"$last\"\n";
}

TEST(Faults, AFailedStartLeavesEveryEarlierFileAsItWas) {
  const std::string dir = Dir();
  const EarlierFiles earlier(dir);
  const auto ffmpeg = WithFfmpeg(dir, WorkingFfmpeg());
  const std::vector<std::string> failing = {
      "--video " + dir + "/v.avi",          // a typo: no such container
      "--video " + dir + "/missing/v.mp4",  // no such folder
      "--dump-tables /proc",                // a folder nobody can write
      "--frames " + dir + "/x.tsv/frames",  // a file where the folder goes
      "--video " + dir + "/v.mp4 --wav /dev/full",
  };
  for (const std::string& args : failing) {
    const Outcome r = RunToEnd(dir, "--type y " + earlier.Args() + " " + args, ffmpeg);
    EXPECT_EQ(r.status, 2) << args << ": " << r.err;
    EXPECT_EQ(Lines(r.err), 1) << args << ": " << r.err;
    earlier.ExpectUntouched(args);
    ExpectNothingBroken(dir, args);
  }
  // Standard output on a full disk fails at the dialogue's first line,
  // before any picture or sound: nothing of the run is worth an earlier file's place.
  vk_test::Program full(std::string(VK_BINARY) + " --headless --type y " + earlier.Args(),
                        "/dev/full", dir + "/stderr");
  EXPECT_EQ(full.Wait(), 2);
  EXPECT_NE(full.err().find("cannot write the standard output"), std::string::npos) << full.err();
  earlier.ExpectUntouched("/dev/full");
  ExpectNothingBroken(dir, "/dev/full");
}

// Stopped at the dialogue's question, with every output open: the key
// comes down a pipe the test holds.
class AtTheQuestion {
 public:
  AtTheQuestion(const std::string& dir, const std::string& args, vk_test::Program::Setup setup = {})
      : keys_(dir + "/keys-" + std::to_string(count_++)) {
    mkfifo(keys_.c_str(), 0600);
    setup.stdin_path = keys_;
    program_ = std::make_unique<vk_test::Program>(std::string(VK_BINARY) + " --headless " + args,
                                                  keys_ + ".stdout", keys_ + ".stderr", setup);
    writer_ = open(keys_.c_str(), O_WRONLY | O_CLOEXEC);  // held: no key, no end of input
  }
  ~AtTheQuestion() {
    if (writer_ >= 0) close(writer_);
  }
  bool Asked() {
    return writer_ >= 0 &&
           program_->WaitUntil(
               [&] { return program_->out().find("(Yes/No/Change) ") != std::string::npos; },
               "the dialogue's question");
  }
  // The answer: the show goes on to its end.
  int Answer() {
    const bool typed = write(writer_, "y", 1) == 1;
    close(writer_);
    writer_ = -1;
    return typed ? program_->Wait() : -2;
  }
  vk_test::Program& program() { return *program_; }

 private:
  static inline int count_ = 0;
  std::string keys_;
  std::unique_ptr<vk_test::Program> program_;
  int writer_ = -1;
};

// Every output beside its name until complete: a SIGKILL mid-run leaves the
// earlier files as they were, and what it left behind (the parts, the
// frames being made, the video's temporary folder) goes with the next run
// that writes there.
TEST(Faults, AKillLeavesTheEarlierFilesAndTheNextRunClearsWhatItLeft) {
  const std::string dir = Dir();
  const EarlierFiles earlier(dir);
  const std::string frames = dir + "/frames", tmp = dir + "/tmp";
  fs::create_directories(frames);
  WriteAll(frames + "/frame-000000.png", "an earlier run's frame");
  WriteAll(frames + "/notes.txt", "a person's notes");
  const auto ffmpeg = WithFfmpeg(dir, WorkingFfmpeg());
  const std::string args =
      earlier.Args() + " --frames " + frames + " --video " + dir + "/v.mp4 --start-entry 7";
  {
    AtTheQuestion killed(dir, args, ffmpeg);
    ASSERT_TRUE(killed.Asked());
    for (const char* name : {"x.tsv", "x.wav", "x.gus", "x.music", "v.mp4", "frames/frames"})
      EXPECT_NE(PartOf(dir + "/" + name), "") << name << " is made beside itself";
    killed.program().Signal(SIGKILL);
    EXPECT_EQ(killed.program().Wait(), -1);
  }
  earlier.ExpectUntouched("killed");
  EXPECT_EQ(ReadAll(frames + "/frame-000000.png"), "an earlier run's frame");
  EXPECT_NE(PartOf(dir + "/x.tsv"), "");
  EXPECT_FALSE(fs::is_empty(tmp));  // the video's folder

  const Outcome r = RunToEnd(dir, "--type y " + args, ffmpeg);
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectOneRunsRows(ReadAll(dir + "/x.tsv"), "the next run");
  ExpectCompleteWav(ReadAll(dir + "/x.wav"));
  EXPECT_EQ(ReadAll(dir + "/v.mp4"), "a video\n");
  EXPECT_FALSE(fs::exists(frames + "/frame-000000.png"));
  EXPECT_EQ(ReadAll(frames + "/notes.txt"), "a person's notes");
  EXPECT_TRUE(fs::is_empty(tmp));
  ExpectNothingBroken(dir, "the next run");
}

// One run at a time writes an output: a second is refused with one line
// while the first runs, and leaves the first's parts and folders alone.
TEST(Faults, AnOutputAnotherRunIsWritingIsRefused) {
  const std::string dir = Dir();
  const auto ffmpeg = WithFfmpeg(dir, WorkingFfmpeg());
  const std::string trace = dir + "/t.tsv", wav = dir + "/w.wav", frames = dir + "/frames",
                    tables = dir + "/tables", video = dir + "/v.mp4";
  AtTheQuestion first(dir,
                      "--trace " + trace + " --wav " + wav + " --frames " + frames +
                          " --dump-tables " + tables + " --video " + video + " --start-entry 7",
                      ffmpeg);
  ASSERT_TRUE(first.Asked());
  const std::string pid = std::to_string(first.program().pid());
  for (const std::string& args : {"--trace " + trace, "--wav " + wav, "--frames " + frames,
                                  "--dump-tables " + tables, "--video " + video}) {
    const Outcome r = RunToEnd(dir, "--type y --start-entry 7 " + args, ffmpeg);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(Lines(r.err), 1) << args << ": " << r.err;
    EXPECT_NE(r.err.find("is being written by another running program (process " + pid + ")"),
              std::string::npos)
        << args << ": " << r.err;
  }
  // Another recording leaves the first one's temporary folder alone.
  ASSERT_EQ(RunToEnd(dir, "--type y --start-entry 7 --video " + dir + "/other.mp4", ffmpeg).status,
            0);
  EXPECT_FALSE(fs::is_empty(dir + "/tmp"));
  ASSERT_EQ(first.Answer(), 0) << first.program().err();
  ExpectOneRunsRows(ReadAll(trace), "the first run");
  ExpectCompleteWav(ReadAll(wav));
  EXPECT_EQ(ReadAll(video), "a video\n");
  EXPECT_TRUE(fs::is_empty(dir + "/tmp"));
  ExpectNothingBroken(dir, "both runs");
}

// A frames folder holds one run's frames: an earlier run's go when this
// run's take their place (one line says so), a person's other files stay,
// and a run that made no frame leaves the folder as it was.
TEST(Faults, AFramesFolderUsedAgainHoldsOnlyTheNewSet) {
  const std::string dir = Dir();
  const std::string frames = dir + "/frames";
  fs::create_directories(frames);
  for (int n = 0; n < 50; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", n * 100);
    WriteAll(frames + name, "an earlier run's frame");
  }
  WriteAll(frames + "/notes.txt", "a person's notes");
  // What an older version of the program left when it was killed mid-frame.
  WriteAll(frames + "/.frame-000007.png.part-1-0", "half a frame");
  const Outcome failed = RunToEnd(dir, "--type y --frames " + frames + " --wav /dev/full");
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(frames), {}), 51);  // the leftover went

  const Outcome r = RunToEnd(dir, "--type y --start-entry 7 --frames " + frames);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find(frames + " held 50 frames of an earlier run"), std::string::npos) << r.err;
  int kept = 0;
  for (const auto& e : fs::directory_iterator(frames)) {
    const std::string name = e.path().filename().string();
    if (name == "notes.txt") continue;
    ++kept;
    EXPECT_EQ(ReadAll(e.path().string()).compare(0, 4, "\x89PNG"), 0) << name;
  }
  EXPECT_NE(r.err.find("this run's " + std::to_string(kept) + " took their place"),
            std::string::npos)
      << r.err;
  EXPECT_GT(kept, 1000);
  EXPECT_EQ(ReadAll(frames + "/notes.txt"), "a person's notes");
  ExpectNothingBroken(dir, "the new set");
}

// A reader that goes mid-show (a pipe closed) and a file-size limit are
// write errors like the others: one line, status 2, the other files
// complete so far, instead of a signal that ends the program without a word.
TEST(Faults, AReaderGoneOrAFileSizeLimitIsOneLine) {
  const std::string dir = Dir();
  const std::string wav = dir + "/w.wav";
  {
    PipeOutput out(dir + "/out");
    ASSERT_TRUE(out.open_ok());
    vk_test::Program show(std::string(VK_BINARY) + " --headless --type y --trace - --wav " + wav,
                          out.path(), dir + "/stderr");
    ASSERT_TRUE(out.ReadLines(show, 20)) << show.err();  // the trace, as the show runs
    EXPECT_EQ(out.text().compare(0, 15, "frame\ttime_s\tmo"), 0) << out.text().substr(0, 80);
    out.Close();
    EXPECT_EQ(show.Wait(), 2) << show.err();
    const std::string err = show.err();
    EXPECT_NE(err.find("Should I use it?"), std::string::npos) << err;  // the console, aside
    const std::string said = "vornalisk: cannot write the standard output: Broken pipe\n";
    ASSERT_GE(err.size(), said.size()) << err;
    EXPECT_EQ(err.substr(err.size() - said.size()), said) << err;
    ExpectCompleteWav(ReadAll(wav));
    EXPECT_GT(ReadAll(wav).size(), 44u);
  }
  fs::remove(wav);
  // Room for about six seconds of sound.
  const Outcome r = RunToEnd(dir, "--type y --wav " + wav + " --trace " + dir + "/t.tsv",
                             {.env = {}, .file_limit = 1 << 20});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(TextLines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("cannot write " + wav + ": File too large"), std::string::npos) << r.err;
  ExpectCompleteWav(ReadAll(wav));
  ExpectOneRunsRows(ReadAll(dir + "/t.tsv"), "the trace beside it");
  ExpectNothingBroken(dir, "file size");
}

TEST(Faults, AnEmptyPathIsRefused) {
  const std::string dir = Dir();
  for (const std::string option :
       {"--module", "--trace", "--frames", "--wav", "--flac", "--gus-trace", "--dump-tables",
        "--music-trace", "--video", "--"}) {
    const Outcome r = RunToEnd(dir, "--type y " + option + " ''");
    EXPECT_EQ(r.status, 2) << option;
    EXPECT_EQ(Lines(r.err), 1) << option << ": " << r.err;
    EXPECT_NE(r.err.find("an empty path"), std::string::npos) << option << ": " << r.err;
    EXPECT_EQ(r.out, "") << option;  // nothing started
  }
  const Outcome twice = RunToEnd(dir, "--type y --trace - --wav -");
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("one output at most goes to the standard output"), std::string::npos)
      << twice.err;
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
