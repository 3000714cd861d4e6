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
#include <thread>
#include <vector>

#include "frontend/capture.h"
#include "frontend/render.h"
#include "frontend/video_writer.h"
#include "tests/support/run_files.h"

namespace {

using vk_test::ExpectCompleteWav;
using vk_test::Lines;
using vk_test::ReadAll;
using vk_test::Output;

using namespace std::chrono_literals;

std::string Temp(const std::string& name) {
  return ::testing::TempDir() + "/vk_window_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// One virtual display for the whole suite.
class WindowRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (vk::FindProgram("Xvfb").empty() || vk::FindProgram("xdotool").empty()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(fds[0]);
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // it goes when the tests go, however they end
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  static void TearDownTestSuite() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }
  void SetUp() override {
    if (display_.empty()) GTEST_SKIP() << "no Xvfb or xdotool here";
  }

  // Starts the window host; returns its pid. Standard output and error go to files.
  pid_t Start(const std::string& args, const std::string& audio_driver = "disk") {
    out_ = Temp("stdout");
    err_ = Temp("stderr");
    disk_ = Temp("disk.raw");
    std::remove(disk_.c_str());
    // Under the sanitizers, the display's and the desktop bus's libraries
    // keep allocations to the end that are not the program's.
    // Screenshots land in the working directory: a temporary one.
    const std::string command = "cd " + ::testing::TempDir() +
                                " && exec env LSAN_OPTIONS=detect_leaks=0 DISPLAY=" + display_ +
                                " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=" + audio_driver +
                                " SDL_DISKAUDIOFILE=" + disk_ + " " + VK_BINARY + " " + args +
                                " </dev/null >" + out_ + " 2>" + err_;
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  // Waits for the program to end; its exit status, or -1 after `limit`.
  static int Wait(pid_t pid, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  // The window's id once it is there, or empty.
  std::string Window() {
    for (int i = 0; i < 200; ++i) {
      std::string id =
          Output("DISPLAY=" + display_ + " xdotool search --name Vornalisk 2>/dev/null");
      if (!id.empty()) return id.substr(0, id.find('\n'));
      std::this_thread::sleep_for(25ms);
    }
    return "";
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
  static inline std::string display_;
  std::string out_, err_, disk_;
};

bool StartsWith(const std::string& s, const std::string& head) {
  return s.size() >= head.size() && s.compare(0, head.size(), head) == 0;
}

// The window is closed a few seconds in: what it kept must be the start of
// what the headless host keeps for the same inputs.
TEST_F(WindowRun, TraceAndSoundAreTheHeadlessOnes) {
  const std::string headless_trace = Temp("h.tsv"), headless_wav = Temp("h.wav");
  ASSERT_EQ(RunHeadless("--type y --trace " + headless_trace + " --wav " + headless_wav), 0);
  const std::string trace = Temp("w.tsv"), wav = Temp("w.wav");
  const pid_t pid = Start("--verbose --type y --trace " + trace + " --wav " + wav);
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(2500ms);
  ASSERT_TRUE(Close(window));
  ASSERT_EQ(Wait(pid), 0) << ReadAll(err_);
  const std::string rows = ReadAll(trace);
  EXPECT_GT(Lines(rows), 100);
  EXPECT_TRUE(StartsWith(ReadAll(headless_trace), rows));
  const std::string h = ReadAll(headless_wav), w = ReadAll(wav);
  ExpectCompleteWav(w);
  ASSERT_GT(w.size(), 44u + 44100 * 4);
  EXPECT_EQ(h.compare(44, w.size() - 44, w, 44), 0);
  // The device played the card's output sample for sample (the disk driver
  // writes what it played, with silence before the show starts). A machine
  // too busy to keep the queue filled makes gaps; those before the first
  // sound (the start-up's tables take real time and no virtual time) are
  // silence in silence, any later one leaves nothing to compare.
  const std::string err = ReadAll(err_);
  size_t first_loud = 44;
  while (first_loud + 4 <= h.size() && h.compare(first_loud, 4, std::string(4, '\0')) == 0)
    first_loud += 4;
  const double sound_begins = static_cast<double>(first_loud - 44) / 4 / 44100;
  for (size_t at = err.find("ran dry at "); at != std::string::npos;
       at = err.find("ran dry at ", at + 1))
    if (std::stod(err.substr(at + 11)) >= sound_begins) GTEST_SKIP() << err;
  const std::string played = ReadAll(disk_);
  auto first_sound = [](const std::string& pcm, size_t from) {
    size_t i = from;
    while (i + 4 <= pcm.size() && pcm.compare(i, 4, std::string(4, '\0')) == 0) i += 4;
    return i;
  };
  const size_t p = first_sound(played, 0), q = first_sound(h, 44);
  ASSERT_GT(played.size() - p, 44100u * 2) << "under a second of sound was played";
  EXPECT_EQ(played.compare(p, played.size() - p, h, q, played.size() - p), 0);
}

TEST_F(WindowRun, WithoutASoundDeviceOneLineAndTheSameTrace) {
  const std::string headless_trace = Temp("h.tsv");
  ASSERT_EQ(RunHeadless("--type y --trace " + headless_trace), 0);
  const std::string trace = Temp("w.tsv");
  const pid_t pid = Start("--type y --trace " + trace, "no-such-driver");
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(Close(window));
  ASSERT_EQ(Wait(pid), 0) << ReadAll(err_);
  const std::string err = ReadAll(err_);
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("no sound device"), std::string::npos) << err;
  const std::string rows = ReadAll(trace);
  EXPECT_GT(Lines(rows), 50);
  EXPECT_TRUE(StartsWith(ReadAll(headless_trace), rows));
}

TEST_F(WindowRun, StartEntryPresentsFromWhereAFullRunIs) {
  const std::string headless_trace = Temp("h.tsv");
  ASSERT_EQ(RunHeadless("--type y --trace " + headless_trace), 0);
  const std::string trace = Temp("w.tsv");
  const pid_t pid = Start("--type y --start-entry 6 --trace " + trace);
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  // The title says where it is going until the presentation begins.
  for (int i = 0; i < 600; ++i) {
    const std::string title =
        Output("DISPLAY=" + display_ + " xdotool getwindowname " + window + " 2>/dev/null");
    if (title == "Vornalisk\n") break;
    EXPECT_NE(title.find("going to entry 6"), std::string::npos) << title;
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(Close(window));
  ASSERT_EQ(Wait(pid), 0) << ReadAll(err_);
  const std::string rows = ReadAll(trace);
  const size_t first = rows.find('\n') + 1;
  ASSERT_GT(Lines(rows), 20);
  EXPECT_NE(rows.find("\t6\t0\t", first), std::string::npos);  // entry 6, its first row
  const std::string full = ReadAll(headless_trace);
  const std::string number = rows.substr(first, rows.find('\t', first) - first);
  const size_t at = full.find('\n' + number + '\t');
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(full.compare(at + 1, rows.size() - first, rows, first), 0);
}

// Window keys reach the machine: the dialogue's answer, then Esc, which ends
// the opening text screen early; Alt+Enter is the window's own.
TEST_F(WindowRun, KeysReachTheShowAndAltEnterTogglesFullscreen) {
  const std::string trace = Temp("w.tsv");
  const pid_t pid = Start("--verbose --trace " + trace);
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(300ms);
  Keys(window, "alt+Return");
  std::this_thread::sleep_for(200ms);
  Keys(window, "alt+Return");
  std::this_thread::sleep_for(200ms);
  Keys(window, "y");
  std::this_thread::sleep_for(1000ms);
  Keys(window, "Escape");
  std::this_thread::sleep_for(1000ms);
  ASSERT_TRUE(Close(window));
  ASSERT_EQ(Wait(pid), 0) << ReadAll(err_);
  const std::string err = ReadAll(err_);
  const size_t on = err.find("vornalisk: fullscreen\n");
  ASSERT_NE(on, std::string::npos) << err;
  EXPECT_NE(err.find("vornalisk: in a window\n", on), std::string::npos) << err;
  EXPECT_NE(ReadAll(out_).find("(Yes/No/Change) y"), std::string::npos);
  // Entry 2 began well before the 124 rows of entry 1 had passed.
  std::istringstream rows(ReadAll(trace));
  std::string line;
  std::getline(rows, line);
  int max_rows_in_entry_1 = 0;
  bool reached_2 = false;
  while (std::getline(rows, line)) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
    if (f.size() < 6) continue;
    if (f[4] == "1") max_rows_in_entry_1 = std::max(max_rows_in_entry_1, std::stoi(f[5]));
    reached_2 = reached_2 || f[4] == "2";
  }
  EXPECT_TRUE(reached_2);
  EXPECT_LT(max_rows_in_entry_1, 124);
}

// Pause stops virtual time: the trace ends about the pause's length short
// of the time the window was open.
TEST_F(WindowRun, PauseFreezesVirtualTime) {
  const std::string trace = Temp("w.tsv");
  const auto begun = std::chrono::steady_clock::now();
  const pid_t pid = Start("--type y --trace " + trace);
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(700ms);
  Keys(window, "p");
  std::this_thread::sleep_for(2000ms);
  Keys(window, "Pause");
  std::this_thread::sleep_for(700ms);
  ASSERT_TRUE(Close(window));
  ASSERT_EQ(Wait(pid), 0) << ReadAll(err_);
  const double open =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  const std::string rows = ReadAll(trace);
  const size_t last = rows.rfind('\n', rows.size() - 2) + 1;
  const size_t tab = rows.find('\t', last) + 1;
  const double virtual_seconds = std::stod(rows.substr(tab, rows.find('\t', tab) - tab));
  EXPECT_GT(virtual_seconds, 0.8);
  EXPECT_LT(virtual_seconds, open - 1.8) << "open " << open << " s";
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

TEST_F(WindowRun, F12SavesThePictureAsTheHeadlessFrameAt43) {
  const pid_t pid = Start("--type y");
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  std::this_thread::sleep_for(1500ms);
  Keys(window, "F12");
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(Close(window));
  ASSERT_EQ(Wait(pid), 0) << ReadAll(err_);
  const std::string err = ReadAll(err_);
  const size_t at = err.find("screenshot saved as ");
  ASSERT_NE(at, std::string::npos) << err;
  const std::string shot = err.substr(at + 20, err.find('\n', at) - at - 20);
  const std::string number = shot.substr(shot.size() - 10, 6);
  // The headless frames up to that one (the run stops once it is written).
  const std::string frames = Temp("frames");
  std::filesystem::remove_all(frames);
  char next[512];
  std::snprintf(next, sizeof next, "%s/frame-%06lu.png", frames.c_str(), std::stoul(number) + 1);
  const pid_t headless = fork();
  if (headless == 0) {
    execl(VK_BINARY, VK_BINARY, "--headless", "--type", "y", "--frames", frames.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 3000 && !std::filesystem::exists(next); ++i)
    std::this_thread::sleep_for(10ms);
  kill(headless, SIGKILL);
  waitpid(headless, nullptr, 0);
  std::vector<uint8_t> got, frame;
  int w = 0, h = 0, fw = 0, fh = 0;
  ASSERT_TRUE(ReadPng(shot, got, w, h)) << shot;
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 1200);
  ASSERT_TRUE(ReadPng(frames + "/frame-" + number + ".png", frame, fw, fh));
  bool same = true;
  for (int y = 0; y < 1200 && same; ++y)
    for (int x = 0; x < 1600 && same; ++x)
      same = std::memcmp(&got[(static_cast<size_t>(y) * 1600 + x) * 3],
                         &frame[(static_cast<size_t>(y * fh / 1200) * fw + x * fw / 1600) * 3],
                         3) == 0;
  EXPECT_TRUE(same);
  std::remove(shot.c_str());
}

TEST_F(WindowRun, ClosingOrCtrlCMidShowLeavesCompleteFiles) {
  const bool have_ffmpeg = !vk::FindProgram("ffmpeg").empty();
  for (const bool by_signal : {false, true}) {
    const std::string wav = Temp("w.wav"), trace = Temp("w.tsv"), video = Temp("v.mp4");
    std::remove(video.c_str());
    const pid_t pid = Start("--type y --wav " + wav + " --trace " + trace +
                            (have_ffmpeg ? " --video " + video : ""));
    const std::string window = Window();
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(800ms);
    if (by_signal)
      kill(pid, SIGINT);
    else
      ASSERT_TRUE(Close(window));
    const int status = Wait(pid);
    EXPECT_EQ(status, by_signal ? 130 : 0) << ReadAll(err_);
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
  const std::string wav = base + "a.wav", trace = base + "t.tsv", err = base + "stderr";
  std::filesystem::remove(wav);  // a file left by an earlier run would look written
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string command = std::string("exec ") + VK_BINARY + " --headless --type y --wav " +
                                wav + " --trace " + trace + " >/dev/null 2>" + err;
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Mid-show: a few seconds of sound written, however fast this build runs
  // (the whole show lasts a minute of virtual time, under a second headless).
  for (int i = 0; i < 3000; ++i) {
    std::error_code ec;
    if (std::filesystem::file_size(wav, ec) > 800'000 && !ec) break;
    std::this_thread::sleep_for(1ms);
  }
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130) << ReadAll(err);
  EXPECT_NE(ReadAll(err).find("stopped"), std::string::npos);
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
