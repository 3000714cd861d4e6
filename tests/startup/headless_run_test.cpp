// The whole program, run headless as a person would run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_files.h"

namespace {

// Starts the built program through the shell and judges it from outside, by its exit status, its
// two output streams and the files it writes. RunProgram is the common path: it puts the input
// text in a file, runs the command to its end and returns an Outcome. The tests then compare the
// text, or read back the traces, table dumps and sound file that the arguments asked for. Host
// errors are expected to give status 2, while a run that ends by its own rules gives 0.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Standard output is read from the pipe until it closes, and only then does pclose collect the
// status. Standard error goes to a file, which keeps the two streams apart. The file names depend
// on the test alone, so a second call in the same test overwrites the files of the first.
Outcome RunProgram(const std::string& args, const std::string& stdin_text = "") {
  // Tests run in parallel processes: each keeps its own files.
  const std::string dir = ::testing::TempDir() + "/vk_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string in = dir + "_stdin", err = dir + "_stderr";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // command opens the file.
  std::ofstream(in) << stdin_text;
  const std::string command =
      std::string(VK_BINARY) + " --headless " + args + " <" + in + " 2>" + err;
  Outcome r;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  // A shell that did not exit normally gives -1, which matches none of the expected statuses.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream e;
  // Read after pclose, when the program has finished writing. An empty file only sets the fail bit
  // of e, and e.str() is then the empty string, as wanted.
  e << std::ifstream(err).rdbuf();
  r.err = e.str();
  return r;
}

// DOS ends its lines with \r\n; the copy on stdout with \n.
const char kBanner[] = "Startup-sequence initiated..\n";

// The size test comes first because s.size() - tail.size() would wrap round for a text shorter
// than the tail.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(HeadlessRun, BannerDialogueAndClosingTextInOrder) {
  const std::string trace = ::testing::TempDir() + "/vk_banner_trace.tsv";
  const Outcome r = RunProgram("--type y --trace " + trace);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Should I use it? (Yes/No/Change) y"), std::string::npos);
  EXPECT_TRUE(EndsWith(r.out, ".\n\n")) << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
  std::ifstream t(trace);
  std::string header;
  std::getline(t, header);
  EXPECT_EQ(header.rfind("frame\ttime_s\tmode\thash\tentry\tPartClock\tTickCounter\tFreeTicks", 0),
            0u)
      << header;
  std::string first;
  std::getline(t, first);
  // Seconds, and hexadecimal as text a spreadsheet keeps (13h, not 13).
  // The hash's 16 hexadecimal digits stand between the fixed fields.
  const std::string head = "0\t0.014268\t03h\t", tail = "h\t0\t0\t0\t0\t64";
  ASSERT_EQ(first.size(), head.size() + 16 + tail.size()) << first;
  EXPECT_EQ(first.substr(0, head.size()), head) << first;
  EXPECT_EQ(first.substr(head.size() + 16), tail) << first;
  // The first character that is not a lower-case hexadecimal digit must be the h after the hash,
  // so all 16 places hold digits.
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef", head.size()), head.size() + 16) << first;
}

TEST(HeadlessRun, AnswersMayComeFromStandardInput) {
  const Outcome r = RunProgram("", "n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("(Yes/No/Change) n"), std::string::npos);
}

// Too little memory is an ordinary end of the program and not a host failure, hence status 0 with
// the closing text still printed.
TEST(HeadlessRun, RefusedMemoryPrintsOnlyTheClosingText) {
  const Outcome r = RunProgram("--memory 600 --type y");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("\n", 0), 0u);
  EXPECT_EQ(r.out.find(kBanner), std::string::npos);
  EXPECT_EQ(r.out.find("Should I"), std::string::npos);
  EXPECT_TRUE(EndsWith(r.out, ".\n\n")) << r.out;
}

TEST(HeadlessRun, HostFailuresGiveOneLineAndANonZeroStatus) {
  struct Case {
    const char* args;
    const char* says;
  };
  for (const Case c :
       {Case{"--bogus", "unknown option"},
        Case{"--type y --trace /nonexistent-dir/t.tsv", "cannot write"},
        Case{"--memory lots", "--memory"}, Case{"--gus-port 2x0", "--gus-port"},
        Case{"--input esc:sideways@0", "--input"},
        Case{"--type y --dump-tables /proc/no-such-place", "table dump directory"}}) {
    const Outcome r = RunProgram(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;  // nothing started
  }
}

constexpr auto ReadFile = vk_test::ReadAll;

TEST(HeadlessRun, DumpedTablesAreTheTablesInMemory) {
  const std::string dir = ::testing::TempDir() + "/vk_dump";
  const Outcome r = RunProgram("--type y --dump-tables " + dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string frequency = ReadFile(dir + "/FrequencyTable.bin");
  ASSERT_EQ(frequency.size(), 908u * 2);
  // Joins two bytes, low byte first. The casts matter where char is signed: 194 is stored as 0xC2,
  // which would otherwise extend to a negative number and fill the upper bits of the result.
  auto entry = [&](int p) {
    return static_cast<uint8_t>(frequency[p * 2]) |
           (static_cast<uint8_t>(frequency[p * 2 + 1]) << 8);
  };
  // The values fall as the index grows, with a product near 83 000: 108 * 771 = 83 268 and 907 *
  // 92 = 83 444. Entry 107 lies just below the filled range.
  EXPECT_EQ(entry(107), 0);
  EXPECT_EQ(entry(108), 771);
  EXPECT_EQ(entry(428), 194);
  EXPECT_EQ(entry(907), 92);
  const std::string tunnel = ReadFile(dir + "/TunnelPalette.bin");
  ASSERT_EQ(tunnel.size(), 768u);
  EXPECT_EQ(static_cast<uint8_t>(tunnel[255 * 3]), 64);  // as stored, before the DAC masks it
  const std::string tsv = ReadFile(dir + "/tables.tsv");
  EXPECT_NE(tsv.find("\nFrequencyTable.bin\tu16\t908\t"), std::string::npos) << tsv;
  EXPECT_NE(tsv.find("\nTunnelPalette.bin\tu8\t768\t"), std::string::npos) << tsv;
  struct Table {
    const char* name;
    const char* type;
    size_t count, element_bytes;
  };
  for (const Table t :
       {Table{"ShadeTable", "u8", 16384, 1}, Table{"AngleTable", "u8", 64000, 1},
        Table{"DepthTable", "u8", 64000, 1}, Table{"CosTable", "i32", 1025, 4},
        Table{"CurveX", "f32", 256, 4}, Table{"WobbleStepX", "u16", 76, 2},
        Table{"TunnelTexture", "u8", 4096, 1}, Table{"EnvTexture", "u8", 65536, 1}}) {
    // The leading newline and the closing tab make the row match whole fields: without the tab, a
    // count of 76 would also match 768.
    char row[64];
    std::snprintf(row, sizeof row, "\n%s.bin\t%s\t%zu\t", t.name, t.type, t.count);
    EXPECT_NE(tsv.find(row), std::string::npos) << t.name;
    EXPECT_EQ(ReadFile(dir + "/" + t.name + ".bin").size(), t.count * t.element_bytes) << t.name;
  }
  // The morphing part's table as it was built, drift and all.
  const std::string cos = ReadFile(dir + "/CosTable.bin");
  ASSERT_EQ(cos.size(), 1025u * 4);
  int32_t entry1024 = 0;
  // Copied out because the bytes of a string need not be aligned for an int32_t. The expected
  // value is 843 below 1 << 24, and the exact comparison keeps that drift from being rounded away
  // unnoticed.
  std::memcpy(&entry1024, cos.data() + 1024 * 4, 4);
  EXPECT_EQ(entry1024, 16'776'373);
  // The card's memory after the upload: 96 551 bytes of samples, each
  // sample's last byte written twice, nothing beyond.
  const std::string dram = ReadFile(dir + "/GusDram.bin");
  ASSERT_EQ(dram.size(), 1u << 20);
  EXPECT_EQ(dram[96550], dram[96549]);
  EXPECT_EQ(dram.find_first_not_of('\0', 96551), std::string::npos);
  EXPECT_NE(tsv.find("\nGusDram.bin\tu8\t1048576\t"), std::string::npos);
}

// The palette is still dumped at its full 768 bytes, which shows that the empty frequency table
// comes from the mute answer and not from a dump that failed.
TEST(HeadlessRun, MuteBuildsNoFrequencyTable) {
  const std::string dir = ::testing::TempDir() + "/vk_dump_mute";
  const Outcome r = RunProgram("--type n --dump-tables " + dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir + "/FrequencyTable.bin"), "");
  EXPECT_EQ(ReadFile(dir + "/TrackPalette.bin").size(), 768u);
}

// With no typed keys and an empty standard input the question can never be answered, so the run
// has to stop instead of waiting for ever.
TEST(HeadlessRun, EndOfInputAtTheDialogueStopsWithAClearError) {
  const Outcome r = RunProgram("");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("waiting for a key"), std::string::npos) << r.err;
}

}  // namespace

namespace {

std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

// With --start-entry the music rows, like the pictures and the sound, begin
// at the entry: the tail of a whole run's, as long as the sound kept.
TEST(HeadlessRun, StartEntryKeepsTheMusicFromWhereTheSoundBegins) {
  const std::string dir = ::testing::TempDir() + "/vk_start_music_";
  ASSERT_EQ(RunProgram("--type y --music-trace " + dir + "all.tsv").status, 0);
  const Outcome r = RunProgram("--type y --start-entry 3 --music-trace " + dir + "from3.tsv" +
                               " --wav " + dir + "from3.wav");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> all = Rows(vk_test::ReadAll(dir + "all.tsv"));
  const std::vector<std::string> kept = Rows(vk_test::ReadAll(dir + "from3.tsv"));
  ASSERT_GT(kept.size(), 100u);
  // These two checks also guard the iterator arithmetic below: kept must have a header to skip,
  // and all must be the longer, or all.end() minus the count would fall before its beginning.
  ASSERT_LT(kept.size() + 100, all.size());
  EXPECT_EQ(kept[0], all[0]);  // the header
  // Leaves out the header of kept and compares its n - 1 data rows with the last n - 1 rows of the
  // whole run.
  EXPECT_TRUE(std::equal(kept.begin() + 1, kept.end(), all.end() - (kept.size() - 1)));
  // A module tick at 50.008 Hz from the sound's first frame on.
  const auto frames = static_cast<double>((vk_test::ReadAll(dir + "from3.wav").size() - 44) / 4);
  const double seconds = frames / 44100.0;
  EXPECT_NEAR(static_cast<double>(kept.size() - 1), seconds * 50.008, 2.0);
}

}  // namespace
