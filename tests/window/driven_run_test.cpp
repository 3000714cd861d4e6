// The window host run on a clock the test drives and a sound device the test
// plays: every run is the same run, however busy the machine is. SDL draws
// on its offscreen display (asked for by name), so no display is needed.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/cli/options.h"
#include "frontend/hosts/pacing.h"
#include "frontend/hosts/window/window_host.h"
#include "frontend/outputs/render.h"
#include "tests/support/run_files.h"

namespace {

using vk::Nanos;
using vk_test::ReadAll;

constexpr Nanos kMs = 1'000'000;
constexpr int64_t kBlock = 1024;

// Host time passes only when the host sleeps; actions wait for their time.
class DrivenTime final : public vk::HostTime {
 public:
  Nanos Now() override { return now_; }
  void Sleep(Nanos d) override {
    now_ += d;
    sleeps_.push_back(now_);
    while (!actions_.empty() && actions_.front().first <= now_) {
      auto action = std::move(actions_.front().second);
      actions_.pop_front();
      action();
    }
  }
  // `action` runs once host time reaches `at` (actions in time order).
  void At(Nanos at, std::function<void()> action) { actions_.emplace_back(at, std::move(action)); }
  // When each sleep ended: how often the host woke.
  const std::vector<Nanos>& sleeps() const { return sleeps_; }

 private:
  Nanos now_ = 0;
  std::vector<Nanos> sleeps_;
  std::deque<std::pair<Nanos, std::function<void()>>> actions_;
};

// What the device did, kept beyond the run.
struct Played {
  std::vector<int16_t> samples;  // as the device took them, silence for what it lacked
  std::vector<Nanos> block_at;   // the host time each block was taken
  int64_t queued_total = 0;      // frames handed to the device
  int underruns = 0;
};

// Takes a block of the queue every block's length of host time while playing.
class DrivenSound final : public vk::SoundOut {
 public:
  DrivenSound(DrivenTime& time, Played& played) : time_(time), played_(played) {}
  void Queue(const int16_t* samples, size_t frames) override {
    Take();
    queue_.insert(queue_.end(), samples, samples + frames * 2);
    played_.queued_total += static_cast<int64_t>(frames);
  }
  int64_t Queued() override {
    Take();
    return static_cast<int64_t>(queue_.size() / 2);
  }
  void Play(bool on) override {
    Take();
    if (on && !playing_) since_ = time_.Now(), blocks_ = 0;
    playing_ = on;
  }
  int64_t BlockFrames() const override { return kBlock; }
  void Clear() override { queue_.clear(); }

 private:
  void Take() {
    while (playing_ && since_ + vk::TimeOfFrames(blocks_ * kBlock) <= time_.Now()) {
      const size_t n = std::min<size_t>(queue_.size(), kBlock * 2);
      if (n < kBlock * 2) ++played_.underruns;
      played_.samples.insert(played_.samples.end(), queue_.begin(), queue_.begin() + n);
      played_.samples.resize(played_.samples.size() + kBlock * 2 - n, 0);
      queue_.erase(queue_.begin(), queue_.begin() + n);
      played_.block_at.push_back(since_ + vk::TimeOfFrames(blocks_ * kBlock));
      ++blocks_;
    }
  }
  DrivenTime& time_;
  Played& played_;
  std::deque<int16_t> queue_;
  bool playing_ = false;
  Nanos since_ = 0;
  int64_t blocks_ = 0;
};

struct Shown {
  uint64_t number;
  Nanos time;  // the picture's virtual time
  Nanos at;    // host time
  uint64_t hash;
};

struct DrivenRun {
  int code = -1;
  std::vector<Shown> shown;
  Played played;
  std::vector<Nanos> woke;  // host times the host woke from a sleep
};

void PushKey(SDL_Keycode key) {
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
}

void PushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

std::string Temp(const std::string& name) {
  return ::testing::TempDir() + "/vk_driven_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// Runs the window host in a child process (the show keeps its state in the
// process) with `args`; `plan` schedules the test's actions on the clock.
DrivenRun RunDriven(const std::vector<std::string>& args,
                    const std::function<void(DrivenTime&)>& plan) {
  const std::string shown_file = Temp("shown.bin"), played_file = Temp("played.bin");
  const pid_t child = fork();
  if (child == 0) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!std::freopen("/dev/null", "w", stdout)) _exit(91);
    std::string error;
    auto options = vk::ParseOptions(args, error);
    if (!options) _exit(90);
    DrivenTime time;
    Played played;
    std::vector<Shown> shown;
    plan(time);
    vk::WindowDevices devices;
    devices.time = &time;
    devices.open_sound = [&] { return std::make_unique<DrivenSound>(time, played); };
    devices.shown = [&](const vk::Picture& p, Nanos at) {
      shown.push_back({p.number, p.time, at, vk::PictureHash(p)});
    };
    const int code = vk::RunWindow(*options, devices);
    std::ofstream(Temp("woke.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(time.sleeps().data()),
               static_cast<std::streamsize>(time.sleeps().size() * sizeof(Nanos)));
    std::ofstream(shown_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(shown.data()),
               static_cast<std::streamsize>(shown.size() * sizeof(Shown)));
    std::ofstream out(played_file, std::ios::binary);
    const int64_t head[2] = {played.queued_total, played.underruns};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    const uint64_t blocks = played.block_at.size();
    out.write(reinterpret_cast<const char*>(&blocks), sizeof blocks);
    out.write(reinterpret_cast<const char*>(played.block_at.data()),
              static_cast<std::streamsize>(blocks * sizeof(Nanos)));
    out.write(reinterpret_cast<const char*>(played.samples.data()),
              static_cast<std::streamsize>(played.samples.size() * 2));
    out.close();
    std::fflush(nullptr);
    _exit(code);
  }
  DrivenRun run;
  std::remove(Temp("woke.bin").c_str());
  int status = 0;
  waitpid(child, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string woke = ReadAll(Temp("woke.bin"));
  run.woke.resize(woke.size() / sizeof(Nanos));
  std::memcpy(run.woke.data(), woke.data(), run.woke.size() * sizeof(Nanos));
  const std::string s = ReadAll(shown_file);
  run.shown.resize(s.size() / sizeof(Shown));
  std::memcpy(run.shown.data(), s.data(), run.shown.size() * sizeof(Shown));
  const std::string p = ReadAll(played_file);
  if (p.size() >= 24) {
    int64_t head[2];
    uint64_t blocks = 0;
    std::memcpy(head, p.data(), sizeof head);
    std::memcpy(&blocks, p.data() + 16, 8);
    run.played.queued_total = head[0];
    run.played.underruns = static_cast<int>(head[1]);
    run.played.block_at.resize(blocks);
    std::memcpy(run.played.block_at.data(), p.data() + 24, blocks * sizeof(Nanos));
    const size_t at = 24 + blocks * sizeof(Nanos);
    run.played.samples.resize((p.size() - at) / 2);
    std::memcpy(run.played.samples.data(), p.data() + at, run.played.samples.size() * 2);
  }
  return run;
}

int RunHeadless(const std::string& args) {
  const std::string command =
      std::string(VK_BINARY) + " --headless " + args + " </dev/null >/dev/null 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The last picture time in a trace, in seconds.
double LastTraceTime(const std::string& rows) {
  const size_t last = rows.rfind('\n', rows.size() - 2) + 1;
  const size_t tab = rows.find('\t', last) + 1;
  return std::stod(rows.substr(tab, rows.find('\t', tab) - tab));
}

bool StartsWith(const std::string& s, const std::string& head) {
  return s.size() >= head.size() && s.compare(0, head.size(), head) == 0;
}

// Four seconds of the show, the window closed at the end: what it kept is
// the start of what the headless host keeps, the device played the card's
// output sample for sample, and each picture was shown while its own sound
// was heard.
TEST(DrivenWindow, PicturesFollowTheSoundAndOutputsAreTheHeadlessOnes) {
  const std::string h_trace = Temp("h.tsv"), h_wav = Temp("h.wav");
  ASSERT_EQ(RunHeadless("--type y --trace " + h_trace + " --wav " + h_wav), 0);
  const std::string trace = Temp("w.tsv"), wav = Temp("w.wav");
  const DrivenRun run = RunDriven({"--type", "y", "--trace", trace, "--wav", wav},
                                  [](DrivenTime& t) { t.At(4000 * kMs, PushQuit); });
  ASSERT_EQ(run.code, 0);
  const std::string rows = ReadAll(trace), full = ReadAll(h_trace);
  EXPECT_GT(vk_test::Lines(rows), 200);
  EXPECT_TRUE(StartsWith(full, rows));
  const std::string w = ReadAll(wav), h = ReadAll(h_wav);
  vk_test::ExpectCompleteWav(w);
  EXPECT_EQ(h.compare(44, w.size() - 44, w, 44), 0);

  // The device took over from the host's clock only once the start-up's
  // tables were built (0.43 s in; what the clock had not yet played, up to
  // 70 ms, went to the device first), and never ran dry.
  const Played& played = run.played;
  EXPECT_EQ(played.underruns, 0);
  const int64_t handed = static_cast<int64_t>(w.size() - 44) / 4;
  const int64_t before_device = handed - played.queued_total;
  EXPECT_GE(before_device, vk::FramesIn(350 * kMs));
  // What it played is the card's output from there on.
  ASSERT_GT(played.samples.size(), 44100u * 2 * 3);
  EXPECT_EQ(std::memcmp(played.samples.data(), h.data() + 44 + before_device * 4,
                        played.samples.size() * 2),
            0);

  // The listener hears frame `before_device + i` at the time the device
  // takes its block plus its place in the block... one block later: the
  // block taken before it is playing meanwhile.
  auto heard = [&](Nanos at) -> Nanos {
    const auto& b = played.block_at;
    const size_t k = static_cast<size_t>(std::upper_bound(b.begin(), b.end(), at) - b.begin());
    if (k == 0) return vk::TimeOfFrames(before_device);
    const int64_t into = std::min<int64_t>(vk::FramesIn(at - b[k - 1]), kBlock);
    return vk::TimeOfFrames(before_device + static_cast<int64_t>(k - 1) * kBlock + into);
  };
  constexpr Nanos kPicture = 14'268'000;  // one retrace period, to the microsecond
  int checked = 0, early = 0, late = 0;
  uint64_t first = 0, last = 0, count = 0;
  for (const Shown& s : run.shown) {
    if (s.at <= played.block_at.front()) continue;  // before the device plays
    const Nanos off = heard(s.at) - s.time;
    early += off < -kMs;
    late += off >= kPicture + 2 * kMs;
    if (!count) first = s.number;
    last = s.number;
    ++count;
    ++checked;
  }
  EXPECT_EQ(early, 0) << "pictures shown before their sound";
  EXPECT_EQ(late, 0) << "pictures shown after the next one was due";
  ASSERT_GT(checked, 150);
  // Every picture made was shown.
  EXPECT_GE(static_cast<double>(count) / static_cast<double>(last - first + 1), 0.98);

  // The host slept until something was due, not a millisecond at a time:
  // a picture heard (70 a second) or a block taken (43 a second).
  const Nanos from = played.block_at.front(), to = played.block_at.back();
  const auto woke = std::count_if(run.woke.begin(), run.woke.end(),
                                  [&](Nanos at) { return at > from && at <= to; });
  EXPECT_LT(static_cast<double>(woke) * 1e9 / static_cast<double>(to - from), 150)
      << "the host woke more often than anything was due";
}

// A pause of two seconds of host time leaves virtual time where it was: the
// run ends where a run without the pause, closed two seconds earlier, ends.
// Nothing is drawn or played meanwhile.
TEST(DrivenWindow, PauseFreezesVirtualTime) {
  const std::string plain = Temp("plain.tsv"), paused = Temp("paused.tsv");
  const DrivenRun a = RunDriven({"--type", "y", "--trace", plain},
                                [](DrivenTime& t) { t.At(2500 * kMs, PushQuit); });
  const DrivenRun b = RunDriven({"--type", "y", "--trace", paused}, [](DrivenTime& t) {
    t.At(1500 * kMs, [] { PushKey(SDLK_p); });
    t.At(3500 * kMs, [] { PushKey(SDLK_PAUSE); });
    t.At(4500 * kMs, PushQuit);
  });
  ASSERT_EQ(a.code, 0);
  ASSERT_EQ(b.code, 0);
  const double va = LastTraceTime(ReadAll(plain)), vb = LastTraceTime(ReadAll(paused));
  EXPECT_GT(va, 1.5);
  EXPECT_NEAR(vb, va, 0.03);
  for (const Shown& s : b.shown)
    EXPECT_FALSE(s.at > 1502 * kMs && s.at < 3500 * kMs) << "picture " << s.number << " drawn";
  for (const Nanos at : b.played.block_at)
    EXPECT_FALSE(at > 1530 * kMs && at < 3500 * kMs) << "sound taken at " << at;
  EXPECT_EQ(b.played.underruns, 0);
}

// Every picture of a headless run's trace, by number: its hash and entry.
struct TracedPicture {
  uint64_t hash;
  int entry;
};
std::map<uint64_t, TracedPicture> TracePictures(const std::string& rows_text) {
  std::map<uint64_t, TracedPicture> pictures;
  std::istringstream rows(rows_text);
  std::string line;
  std::getline(rows, line);
  while (std::getline(rows, line)) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
    pictures[std::stoull(f[0])] = {std::stoull(f[3], nullptr, 16), std::stoi(f[4])};
  }
  return pictures;
}

// Moving in time: Page Down goes on to the next part; Page Up, Home and the
// left arrow run the show again in the same window, to the part before, this
// part's start and five seconds back; Page Down to a part already passed
// goes on from where the window saved its start. Whatever is shown after each move is
// what a full run shows there (each new run numbers its pictures from the
// first again), and the sound plays on without running dry.
TEST(DrivenWindow, MovesInTimeShowWhatAFullRunShows) {
  const std::string h_trace = Temp("h.tsv");
  ASSERT_EQ(RunHeadless("--type y --trace " + h_trace), 0);
  const auto full = TracePictures(ReadAll(h_trace));
  const DrivenRun run = RunDriven({"--type", "y"}, [](DrivenTime& t) {
    t.At(2000 * kMs, [] { PushKey(SDLK_PAGEDOWN); });
    t.At(3000 * kMs, [] { PushKey(SDLK_PAGEUP); });
    t.At(4500 * kMs, [] { PushKey(SDLK_HOME); });
    t.At(11000 * kMs, [] { PushKey(SDLK_LEFT); });
    t.At(12000 * kMs, [] { PushKey(SDLK_PAGEDOWN); });  // on from the swirl's saved start
    t.At(13000 * kMs, PushQuit);
  });
  ASSERT_EQ(run.code, 0);
  int wrong = 0, restarts = 0;
  std::vector<int> entries;
  for (size_t i = 0; i < run.shown.size(); ++i) {
    const Shown& s = run.shown[i];
    const auto it = full.find(s.number);
    ASSERT_NE(it, full.end()) << s.number;
    wrong += it->second.hash != s.hash;
    if (i > 0 && s.number < run.shown[i - 1].number) ++restarts;
    if (entries.empty() || entries.back() != it->second.entry) entries.push_back(it->second.entry);
  }
  EXPECT_EQ(wrong, 0) << "pictures unlike the full run's";
  EXPECT_EQ(restarts, 3);
  // The opening; the swirl from its start; the opening again (Page Up), and
  // again (Home), then five seconds back from its seventh second; the swirl.
  EXPECT_EQ(entries, (std::vector<int>{0, 1, 2, 1, 2}));
  EXPECT_EQ(run.played.underruns, 0);
}

// --start-time: the window shows the show from that time of it on, the
// pictures a full run shows there.
TEST(DrivenWindow, StartTimeShowsTheShowFromThere) {
  const std::string h_trace = Temp("h.tsv");
  ASSERT_EQ(RunHeadless("--type y --trace " + h_trace), 0);
  const auto full = TracePictures(ReadAll(h_trace));
  const DrivenRun run = RunDriven({"--type", "y", "--start-time", "0:20"},
                                  [](DrivenTime& t) { t.At(1500 * kMs, PushQuit); });
  ASSERT_EQ(run.code, 0);
  ASSERT_FALSE(run.shown.empty());
  EXPECT_GE(run.shown.front().time, 20 * vk::kNanosPerSecond);
  EXPECT_LT(run.shown.front().time, 20 * vk::kNanosPerSecond + vk::kNanosPerSecond / 10);
  int wrong = 0;
  for (const Shown& s : run.shown)
    wrong += !full.count(s.number) || full.at(s.number).hash != s.hash;
  EXPECT_EQ(wrong, 0);
}

// A 4-channel module of one pattern at speed 6, half the carried song's
// pace, so that the show's parts (timed by the song's rows) come out unlike
// the carried song's pictures: a square wave on channel 1 every 4 rows.
void WriteSlowModule(const std::string& path) {
  std::string m(20, '\0');
  m.replace(0, 4, "slow");
  for (int i = 0; i < 31; ++i) {
    std::string sample(30, '\0');
    if (i == 0) {
      sample[22] = 0, sample[23] = 16;  // 32 bytes, in words
      sample[25] = 64;                  // volume
      sample[27] = 0, sample[29] = 16;  // loops whole
    } else {
      sample[29] = 1;
    }
    m += sample;
  }
  m += '\x01';
  m += '\x7F';
  m += std::string(128, '\0');
  m += "M.K.";
  std::string pattern(64 * 4 * 4, '\0');
  pattern[2] = 0x0F, pattern[3] = 6;  // row 0: speed 6
  for (int row = 0; row < 64; row += 4) {
    char* cell = &pattern[static_cast<size_t>(row) * 16];
    cell[0] = 0x11, cell[1] = static_cast<char>(0xAC);  // sample 1, period 428
  }
  m += pattern;
  for (int i = 0; i < 32; ++i) m += static_cast<char>(i < 16 ? 100 : -100);
  std::ofstream(path, std::ios::binary) << m;
}

void PushDrop(const std::string& path) {
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  e.drop.file = SDL_strdup(path.c_str());
  SDL_PushEvent(&e);
}

// A module dropped on the window plays from the start with the show, in the
// same window, as --module plays it; a file that is no module changes nothing.
TEST(DrivenWindow, DroppedModulePlaysFromTheStart) {
  static const std::string module = Temp("slow.mod");
  static const std::string not_module = std::string(VK_SOURCE_DIR) + "/README.md";
  WriteSlowModule(module);
  const std::string carried = Temp("c.tsv"), with_module = Temp("m.tsv");
  ASSERT_EQ(RunHeadless("--type y --trace " + carried), 0);
  ASSERT_EQ(RunHeadless("--type y --module " + module + " --trace " + with_module), 0);
  const auto carried_pictures = TracePictures(ReadAll(carried));
  const auto module_pictures = TracePictures(ReadAll(with_module));
  const DrivenRun run = RunDriven({"--type", "y"}, [](DrivenTime& t) {
    t.At(1000 * kMs, [] { PushDrop(not_module); });
    t.At(2000 * kMs, [] { PushDrop(module); });
    t.At(4000 * kMs, PushQuit);
  });
  ASSERT_EQ(run.code, 0);
  int restarts = 0, wrong = 0, after = 0;
  for (size_t i = 0; i < run.shown.size(); ++i) {
    const Shown& s = run.shown[i];
    if (i > 0 && s.number < run.shown[i - 1].number) ++restarts;
    const auto& pictures = restarts ? module_pictures : carried_pictures;
    const auto it = pictures.find(s.number);
    ASSERT_NE(it, pictures.end()) << s.number;
    wrong += it->second.hash != s.hash;
    after += restarts > 0;
  }
  int alike = 0;  // the module's run is not the carried song's
  for (const auto& [number, picture] : module_pictures)
    alike += carried_pictures.count(number) && carried_pictures.at(number).hash == picture.hash;
  EXPECT_LT(alike, static_cast<int>(module_pictures.size()) * 9 / 10);
  EXPECT_EQ(restarts, 1);
  EXPECT_GT(after, 60);  // the second run was shown, from its first picture on
  EXPECT_EQ(wrong, 0);
}

// --music-only: the song alone ends the window's run where it ends, and
// the window's sound (levelled by a measuring pass first) is the headless
// run's (levelled as it plays), byte for byte.
TEST(DrivenWindow, TheSongAloneEndsWithTheSongAndSoundsAsHeadless) {
  const std::string module = Temp("alone.mod");
  WriteSlowModule(module);
  {  // speed 2: 64 rows of 2 ticks, 2.6 s
    std::fstream f(module, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(1084 + 3);
    f.put(2);
  }
  const std::string headless = Temp("h.wav"), window = Temp("w.wav");
  ASSERT_EQ(RunHeadless("--music-only --module " + module + " --wav " + headless), 0);
  const DrivenRun run = RunDriven({"--music-only", "--module", module, "--wav", window},
                                  [](DrivenTime& t) { t.At(30'000 * kMs, PushQuit); });
  ASSERT_EQ(run.code, 0);
  const std::string h = ReadAll(headless), w = ReadAll(window);
  vk_test::ExpectCompleteWav(w);
  EXPECT_NEAR(static_cast<double>(w.size() - 44) / 4 / 44'100, 2.58, 0.05);
  EXPECT_TRUE(w == h) << w.size() << " and " << h.size() << " bytes";
  ASSERT_FALSE(run.played.block_at.empty());
  EXPECT_LT(run.played.block_at.back(), 5'000 * kMs);  // it ended with the song, not the quit
}

// --loop: the show plays again from where it began, in the same window,
// until the window is closed; each run shows what the first showed.
TEST(DrivenWindow, LoopPlaysTheShowAgainFromWhereItBegan) {
  const DrivenRun run = RunDriven({"--type", "y", "--start-entry", "7", "--loop", "--scale", "1"},
                                  [](DrivenTime& t) { t.At(18'000 * kMs, PushQuit); });
  ASSERT_EQ(run.code, 0);
  std::vector<size_t> starts = {0};
  for (size_t i = 1; i < run.shown.size(); ++i)
    if (run.shown[i].number < run.shown[i - 1].number) starts.push_back(i);
  // Entry 7 and the closing screen last about 16 s: the show again by 18 s.
  ASSERT_EQ(starts.size(), 2u);
  for (const size_t start : starts) {
    EXPECT_EQ(run.shown[start].number, run.shown[0].number);
    EXPECT_EQ(run.shown[start].hash, run.shown[0].hash);
    EXPECT_EQ(run.shown[start + 100].hash, run.shown[100].hash);
  }
}

}  // namespace
