// --module: a module file reaches the card as it is, or is refused with one line.
#include "frontend/module/module_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "frontend/hosts/session.h"
#include "music/module_layout.h"
#include "music_fixture.h"
#include "tests/support/run_files.h"

namespace music_test {
namespace {

// The refusal text expected for the "memory" case quotes this size and the room it leaves, so the
// two change together.
constexpr uint32_t kMemoryKb = 640;

// The builder's module with plain 8-bit bodies in place of packed ones.
std::vector<uint8_t> Plain(ModuleBuilder b, const std::vector<std::vector<uint8_t>>& bodies) {
  // The builder is taken by value, so the caller's copy keeps its own bodies. There may be fewer
  // bodies than samples, and the rest stay as built, but not more, as the index is not checked.
  for (size_t i = 0; i < bodies.size(); ++i) b.samples[i].packed = bodies[i];
  return b.Build();
}

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  // The seed is stepped inside the expression and wraps in 32 bits; bits 23 to 30 become the byte.
  // The same seed gives the same bytes again, which lets a test compare card memory with its
  // source.
  for (uint8_t& b : v) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
  return v;
}

// An accepted module gives an empty string, so comparing with "" asserts acceptance. Exceptions of
// other types pass through and fail the test.
std::string Refusal(const std::vector<uint8_t>& bytes) {
  try {
    vk::CheckModule(bytes, "song.mod", kMemoryKb);
  } catch (const vk::HostError& e) {
    return e.message;
  }
  return "";
}

class ModuleFile : public MusicTest {
 protected:
  // The sample format is set before loading so that the bodies are taken as plain bytes instead of
  // packed deltas. What gets loaded is the checker's result, which can differ from the file given
  // to it.
  void LoadPlain(const std::vector<uint8_t>& file) {
    show::replay.ModuleSamples = show::kSamplesPlain;
    LoadBytes(vk::CheckModule(file, "song.mod", kMemoryKb));
  }
  // Addresses that were not written read as 0 here, so a gap in the upload shows up as a mismatch
  // against noise instead of an exception.
  std::vector<uint8_t> Dram(uint32_t from, size_t n) const {
    std::vector<uint8_t> v;
    for (uint32_t a = from; a < from + n; ++a)
      v.push_back(card_.dram.count(a) ? card_.dram.at(a) : 0);
    return v;
  }
};

TEST_F(ModuleFile, TheCardHoldsEachSampleBodyByteForByte) {
  for (const char* tag : {"M.K.", "M!K!", "4CHN", "FLT4", "6CHN", "8CHN", "OCTA", "CD81", ""}) {
    ModuleBuilder b;
    b.tag = tag;
    // The channel count is read back from a module built with this tag alone, so the patterns are
    // then laid out for the count the tag stands for.
    b.channels = modlayout::ReadForm(Plain(b, {})).channels;
    b.AddSample(40000, 64);             // 80 000 bytes: past the 64 KB the show's song needs
    b.AddSample(2, 64);                 // two words: in the file, not on the card
    b.AddSample(8, 40).loop_start = 4;  // loops to its end: the loop start's byte follows it
    b.samples.back().loop_length = 4;
    // An untagged file stores its loop in bytes, so 8 and 8 describe the same loop as 4 and 4
    // words do under a tag, and the loop checks below hold for both layouts.
    if (b.tag.empty()) b.samples.back().loop_start = b.samples.back().loop_length = 8;  // bytes
    b.AddSample(8, 40);  // no loop: its last byte follows it
    const std::vector<std::vector<uint8_t>> bodies = {
        Noise(80000, 1), {9, 9, 9, 9}, Noise(16, 2), Noise(16, 3)};
    LoadPlain(Plain(b, bodies));
    // One card serves the whole loop over tags, so its record of accesses is emptied after each
    // upload.
    card_.accesses.clear();
    EXPECT_EQ(show::replay.SampleLength[0], 80000u) << tag;
    EXPECT_EQ(show::replay.SampleLength[1], 0u) << tag;
    EXPECT_EQ(Dram(show::replay.SampleStart[0], 80000), bodies[0]) << tag;
    EXPECT_EQ(Dram(show::replay.SampleStart[2], 16), bodies[2]) << tag;
    EXPECT_EQ(Dram(show::replay.SampleStart[3], 16), bodies[3]) << tag;
    // The first sample takes 80000 bytes and one extra, and the two-word sample takes none. This
    // one then fills 16 + 1 bytes, which puts the last sample at 80018.
    EXPECT_EQ(show::replay.SampleStart[2], 80001u) << tag;
    // For a looped sample the extra byte is the one at the loop start, byte 8 here, while the
    // unlooped sample below repeats its byte 15.
    EXPECT_EQ(card_.dram.at(80001 + 16), bodies[2][8]) << tag;  // the loop start
    EXPECT_EQ(card_.dram.at(80018 + 16), bodies[3][15]) << tag;
    EXPECT_EQ(show::replay.SampleLoopStart[2], 8u);
    EXPECT_EQ(show::replay.SampleLoopLength[2], 8u);
  }
}

TEST_F(ModuleFile, BadInputIsRefusedWithOneLineOrReadAsPlayersDo) {
  ModuleBuilder good;
  good.tag = "M.K.";
  good.channels = 4;
  good.AddSample(100, 64);
  good.AddSample(50, 64);
  // The file is 1084 header bytes, one pattern of 1024 and 300 sample bytes, 2408 in all. The
  // offsets and cuts below rest on this layout: patterns end at 2108, the first sample at 2308.
  const std::vector<uint8_t> ok = Plain(good, {Noise(200, 4), Noise(100, 5)});
  ASSERT_EQ(Refusal(ok), "");
  // Each change is an offset and its new byte, applied to a fresh copy, so the cases do not affect
  // one another.
  const auto with = [&ok](std::initializer_list<std::pair<size_t, uint8_t>> changes) {
    std::vector<uint8_t> m = ok;
    for (auto [at, v] : changes) m[at] = v;
    return m;
  };
  const auto cut = [&ok](size_t n) {
    return std::vector<uint8_t>(ok.begin(), ok.begin() + static_cast<std::ptrdiff_t>(n));
  };
  // The four tag characters sit at 1080, right before the patterns at 1084. The patterns keep
  // their 4-channel layout whatever the tag says.
  const auto tagged = [&ok](const char* tag) {
    std::vector<uint8_t> m = ok;
    std::copy_n(tag, 4, m.begin() + 1080);
    return m;
  };
  // Each sample costs its length and one extra byte: 201 + 101 + 9 * 131071 = 1179941, the figure
  // in the refusal.
  ModuleBuilder card = good;  // 9 samples of 128 KB: more than the card's 1 MB
  for (int i = 0; i < 9; ++i) card.AddSample(65535, 64);
  std::vector<std::vector<uint8_t>> card_bodies = {Noise(200, 4), Noise(100, 5)};
  for (int i = 0; i < 9; ++i) card_bodies.push_back(std::vector<uint8_t>(131070, 1));
  // 100 patterns of 8 channels take 2048 bytes each, so header and patterns come to 1084 + 204800
  // = 205884, as the refusal says.
  ModuleBuilder memory;  // 8 channels, 100 patterns: more than 640 KB leave room for
  memory.order.clear();
  for (uint8_t p = 0; p < 100; ++p) memory.order.push_back(p);
  memory.song_length = 100;

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* says;
  };
  const std::vector<Case> refusals = {
      {"empty", {}, "song.mod: not a module (0 bytes, too short for a header)"},
      {"noise", Noise(5000, 6), "song.mod: not a module (no known tag"},
      {"header only", cut(1084),
       "song.mod: truncated (1084 bytes; its 1 patterns end at byte 2108)"},
      {"patterns cut", cut(2107), "song.mod: truncated"},
      {"order past 127", with({{952 + 5, 200}}), "song.mod: its order list names pattern 200"},
      {"song length 0", with({{950, 0}}), "song.mod: its song length is 0"},
      {"12 channels", tagged("12CH"), "song.mod: it has 12 channels; 4, 6 and 8 are played"},
      {"2 channels", tagged("2CHN"), "song.mod: it has 2 channels"},
      {"FLT8", tagged("FLT8"), "song.mod: its FLT8 patterns"},
      {"card", Plain(card, card_bodies),
       "song.mod: its samples take 1179941 bytes of card memory; the card has 1048576 bytes"},
      {"memory", memory.Build(),
       "song.mod: its header and patterns take 205884 bytes; with 640 KB of memory the program "
       "has room for 133922 bytes"},
  };
  for (const Case& c : refusals) {
    const std::string message = Refusal(c.bytes);
    // The expected text is matched as a prefix, so a case may give just the start of its message.
    // An accepted file gives an empty message and fails here.
    EXPECT_EQ(message.rfind(c.says, 0), 0u) << c.what << ": " << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
  }

  // Readings: the module plays, its header read as common players read it.
  const auto words = [](const std::vector<uint8_t>& m, int sample) {
    return modlayout::ReadSampleHeader(m, sample).words;
  };
  const std::vector<uint8_t> last_cut = vk::CheckModule(cut(ok.size() - 31), "m", kMemoryKb);
  EXPECT_EQ(words(last_cut, 0), 100);
  EXPECT_EQ(words(last_cut, 1), 34);  // 69 of its 100 bytes: cut to 34 words
  const std::vector<uint8_t> first_long =
      vk::CheckModule(with({{20 + 22, 0xFF}, {20 + 23, 0xFF}}), "m", kMemoryKb);
  // The header now claims 65535 words for the first sample. The file has 300 sample bytes, so the
  // length becomes 150 words and nothing is left for the second.
  EXPECT_EQ(words(first_long, 0), 150);  // all the file holds; the next sample is empty
  EXPECT_EQ(words(first_long, 1), 0);
  const std::vector<uint8_t> long_song = vk::CheckModule(with({{950, 200}}), "m", kMemoryKb);
  // The order list has 128 entries, so a song length of 200 is brought down to that.
  EXPECT_EQ(long_song[950], 128);
  // Loops past the end, volumes past 64, zero-length samples: the file as it is; the loader reads
  // them.
  const std::vector<uint8_t> odd = with({{20 + 25, 99}, {20 + 26, 0x7F}, {20 + 28, 0x10}});
  // The changed bytes give volume 99, a loop start of 0x7F00 words and a loop length of 0x1000
  // words, far outside a 100-word sample. The checker must hand them on untouched.
  EXPECT_EQ(vk::CheckModule(odd, "m", kMemoryKb), odd);
}

// Another tracker's file, or an archive, is named in the refusal; a tag
// that other players read as 4, 6 or 8 channels is played with them.
TEST(ModuleFormats, OtherFormatsAreNamedAndEveryReadTagGivesItsChannels) {
  // The 4000 bytes exceed a tagged header's 1084, so the refusal has to come from the signature
  // and not from the length.
  const auto file = [](size_t at, std::string_view signature) {
    std::vector<uint8_t> m(4000, 0);
    std::copy(signature.begin(), signature.end(), m.begin() + static_cast<std::ptrdiff_t>(at));
    return m;
  };
  struct Foreign {
    std::vector<uint8_t> bytes;
    const char* says;
  };
  // Not all signatures stand at the start: "SCRM" is at byte 44 and "!Scream!" at byte 20, both
  // inside what a MOD header uses for names.
  for (const Foreign& f : {
           Foreign{file(0, "Extended Module: song"),
                   "m.mod: an XM module (FastTracker 2): only ProTracker MODs are played"},
           Foreign{file(44, "SCRM"), "m.mod: an S3M module (Scream Tracker 3): only"},
           Foreign{file(0, "IMPM"), "m.mod: an IT module (Impulse Tracker): only"},
           Foreign{file(0, "MMD1"), "m.mod: a MED module (OctaMED): only"},
           Foreign{file(0, "MMD0"), "m.mod: a MED module"},
           Foreign{file(20, "!Scream!"), "m.mod: an STM module"},
           Foreign{file(0, "PK\x03\x04"), "m.mod: a ZIP archive (unpack the module from it first)"},
           Foreign{file(0, "PP20"), "m.mod: a file packed with PowerPacker"},
       }) {
    // Declared inside the loop, so a file that is wrongly accepted leaves it empty and fails the
    // prefix check instead of reusing the last message.
    std::string message;
    try {
      vk::CheckModule(f.bytes, "m.mod", kMemoryKb);
    } catch (const vk::HostError& e) {
      message = e.message;
    }
    EXPECT_EQ(message.rfind(f.says, 0), 0u) << message;
  }

  struct Tagged {
    const char* tag;
    int channels;
  };
  for (const Tagged& t :
       {Tagged{"M.K.", 4}, Tagged{"M!K!", 4}, Tagged{"M&K!", 4}, Tagged{"FEST", 4},
        Tagged{"N.T.", 4}, Tagged{"FLT4", 4}, Tagged{"4CHN", 4}, Tagged{"TDZ4", 4},
        Tagged{"FA04", 4}, Tagged{"NSMS", 4}, Tagged{"LARD", 4}, Tagged{"6CHN", 6},
        Tagged{"CD61", 6}, Tagged{"TDZ6", 6}, Tagged{"FA06", 6}, Tagged{"8CHN", 8},
        Tagged{"OCTA", 8}, Tagged{"OKTA", 8}, Tagged{"CD81", 8}, Tagged{"TDZ8", 8},
        Tagged{"FA08", 8}}) {
    // The builder is given the expected count so that its patterns have the right size; the tag
    // alone must then lead the reader to the same count.
    ModuleBuilder b;
    b.tag = t.tag;
    b.channels = t.channels;
    b.AddSample(100, 64);
    const std::vector<uint8_t> m = Plain(b, {Noise(200, 9)});
    EXPECT_EQ(modlayout::ReadForm(m).channels, t.channels) << t.tag;
    EXPECT_NO_THROW(vk::CheckModule(m, "m.mod", kMemoryKb)) << t.tag;
  }
  // Tags whose channel number is not 4, 6 or 8 are refused. Just the exception type is checked
  // here, not its wording.
  for (const char* tag : {"TDZ3", "5CHN", "10CH", "16CN"}) {
    ModuleBuilder b;
    b.tag = tag;
    EXPECT_THROW(vk::CheckModule(b.Build(), "m.mod", kMemoryKb), vk::HostError) << tag;
  }
}

// Samples the file does not hold in full are named in one warning line, and
// so is a module with no sound at all; a whole module has none.
TEST(ModuleFormats, SamplesCutShortOrMissingGiveOneWarningLine) {
  ModuleBuilder b;
  b.tag = "M.K.";
  b.channels = 4;
  for (int i = 0; i < 4; ++i) b.AddSample(100, 64);
  const std::vector<uint8_t> whole =
      Plain(b, {Noise(200, 1), Noise(200, 2), Noise(200, 3), Noise(200, 4)});
  const auto warning_of = [](const std::vector<uint8_t>& m) {
    // The string starts out non-empty, so the check for "" also proves that the checker clears it
    // for a whole module.
    std::string warning = "unset";
    vk::CheckModule(m, "m.mod", kMemoryKb, &warning);
    return warning;
  };
  EXPECT_EQ(warning_of(whole), "");
  const auto cut = [&whole](size_t drop) {
    return std::vector<uint8_t>(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(drop));
  };
  EXPECT_EQ(warning_of(cut(100)),
            "the file ends before its samples do: sample 4 cut short (played as far as the "
            "file goes)");
  // Of 800 sample bytes 300 remain: the first sample is whole, the second has 100 of its 200, and
  // the last two have none.
  EXPECT_EQ(warning_of(cut(500)),
            "the file ends before its samples do: sample 2 cut short, samples 3 and 4 missing "
            "(played as far as the file goes)");
  // With no sample bytes left both warnings apply, and they are joined by a semicolon into one
  // line.
  EXPECT_EQ(warning_of(cut(800)),
            "the file ends before its samples do: samples 1, 2, 3 and 4 missing (played as far "
            "as the file goes); no sample holds any sound: it plays silent");
  ModuleBuilder empty;
  empty.tag = "M.K.";
  empty.channels = 4;
  EXPECT_EQ(warning_of(empty.Build()), "no sample holds any sound: it plays silent");
}

TEST(ModuleFilePath, DirectoriesDevicesAndHugeFilesAreNeverRead) {
  const std::string dir = ::testing::TempDir() + "/vk_module_path";
  std::filesystem::create_directories(dir);
  const std::string huge = dir + "/huge.mod";
  { std::ofstream(huge, std::ios::binary) << 'x'; }
  // The braces above close the stream before the size is set. 64 << 20 is 67108864, the figure the
  // refusal quotes.
  ASSERT_EQ(truncate(huge.c_str(), 64 << 20), 0);  // sparse: 64 MB of nothing
  struct Case {
    std::string path;
    const char* says;
  };
  // The size limit is 1084 header bytes, 128 patterns of 2048 and 31 samples of 131070: 1084 +
  // 262144 + 4063170 = 4326398. The two devices have no end, so reading one until it ran out would
  // hang the test.
  for (const Case& c :
       {Case{dir, "a directory, not a module file"}, Case{"/dev/zero", "not a regular file"},
        Case{"/dev/urandom", "not a regular file"},
        Case{huge, "67108864 bytes, longer than any module can be (4326398 bytes)"},
        Case{dir + "/missing.mod", "cannot read"}}) {
    std::string message;
    try {
      vk::LoadModuleFile(c.path, kMemoryKb);
    } catch (const vk::HostError& e) {
      message = e.message;
    }
    EXPECT_NE(message.find(c.says), std::string::npos) << c.path << ": " << message;
    EXPECT_NE(message.find(c.path), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace music_test

namespace music_test {
namespace {

// A file that cannot be opened gives an empty string and no failure, so callers have to check what
// they got.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Past what the program had room for before (101 154 bytes of packed module):
// 120 patterns of 4 channels and two samples of 120 000 bytes, each pattern
// breaking after row 16 at speed 3.
TEST(ModuleFileRun, ALargeModulePlaysItsRowsAndTheCardHoldsItsSamples) {
  ModuleBuilder b;
  b.tag = "M.K.";
  b.channels = 4;
  b.order.clear();
  for (uint8_t p = 0; p < 120; ++p) b.order.push_back(p);
  b.song_length = 120;
  b.AddSample(60000, 64);
  b.AddSample(60000, 48).loop_start = 1000;
  b.samples.back().loop_length = 59000;
  for (int p = 0; p < 120; ++p) {
    // Channel 0 alternates samples 1 and 2 so that both are played, and effect 0xF sets speed 3 at
    // the first row of each pattern.
    b.At(p, 0, 0) = {static_cast<uint8_t>(1 + p % 2), 428, 0xF, 3};
    // The break on row 16 makes each pattern 17 rows long, the number the trace check divides by.
    b.At(p, 16, 1) = {0, 0, 0xD, 0};
  }
  const std::vector<std::vector<uint8_t>> bodies = {Noise(120000, 7), Noise(120000, 8)};
  const std::vector<uint8_t> file = Plain(b, bodies);
  ASSERT_GT(file.size(), 1084u + 101'154u);
  const std::string dir = ::testing::TempDir() + "/vk_large_module";
  // Clearing the folder keeps a trace or table from an earlier run from being taken for this
  // one's.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/large.mod", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const std::string command = std::string(VK_BINARY) + " --headless --type y --module " + dir +
                              "/large.mod --music-trace " + dir + "/music.tsv --dump-tables " +
                              dir + "/tables >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  // Row ticks: order k plays pattern k, rows 0 to 16, then the next order.
  std::istringstream trace(Slurp(dir + "/music.tsv"));
  std::string line;
  // The first line is skipped before rows are counted.
  std::getline(trace, line);
  int rows = 0;
  while (std::getline(trace, line)) {
    std::istringstream f(line);
    int tick, order, pattern, row, tick_in_row;
    f >> tick >> order >> pattern >> row >> tick_in_row;
    // A row spans several ticks, and its first alone is counted, so the counter gives the expected
    // position: row 20 of the run is order 1, row 3. After 2040 rows the song starts over.
    if (tick_in_row != 0) continue;
    ASSERT_EQ(order, rows / 17 % 120) << line;
    ASSERT_EQ(pattern, order) << line;
    ASSERT_EQ(row, rows % 17) << line;
    ++rows;
  }
  // This also catches an empty trace, for which the loop above would check nothing.
  EXPECT_GT(rows, 17 * 60);  // the show's length at speed 3: past pattern 60

  const std::string dram = Slurp(dir + "/tables/GusDram.bin");
  const std::string starts = Slurp(dir + "/tables/SampleStart.bin");
  ASSERT_EQ(dram.size(), 1u << 20);
  // Two start addresses of 4 bytes each are needed for the copies below.
  ASSERT_GE(starts.size(), 8u);
  for (int s = 0; s < 2; ++s) {
    uint32_t start = 0;
    std::memcpy(&start, starts.data() + 4 * s, 4);
    EXPECT_EQ(dram.compare(start, 120000, reinterpret_cast<const char*>(bodies[s].data()), 120000),
              0)
        << s;
  }
}

// --music-only: the song alone, from its first row to where it comes round
// (N times with --loops), in the WAV; --info names it and its length.
TEST(ModuleFileRun, TheSongAlonePlaysToItsEndAndInfoSaysHowLong) {
  ModuleBuilder b;
  b.tag = "CD61";
  b.channels = 6;
  b.song_length = 2;
  b.order = {0, 1};
  b.AddSample(500, 64).loop_length = 250;  // a loop of the whole 1000 bytes
  b.At(0, 0, 0) = {1, 428, 0xF, 3};        // speed 3: 128 rows of 3 ticks, 7.7 s
  std::vector<uint8_t> file = Plain(b, {Noise(1000, 3)});
  const std::string_view title = "vornalisk test";
  // The title field is the first thing in a module, so the text is written over the start of the
  // built file; its 14 characters fit the 20 bytes.
  std::copy(title.begin(), title.end(), file.begin());
  const std::string dir = ::testing::TempDir() + "/vk_music_only";
  std::filesystem::create_directories(dir);
  const std::string mod = dir + "/song.mod";
  std::ofstream(mod, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Two patterns give 128 rows of 3 ticks, each 20 timer periods long, plus 21 more: 7701 periods
  // of 1193 counts at the PC timer's 1193182 Hz, about 7.7 s.
  const double seconds = (21 + 20.0 * 128 * 3) * 1193.0 / 1'193'182.0;
  for (int loops : {1, 2}) {
    const std::string wav = dir + "/song.wav";
    const std::string command = std::string(VK_BINARY) + " --headless --music-only --loops " +
                                std::to_string(loops) + " --module " + mod + " --wav " + wav;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string out = Slurp(wav);
    vk_test::ExpectCompleteWav(out);
    // The WAV header takes 44 bytes, and a frame is two 16-bit samples, 4 bytes, at 44100 frames a
    // second.
    const double heard = static_cast<double>(out.size() - 44) / 4 / 44'100;
    // From the player's start (the card and the upload take a few ms) to its end.
    EXPECT_NEAR(heard, loops * seconds, 0.05) << loops;
  }
  // The length printed here must agree with the seconds worked out above, though it is found
  // without a WAV.
  const std::string info = vk_test::Output(std::string(VK_BINARY) + " --info " + mod);
  for (const char* line : {"  title     vornalisk test", "  tag       CD61 (Octalyser), 6 channels",
                           "  orders    2 entries, restart at 0",
                           "  length    0:07.7 (7.7 s), to where the song comes round or stops",
                           "1000 bytes  volume 64  finetune +0  loop 0+500"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
}

}  // namespace
}  // namespace music_test
