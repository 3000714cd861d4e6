// The window host run as a person runs it, on a virtual display (Xvfb) with
// SDL's disk sound driver. Skipped where Xvfb or xdotool is missing.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/outputs/capture.h"
#include "frontend/outputs/render.h"
#include "frontend/outputs/video_writer.h"
#include "tests/support/program.h"
#include "tests/support/run_files.h"

namespace {

using vk_test::ExpectCompleteWav;
using vk_test::Lines;
using vk_test::Output;
using vk_test::Program;
using vk_test::ReadAll;

std::string Temp(const std::string& name) {
  return ::testing::TempDir() + "/vk_window_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// One virtual display for the whole suite.
class WindowRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (vk::FindProgram("Xvfb").empty() || vk::FindProgram("xdotool").empty()) return;
    tools_ = true;
    XvfbLog();
    // A display number of this process's own: a number just given up by
    // another test's server may still be losing its socket (the lowest free
    // one, which -displayfd alone would choose, is reused all the time).
    std::string number;
    for (int attempt = 0; attempt < 20 && number.empty(); ++attempt) {
      // Appended, not ":" + ...: GCC 12 warns falsely (-Wrestrict) at the latter here.
      std::string wanted = ":";
      wanted += std::to_string(1000 + (getpid() * 7 + attempt) % 30000);
      int fds[2];
      if (pipe(fds) != 0) return;
      xvfb_ = fork();
      if (xvfb_ == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // it goes when the tests go, however they end
        const int null = open("/dev/null", O_RDWR);
        const int log = open(XvfbLog().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(null, 0), dup2(null, 1), dup2(log >= 0 ? log : null, 2);
        const std::string fd = std::to_string(fds[1]);
        // -noreset: a server that resets when its last client leaves refuses
        // whoever connects meanwhile (the next program, between two runs).
        execlp("Xvfb", "Xvfb", wanted.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
               "1280x1024x24", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
      }
      close(fds[1]);
      char c;
      while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
      close(fds[0]);
      if (number.empty()) waitpid(xvfb_, nullptr, 0);  // that number was taken: the next
    }
    if (number.empty()) return;
    display_ = ":" + number;
    // The server has said its number; it may take a moment more to answer.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return;
    auto open_display = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto close_display = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    const auto give_up = std::chrono::steady_clock::now() + vk_test::kHangLimit;
    while (std::chrono::steady_clock::now() < give_up) {
      if (void* d = open_display(display_.c_str())) {
        close_display(d);
        return;
      }
      if (waitpid(xvfb_, nullptr, WNOHANG) == xvfb_) break;  // it ended
      usleep(10'000);
    }
    ADD_FAILURE() << "the virtual display " << display_ << " never answered";
  }
  static void TearDownTestSuite() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }
  void SetUp() override {
    if (!tools_) GTEST_SKIP() << "no Xvfb or xdotool here";
    // With the tools here, a display that never came up is a fault to see.
    ASSERT_FALSE(display_.empty())
        << "Xvfb gave no display (or libX11 is missing); its log: " << XvfbLog();
    // A file left by an earlier run must not pass for this run's.
    const std::string prefix = std::filesystem::path(Temp("")).filename();
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(::testing::TempDir(), ec))
      if (f.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove_all(f, ec);
  }

  // Starts the window host with its output in files; the program is ended
  // with the test, however the test ends.
  void Start(const std::string& args, const std::string& audio_driver = "disk",
             const std::string& stdin_path = "/dev/null", const std::string& stdout_path = "") {
    disk_ = Temp("disk.raw");
    std::remove(disk_.c_str());
    Program::Setup setup;
    setup.stdin_path = stdin_path;
    // Under the sanitizers, the display's and the desktop bus's libraries
    // keep allocations to the end that are not the program's.
    setup.env = {{"LSAN_OPTIONS", "detect_leaks=0"}, {"DISPLAY", display_},
                 {"SDL_VIDEODRIVER", "x11"},         {"SDL_AUDIODRIVER", audio_driver},
                 {"SDL_DISKAUDIOFILE", disk_},       {"XDG_PICTURES_DIR", Temp("pictures")}};
    setup.env.insert(setup.env.end(), extra_env_.begin(), extra_env_.end());
    // Screenshots land in a temporary folder.
    program_ = std::make_unique<Program>(
        "env -C " + ::testing::TempDir() + " " + std::string(VK_BINARY) + " " + args,
        stdout_path.empty() ? Temp("stdout") : stdout_path, Temp("stderr"), setup);
  }
  // The window's id once it is there; empty (and the test fails, with what
  // the virtual display said) if the program ended first.
  std::string Window() {
    std::string id;
    if (!program_->WaitUntil(
            [&] {
              id = Output("DISPLAY=" + display_ + " xdotool search --name Vornalisk 2>/dev/null");
              return !id.empty();
            },
            "its window appeared"))
      ADD_FAILURE() << "the virtual display " << display_ << " ("
                    << (waitpid(xvfb_, nullptr, WNOHANG) == 0 ? "still running" : "gone")
                    << ") said: " << ReadAll(XvfbLog());
    return id.substr(0, id.find('\n'));
  }
  // Named by the test program's process, before the server's is forked.
  static const std::string& XvfbLog() {
    static const std::string path =
        ::testing::TempDir() + "/vk_window_xvfb_" + std::to_string(getpid()) + ".log";
    return path;
  }
  // Waits until the output at `path` holds at least `lines` lines.
  bool WaitForLines(const std::string& path, int lines) {
    return program_->WaitUntil([&] { return Lines(vk_test::ReadGrowing(path)) >= lines; },
                               (std::to_string(lines) + " lines in " + path).c_str());
  }
  bool WaitForError(const std::string& text) {
    return program_->WaitUntil([&] { return program_->err().find(text) != std::string::npos; },
                               ("it said '" + text + "'").c_str());
  }
  void Keys(const std::string& window, const std::string& keys) {
    Output("DISPLAY=" + display_ + " xdotool key --window " + window + " " + keys);
  }
  // Asks the window to close, as a window manager's close button does.
  bool Close(const std::string& window) {
    // Xlib's own header defines names that clash with the test framework's,
    // so the few pieces needed are declared here (a client message event).
    struct ClientMessageEvent {
      int type;
      unsigned long serial;
      int send_event;
      void* display;
      unsigned long window;
      unsigned long message_type;
      int format;
      long data[5];
    };
    union Event {
      ClientMessageEvent client;
      long pad[24];
    };
    constexpr int kClientMessage = 33;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return false;
    auto open_display = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto atom =
        reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(x11, "XInternAtom"));
    auto send = reinterpret_cast<int (*)(void*, unsigned long, int, long, Event*)>(
        dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
    auto close_display = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    auto on_error =
        reinterpret_cast<void* (*)(int (*)(void*, void*))>(dlsym(x11, "XSetErrorHandler"));
    on_error([](void*, void*) { return 0; });  // a window already gone is no failure
    void* d = open_display(display_.c_str());
    if (!d) return false;
    Event e{};
    e.client.type = kClientMessage;
    e.client.window = std::stoul(window);
    e.client.message_type = atom(d, "WM_PROTOCOLS", 0);
    e.client.format = 32;
    e.client.data[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", 0));
    send(d, e.client.window, 0, 0, &e);
    flush(d);
    close_display(d);
    return true;
  }
  int RunHeadless(const std::string& args) {
    const std::string command = std::string(VK_BINARY) + " --headless " + args +
                                " </dev/null >/dev/null 2>" + Temp("headless_stderr");
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static inline pid_t xvfb_ = -1;
  static inline bool tools_ = false;
  static inline std::string display_;
  std::unique_ptr<Program> program_;
  std::string disk_;
  std::vector<std::pair<std::string, std::string>> extra_env_;  // for Start, after its own
};

bool StartsWith(const std::string& s, const std::string& head) {
  return s.size() >= head.size() && s.compare(0, head.size(), head) == 0;
}

// The real device (SDL's disk driver, in real time): what it played is the
// card's output in order, nothing lost or changed. A machine too busy to
// keep the queue filled makes gaps of silence, so silence is left out on
// both sides; the driven tests (tests/window) check the timing exactly.
TEST_F(WindowRun, TheDevicePlaysTheCardsOutput) {
  const std::string headless_wav = Temp("h.wav");
  ASSERT_EQ(RunHeadless("--type y --wav " + headless_wav), 0);
  const std::string trace = Temp("w.tsv");
  Start("--type y --trace " + trace);
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitForLines(trace, 150));
  ASSERT_TRUE(program_->WaitUntil(
      [&] {
        return std::filesystem::exists(disk_) && std::filesystem::file_size(disk_) > 44100 * 4;
      },
      "a second of sound was played"));
  ASSERT_TRUE(Close(window));
  ASSERT_EQ(program_->Wait(), 0) << program_->err();
  auto loud = [](const std::string& pcm, size_t from) {
    std::string out;
    for (size_t i = from; i + 4 <= pcm.size(); i += 4)
      if (pcm.compare(i, 4, std::string(4, '\0')) != 0) out.append(pcm, i, 4);
    return out;
  };
  const std::string played = loud(ReadAll(disk_), 0), card = loud(ReadAll(headless_wav), 44);
  ASSERT_GT(played.size(), 44100u);
  EXPECT_EQ(card.compare(0, played.size(), played), 0);
}

TEST_F(WindowRun, WithoutASoundDeviceOneLineAndTheSameTrace) {
  const std::string headless_trace = Temp("h.tsv");
  ASSERT_EQ(RunHeadless("--type y --trace " + headless_trace), 0);
  // ALSA with no device it can open (an empty configuration: none, card or
  // not) says so in lines of its own, which stay out of ours.
  const std::string no_alsa_devices = Temp("alsa.conf");
  std::ofstream(no_alsa_devices).close();
  for (const char* driver : {"no-such-driver", "alsa"}) {
    SCOPED_TRACE(driver);
    extra_env_ = {{"ALSA_CONFIG_PATH", no_alsa_devices}};
    const std::string trace = Temp(std::string(driver) + ".tsv");
    Start("--type y --trace " + trace, driver);
    const std::string window = Window();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForLines(trace, 50));
    ASSERT_TRUE(Close(window));
    ASSERT_EQ(program_->Wait(), 0) << program_->err();
    const std::string err = program_->err();
    EXPECT_EQ(err,
              "vornalisk: no sound device could be opened; the show runs silent, timed by the "
              "clock\n");
    const std::string rows = ReadAll(trace);
    EXPECT_GT(Lines(rows), 50);
    EXPECT_TRUE(StartsWith(ReadAll(headless_trace), rows));
  }
}

TEST_F(WindowRun, StartEntryPresentsFromWhereAFullRunIs) {
  const std::string headless_trace = Temp("h.tsv");
  ASSERT_EQ(RunHeadless("--type y --trace " + headless_trace), 0);
  const std::string trace = Temp("w.tsv");
  Start("--type y --start-entry 6 --trace " + trace);
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitForLines(trace, 21));
  ASSERT_TRUE(Close(window));
  ASSERT_EQ(program_->Wait(), 0) << program_->err();
  const std::string rows = ReadAll(trace);
  const size_t first = rows.find('\n') + 1;
  EXPECT_NE(rows.find("\t6\t0\t", first), std::string::npos);  // entry 6, its first row
  const std::string full = ReadAll(headless_trace);
  const std::string number = rows.substr(first, rows.find('\t', first) - first);
  const size_t at = full.find('\n' + number + '\t');
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(full.compare(at + 1, rows.size() - first, rows, first), 0);
}

// The console's copy that cannot be written (a full disk) ends the run with
// one line, as it does headless, instead of going on as if written.
TEST_F(WindowRun, AConsoleCopyThatCannotBeWrittenEndsTheRunWithOneLine) {
  Start("--type y", "dummy", "/dev/null", "/dev/full");
  EXPECT_EQ(program_->Wait(), 2);
  const std::string err = program_->err();
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("cannot write the standard output"), std::string::npos) << err;
}

// An answer piped in (echo n | vornalisk) is typed at the dialogue.
TEST_F(WindowRun, PipedAnswerReachesTheDialogue) {
  const std::string answer = Temp("answer"), trace = Temp("w.tsv");
  std::ofstream(answer) << "n\n";
  Start("--trace " + trace, "disk", answer);
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(program_->WaitUntil(
      [&] { return program_->out().find("(Yes/No/Change) n") != std::string::npos; },
      "the dialogue had its answer"));
  ASSERT_TRUE(Close(window));
  EXPECT_EQ(program_->Wait(), 0) << program_->err();
}

// Window keys reach the machine: the dialogue's answer, then Esc, which ends
// the opening text screen early; Alt+Enter is the window's own.
TEST_F(WindowRun, KeysReachTheShowAndAltEnterTogglesFullscreen) {
  const std::string trace = Temp("w.tsv");
  Start("--verbose --trace " + trace);
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  auto geometry = [&] {
    return Output("DISPLAY=" + display_ + " xdotool getwindowgeometry " + window);
  };
  Keys(window, "alt+Return");
  ASSERT_TRUE(WaitForError("vornalisk: fullscreen\n"));
  // No window manager runs here: the window itself covers the display.
  ASSERT_TRUE(program_->WaitUntil(
      [&] { return geometry().find("Geometry: 1280x1024") != std::string::npos; },
      "the window covered the display"));
  Keys(window, "alt+Return");
  ASSERT_TRUE(WaitForError("vornalisk: in a window\n"));
  ASSERT_TRUE(
      program_->WaitUntil([&] { return geometry().find("Geometry: 960x720") != std::string::npos; },
                          "the window had its size again"));
  Keys(window, "y");
  ASSERT_TRUE(program_->WaitUntil(
      [&] { return program_->out().find("(Yes/No/Change) y") != std::string::npos; },
      "the dialogue had its answer"));
  // Esc once the opening text screen (entry 1) is on.
  auto rows_in = [&](const std::string& entry) {
    std::istringstream rows(vk_test::ReadGrowing(trace));
    std::string line;
    std::getline(rows, line);
    int most = -1;
    while (std::getline(rows, line)) {
      std::vector<std::string> f;
      std::istringstream cells(line);
      for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
      if (f.size() >= 6 && f[4] == entry) most = std::max(most, std::stoi(f[5]));
    }
    return most;
  };
  ASSERT_TRUE(program_->WaitUntil([&] { return rows_in("1") >= 0; }, "entry 1 began"));
  Keys(window, "Escape");
  ASSERT_TRUE(program_->WaitUntil([&] { return rows_in("2") >= 0; }, "entry 2 began"));
  ASSERT_TRUE(Close(window));
  ASSERT_EQ(program_->Wait(), 0) << program_->err();
  EXPECT_LT(rows_in("1"), 124);  // entry 2 began well before entry 1's 124 rows had passed
}

bool ReadPng(const std::string& path, std::vector<uint8_t>& rgb, int& w, int& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

// F12 writes the picture shown into the pictures folder, named by its part
// and time: the exact 320 x 200 picture (the headless frame of that time)
// and the same enlarged to 4:3.
TEST_F(WindowRun, F12SavesTheExactPictureAndItsFourThirds) {
  const std::string trace = Temp("w.tsv");
  std::filesystem::create_directories(Temp("pictures"));
  Start("--type y --trace " + trace);
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitForLines(trace, 60));  // the show is on
  Keys(window, "F12");
  ASSERT_TRUE(WaitForError("screenshot saved as "));
  ASSERT_TRUE(Close(window));
  ASSERT_EQ(program_->Wait(), 0) << program_->err();
  const std::string err = program_->err();
  const size_t at = err.find("screenshot saved as ") + 20;
  const std::string shot = err.substr(at, err.find('\n', at) - at);
  EXPECT_EQ(std::filesystem::path(shot).parent_path(), Temp("pictures"));
  const std::string name = std::filesystem::path(shot).stem();  // vornalisk-2-swirl-S.MMMs
  ASSERT_EQ(name.rfind("vornalisk-", 0), 0u) << name;
  const std::string seconds = name.substr(name.rfind('-') + 1, name.size() - name.rfind('-') - 2);
  // The picture of that time, in the window's own trace.
  std::istringstream rows(ReadAll(trace));
  std::string line, number, entry;
  while (std::getline(rows, line)) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
    if (f.size() > 4 && f[1].substr(0, f[1].size() - 3) == seconds) number = f[0], entry = f[4];
  }
  ASSERT_FALSE(number.empty()) << seconds;
  EXPECT_EQ(name.rfind("vornalisk-" + entry + "-", 0), 0u) << name;
  char file[32];
  std::snprintf(file, sizeof file, "/frame-%06lu.png", std::stoul(number));
  const std::string frames = Temp("frames"), wanted = frames + file;
  {
    Program headless(std::string(VK_BINARY) + " --headless --type y --frames " + frames,
                     Temp("h_stdout"), Temp("h_stderr"));
    // Each frame file appears whole, under its name, once it is written.
    ASSERT_TRUE(headless.WaitUntil([&] { return std::filesystem::exists(wanted); },
                                   "the headless host wrote that frame"));
  }
  std::vector<uint8_t> exact, wide, frame;
  int w = 0, h = 0, ww = 0, wh = 0, fw = 0, fh = 0;
  ASSERT_TRUE(ReadPng(shot.substr(0, shot.size() - 4) + "-320x200.png", exact, w, h));
  ASSERT_TRUE(ReadPng(shot, wide, ww, wh));
  ASSERT_TRUE(ReadPng(wanted, frame, fw, fh));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(ww, 1600);
  EXPECT_EQ(wh, 1200);
  EXPECT_TRUE(exact == frame);
  bool same = true;
  for (int y = 0; y < 1200 && same; ++y)
    for (int x = 0; x < 1600 && same; ++x)
      same = std::memcmp(&wide[(static_cast<size_t>(y) * 1600 + x) * 3],
                         &exact[(static_cast<size_t>(y / 6) * 320 + x / 5) * 3], 3) == 0;
  EXPECT_TRUE(same);
}

// F9 records what is watched into the videos folder until F9 again, and
// says where; the display and the title say it meanwhile.
TEST_F(WindowRun, F9RecordsIntoTheVideosFolder) {
  // ffmpeg is one of the tests' tools (scripts/setup.sh installs it).
  ASSERT_FALSE(vk::FindProgram("ffmpeg").empty() || vk::FindProgram("ffprobe").empty())
      << "ffmpeg and ffprobe are needed (bash scripts/setup.sh)";
  const std::string trace = Temp("w.tsv"), videos = Temp("videos");
  std::filesystem::create_directories(videos);
  extra_env_ = {{"XDG_VIDEOS_DIR", videos}};
  Start("--type y --trace " + trace);
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitForLines(trace, 60));
  Keys(window, "F9");
  ASSERT_TRUE(WaitForError("recording into "));
  const int from = Lines(vk_test::ReadGrowing(trace));
  ASSERT_TRUE(WaitForLines(trace, from + 140));  // two seconds of pictures
  Keys(window, "F9");
  ASSERT_TRUE(WaitForError("recording saved as "));
  ASSERT_TRUE(Close(window));
  ASSERT_EQ(program_->Wait(), 0) << program_->err();
  const std::string err = program_->err();
  const size_t at = err.find("recording saved as ") + 19;
  const std::string video = err.substr(at, err.find('\n', at) - at);
  EXPECT_EQ(std::filesystem::path(video).parent_path(), videos);
  EXPECT_EQ(std::filesystem::path(video).extension(), ".mp4");
  std::string command =
      "ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,nb_read_frames "
      "-of compact=p=0:nk=1 ";
  command += video;
  const std::string probe = Output(command);
  EXPECT_NE(probe.find("h264|1600|1200|"), std::string::npos) << probe;
  EXPECT_NE(probe.find("aac|"), std::string::npos) << probe;
  const size_t frames_at = probe.find("h264|1600|1200|") + 15;
  EXPECT_GE(std::stoi(probe.substr(frames_at)), 100) << probe;
}

// What the viewer changes in the window stays for the next time, in the
// settings file, the rest of the file as it was; --no-config leaves it alone.
TEST_F(WindowRun, TheWindowRemembersWhatTheViewerChanged) {
  const std::string config = Temp("config");
  const std::string file = config + "/vornalisk/vornalisk.conf";
  std::filesystem::create_directories(config + "/vornalisk");
  std::ofstream(file) << "# mine\ntype = y\nvolume = 50\n";
  extra_env_ = {{"XDG_CONFIG_HOME", config}};
  for (const char* extra : {"--no-config --type y", ""}) {
    SCOPED_TRACE(extra);
    Start(extra);
    const std::string window = Window();
    ASSERT_FALSE(window.empty());
    Keys(window, "plus plus o m");
    ASSERT_TRUE(WaitForError("muted"));  // the keys before it are done too
    ASSERT_TRUE(Close(window));
    ASSERT_EQ(program_->Wait(), 0) << program_->err();
    const std::string err = program_->err();
    // From the file's 50 %, or the default's 100 % without it.
    EXPECT_NE(err.find(*extra ? "volume 120 %" : "volume 70 %"), std::string::npos) << err;
    EXPECT_EQ(ReadAll(file), *extra ? "# mine\ntype = y\nvolume = 50\n"
                                    : "# mine\ntype = y\nvolume = 70\nmute = yes\nosd = yes\n");
  }
}

TEST_F(WindowRun, ClosingOrCtrlCMidShowLeavesCompleteFiles) {
  const bool have_ffmpeg = !vk::FindProgram("ffmpeg").empty();
  for (const bool by_signal : {false, true}) {
    const std::string wav = Temp("w.wav"), trace = Temp("w.tsv"), video = Temp("v.mp4");
    std::remove(video.c_str());
    std::remove(trace.c_str());
    Start("--type y --wav " + wav + " --trace " + trace + (have_ffmpeg ? " --video " + video : ""));
    const std::string window = Window();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForLines(trace, 20));
    if (by_signal)
      program_->Signal(SIGINT);
    else
      ASSERT_TRUE(Close(window));
    EXPECT_EQ(program_->Wait(), by_signal ? 130 : 0) << program_->err();
    ExpectCompleteWav(ReadAll(wav));
    const std::string rows = ReadAll(trace);
    ASSERT_GT(Lines(rows), 10);
    EXPECT_EQ(rows.back(), '\n');
    if (have_ffmpeg) {
      const std::string frames = Output(
          "ffprobe -v error -count_frames -select_streams v -show_entries "
          "stream=nb_read_frames -of csv=p=0 " +
          video);
      const int pictures = Lines(rows) - 1;                          // below the header
      EXPECT_EQ(std::atoi(frames.c_str()), pictures + 1) << frames;  // and the screen before them
    }
  }
}

TEST(HeadlessInterrupted, CtrlCFinishesTheFilesSoFar) {
  const std::string base = ::testing::TempDir() + "/vk_headless_interrupted_";
  const std::string wav = base + "a.wav", trace = base + "t.tsv";
  std::remove(trace.c_str());  // a file left by an earlier run would look written
  std::remove(wav.c_str());
  std::filesystem::remove_all(base + "frames");
  // The frames make the show take seconds, where the signal comes within
  // moments of the first rows.
  Program program(std::string(VK_BINARY) + " --headless --type y --wav " + wav + " --trace " +
                      trace + " --frames " + base + "frames",
                  "/dev/null", base + "stderr");
  ASSERT_TRUE(
      program.WaitUntil([&] { return Lines(vk_test::ReadGrowing(trace)) > 10; }, "trace rows"));
  program.Signal(SIGINT);
  const int status = program.Wait();
  EXPECT_EQ(status, 130) << program.err();
  EXPECT_NE(program.err().find("stopped"), std::string::npos);
  ExpectCompleteWav(ReadAll(wav));
  const std::string rows = ReadAll(trace);
  ASSERT_GT(Lines(rows), 10);
  EXPECT_EQ(rows.back(), '\n');
}

TEST(VideoWithoutFfmpeg, OneClearLineBeforeTheShowStarts) {
  const std::string base = ::testing::TempDir() + "/vk_no_ffmpeg_";
  const std::string command = "env PATH=/nonexistent " + std::string(VK_BINARY) +
                              " --headless --type y --video " + base + "v.mp4 >" + base +
                              "stdout 2>" + base + "stderr";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
  const std::string err = ReadAll(base + "stderr");
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("needs ffmpeg"), std::string::npos) << err;
  EXPECT_EQ(ReadAll(base + "stdout"), "");  // not even the banner
  EXPECT_FALSE(std::filesystem::exists(base + "v.mp4"));
}

TEST(WindowWithoutDisplay, OneLinePointsToHeadless) {
  const std::string err = ::testing::TempDir() + "/vk_window_no_display_stderr";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " +
                              std::string(VK_BINARY) + " --type y </dev/null >/dev/null 2>" + err;
  const int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
  const std::string text = ReadAll(err);
  EXPECT_EQ(Lines(text), 1) << text;
  EXPECT_NE(text.find("--headless"), std::string::npos) << text;
}

}  // namespace
