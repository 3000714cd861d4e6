// What the capture writes, from a machine with a stand-in sound card.
#include "frontend/outputs/capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/hosts/pacing.h"
#include "frontend/hosts/start_point.h"
#include "frontend/outputs/render.h"
#include "frontend/outputs/video_writer.h"
#include "platform/machine.h"
#include "tests/support/run_files.h"

namespace {

using vk::Machine;
using vk::Nanos;
using vk_test::Output;

// Stands in for the sound card: frame n of its output is (n, -n) until
// `loud_from`, then a full-scale square wave; handed over as time passes.
class FakeCard final : public vk::AudioDevice {
 public:
  explicit FakeCard(Machine& m, Nanos loud_from = vk::kNever) : m_(m), loud_from_(loud_from) {}
  void RenderUntil(Nanos now) override {
    const int64_t due = vk::FramesIn(now) - rendered_;
    if (due <= 0) return;
    std::vector<int16_t> out(static_cast<size_t>(due) * 2);
    for (int64_t i = 0; i < due; ++i) {
      const int64_t n = rendered_ + i;
      const bool loud = vk::TimeOfFrames(n) >= loud_from_;
      const int16_t v = loud ? ((n / 50) % 2 ? 30000 : -30000) : static_cast<int16_t>(n % 1000);
      out[i * 2] = v;
      out[i * 2 + 1] = static_cast<int16_t>(loud ? v : -v);
    }
    rendered_ += due;
    m_.host()->OnAudio(out.data(), static_cast<size_t>(due), 44100);
  }

 private:
  Machine& m_;
  Nanos loud_from_;
  int64_t rendered_ = 0;
};

// A host that keeps what a Capture keeps, as both hosts do.
class CapturingHost final : public vk::Host {
 public:
  CapturingHost(const vk::Options& o, Machine& m) : capture(o), start(o.start_entry), machine(m) {}
  void OnPicture(const vk::Picture& p) override {
    if (start.Reached(machine)) capture.OnPicture(p, machine), ++pictures;
  }
  void OnAudio(const int16_t* s, size_t frames, uint32_t) override {
    if (start.reached()) capture.OnAudio(s, frames);
  }
  bool WaitForKey(Machine&) override { return false; }
  vk::Capture capture;
  vk::StartPoint start;
  Machine& machine;
  int pictures = 0;
};

std::string Dir(const char* name) {
  const std::string d = ::testing::TempDir() + "/vk_capture_" + name;
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

std::string ReadAll(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

int16_t Sample(const std::string& wav, size_t i) {
  return static_cast<int16_t>(static_cast<uint8_t>(wav[44 + i * 2]) |
                              (static_cast<uint8_t>(wav[45 + i * 2]) << 8));
}

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

TEST(Capture, WavTraceAndFramesFollowTheMachine) {
  const std::string dir = Dir("all");
  vk::Options o;
  o.wav_path = dir + "/a.wav";
  o.trace_path = dir + "/t.tsv";
  o.frames_dir = dir + "/frames";
  Machine m;
  CapturingHost host(o, m);
  FakeCard card(m);
  m.set_host(&host);
  m.AttachAudio(&card);
  m.Advance(vk::kNanosPerSecond / 2);
  m.FlushAudio();
  host.capture.Finish(m);

  const std::string wav = ReadAll(o.wav_path);
  const uint32_t frames = Le32(wav, 40) / 4;
  EXPECT_EQ(frames, 22050u);
  EXPECT_EQ(wav.size(), 44 + size_t{frames} * 4);
  EXPECT_EQ(Le32(wav, 4), 36 + frames * 4);
  for (size_t n : {size_t{0}, size_t{1}, size_t{999}, size_t{12345}, size_t{22049}}) {
    EXPECT_EQ(Sample(wav, n * 2), static_cast<int16_t>(n % 1000)) << n;
    EXPECT_EQ(Sample(wav, n * 2 + 1), static_cast<int16_t>(-(n % 1000))) << n;
  }
  // 70.086 pictures a second: 35 in half a second, each a trace row and a PNG.
  EXPECT_EQ(host.pictures, 35);
  std::ifstream trace(o.trace_path);
  std::string line;
  int rows = 0;
  while (std::getline(trace, line)) ++rows;
  EXPECT_EQ(rows, 36);
  EXPECT_TRUE(std::filesystem::exists(o.frames_dir + "/frame-000000.png"));
  EXPECT_TRUE(std::filesystem::exists(o.frames_dir + "/frame-000034.png"));
  EXPECT_FALSE(std::filesystem::exists(o.frames_dir + "/frame-000035.png"));
}

TEST(Capture, StartEntryKeepsNothingBeforeTheEntryBegins) {
  const std::string dir = Dir("start");
  vk::Options o;
  o.wav_path = dir + "/a.wav";
  o.trace_path = dir + "/t.tsv";
  o.start_entry = 3;
  Machine m;
  CapturingHost host(o, m);
  FakeCard card(m);
  m.set_host(&host);
  m.AttachAudio(&card);
  uint16_t entry = 0;
  m.AddWatch("entry", &entry, 2, false);
  m.Advance(vk::kNanosPerSecond / 10);
  entry = 2;
  m.Advance(vk::kNanosPerSecond / 10);
  EXPECT_EQ(host.pictures, 0);
  entry = 3;
  const Nanos begun = m.vga().FrameTime(static_cast<int64_t>(m.pictures()) + 1);
  m.Advance(vk::kNanosPerSecond / 10);
  m.FlushAudio();
  host.capture.Finish(m);
  EXPECT_EQ(host.pictures, 7);
  // The sound starts where the first kept picture does.
  const std::string wav = ReadAll(o.wav_path);
  const int64_t first = vk::FramesIn(begun);
  EXPECT_EQ(Le32(wav, 40) / 4, static_cast<uint32_t>(vk::FramesIn(m.now()) - first));
  EXPECT_EQ(Sample(wav, 0), static_cast<int16_t>(first % 1000));
}

TEST(Upscale4x3, EachPixelBecomesFiveAcrossAndSixDown) {
  std::vector<uint8_t> screen(vk::kScreenBytes), dac(vk::kDacBytes);
  for (int i = 0; i < vk::kScreenBytes; ++i) screen[i] = static_cast<uint8_t>(i * 7 + i / 320);
  for (int i = 0; i < vk::kDacBytes; ++i) dac[i] = static_cast<uint8_t>(i % 64);
  vk::Picture p;
  p.mode = vk::VideoMode::kGraphics320x200;
  p.pixels = screen.data();
  p.dac = dac.data();
  std::vector<uint8_t> big, small;
  vk::Upscale4x3(p, big);
  vk::RenderRgb(p, small);
  ASSERT_EQ(big.size(), 1600u * 1200 * 3);
  for (int y = 0; y < 1200; y += 7) {
    for (int x = 0; x < 1600; x += 3) {
      const size_t b = (static_cast<size_t>(y) * 1600 + x) * 3;
      const size_t s = (static_cast<size_t>(y / 6) * 320 + x / 5) * 3;
      ASSERT_TRUE(big[b] == small[s] && big[b + 1] == small[s + 1] && big[b + 2] == small[s + 2])
          << x << "," << y;
    }
  }
  // Text mode's 640 x 400 fills the same 1600 x 1200.
  std::vector<uint8_t> text(vk::kTextBytes);
  for (int i = 0; i < vk::kTextBytes; i += 2) text[i] = 0xDB, text[i + 1] = 0x0F;  // full blocks
  p.mode = vk::VideoMode::kText80x25;
  p.pixels = text.data();
  vk::Upscale4x3(p, big);
  vk::RenderRgb(p, small);
  for (int y = 0; y < 1200; y += 5)
    for (int x = 0; x < 1600; x += 5)
      ASSERT_EQ(big[(static_cast<size_t>(y) * 1600 + x) * 3],
                small[(static_cast<size_t>(y * 400 / 1200) * 640 + x * 640 / 1600) * 3]);
}

// The picture turns white and the sound loud at the same virtual moment; in
// the recording they must meet at the same time, in each container and size,
// with the colour matrix tagged.
TEST(Capture, VideoKeepsPictureAndSoundTogether) {
  // ffmpeg is one of the tests' tools (scripts/setup.sh installs it).
  ASSERT_FALSE(vk::FindProgram("ffmpeg").empty() || vk::FindProgram("ffprobe").empty())
      << "ffmpeg and ffprobe are needed (bash scripts/setup.sh)";
  struct Case {
    const char* file;
    int width, height;
    const char* video;  // codec|width|height, as ffprobe says
    const char* sound;
  };
  for (const Case& c : {Case{"v.mp4", 1600, 1200, "h264|1600|1200", "aac|44100"},
                        Case{"v.mkv", 960, 720, "h264|960|720", "flac|44100"},
                        Case{"v.webm", 320, 200, "vp8|320|200", "opus|48000"}}) {
    SCOPED_TRACE(c.file);
    const std::string dir = Dir("video");
    vk::Options o;
    o.video_path = dir + "/" + c.file;
    o.video_width = c.width;
    o.video_height = c.height;
    Machine m;
    m.BiosSetMode(0x13);
    // The screen turns white just before retrace `flash`, which hands it over
    // as picture `flash - 1`; the sound turns loud at that retrace.
    const int64_t flash = 40;
    const Nanos at = m.vga().FrameTime(flash);
    CapturingHost host(o, m);
    FakeCard card(m, at);
    m.set_host(&host);
    m.AttachAudio(&card);
    m.Advance(at - 1000 - m.now());
    std::memset(m.screen(), 15, vk::kScreenBytes);  // the default colour 15 is white
    m.Advance(vk::kNanosPerSecond / 2);
    m.FlushAudio();
    const int pictures = host.pictures;
    host.capture.Finish(m);

    const std::string probe = Output(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_name,width,height,nb_read_frames,sample_rate,color_space,"
        "display_aspect_ratio -of compact=p=0:nk=1 " +
        o.video_path);
    EXPECT_NE(probe.find(std::string(c.video) + "|"), std::string::npos) << probe;
    EXPECT_NE(probe.find(std::string("|").append(std::to_string(pictures + 1))), std::string::npos)
        << probe;
    EXPECT_NE(probe.find("bt709"), std::string::npos) << probe;
    EXPECT_NE(probe.find(c.sound), std::string::npos) << probe;

    // The first white frame, from a small decoded copy on the file's own time
    // line (which starts below 0 where WebM keeps Opus's first samples), one
    // frame each frame time: a picture early or late shows as a frame too
    // many or too few before it.
    const std::string grey = Output("ffmpeg -v error -copyts -i " + o.video_path +
                                    " -vf scale=16:12 -f rawvideo -pix_fmt gray -");
    int white = -1;
    for (size_t f = 0; f * 192 < grey.size(); ++f)
      if (static_cast<uint8_t>(grey[f * 192 + 100]) > 200) {
        white = static_cast<int>(f);
        break;
      }
    // Frame 0 is the screen before the first retrace; frame n is picture n - 1,
    // shown from the retrace that handed it over, n frame times in.
    EXPECT_EQ(white, flash);
    // The first loud sample, decoded.
    const std::string pcm =
        Output("ffmpeg -v error -i " + o.video_path + " -f s16le -ac 1 -ar 44100 -");
    int64_t loud = -1;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
      const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(pcm[i]) |
                                             (static_cast<uint8_t>(pcm[i + 1]) << 8));
      if (v > 15000 || v < -15000) {
        loud = static_cast<int64_t>(i / 2);
        break;
      }
    }
    const int64_t want = vk::FramesIn(at);
    EXPECT_NEAR(static_cast<double>(loud), static_cast<double>(want), 44.0);  // within 1 ms
  }
}

// A WebM encoded in stretches, several at once, comes out as one: every
// picture once, in order, each at its own frame time across the joins.
TEST(Capture, VideoInStretchesKeepsEveryPictureInOrderAndOnTime) {
  ASSERT_FALSE(vk::FindProgram("ffmpeg").empty() || vk::FindProgram("ffprobe").empty())
      << "ffmpeg and ffprobe are needed (bash scripts/setup.sh)";
  const std::string dir = Dir("stretches");
  const std::string path = dir + "/v.webm";
  vk::VideoFormat format = vk::VideoFormatFor(path, 320, 200, vk::VideoQuality::kGood);
  format.chunk_pictures = 16;
  format.lanes = 3;
  ASSERT_EQ(vk::EncoderLanes(format, /*live=*/false), 3);
  ASSERT_EQ(vk::EncoderLanes(format, /*live=*/true), 1);
  // Picture n is black with a white band, the (n mod 13)th of 13 across: 13
  // and 16 share no factor, so a stretch lost, doubled or out of its place
  // changes the run of bands.
  const int pictures = 100, bands = 13, band_width = 24;
  std::vector<uint8_t> dac(vk::kDacBytes), pixels(vk::kScreenBytes);
  dac[3] = dac[4] = dac[5] = 63;  // colour 1 white, 0 black
  {
    vk::VideoWriter writer(path, /*live=*/false, format);
    for (int n = 0; n < pictures; ++n) {
      std::fill(pixels.begin(), pixels.end(), 0);
      for (int y = 0; y < 200; ++y)
        std::fill_n(pixels.begin() + y * 320 + (n % bands) * band_width, band_width, 1);
      vk::Picture p;
      p.number = static_cast<uint64_t>(n);
      p.mode = vk::VideoMode::kGraphics320x200;
      p.pixels = pixels.data();
      p.dac = dac.data();
      writer.Frame(p);
    }
    writer.Finish();
  }
  // Each frame as 13 greys, one a band (the 8 columns right of them cut off first).
  const std::string grey =
      Output("ffmpeg -v error -i " + path + " -vf crop=" + std::to_string(bands * band_width) +
             ":200:0:0,scale=13:1:flags=area -f rawvideo -pix_fmt gray -");
  ASSERT_EQ(grey.size(), static_cast<size_t>(pictures * bands));
  for (int n = 0; n < pictures; ++n) {
    const auto frame = grey.begin() + n * bands;
    const auto brightest = std::max_element(frame, frame + bands, [](char a, char b) {
      return static_cast<uint8_t>(a) < static_cast<uint8_t>(b);
    });
    EXPECT_EQ(brightest - frame, n % bands) << "picture " << n;
  }
  std::istringstream times(
      Output("ffprobe -v error -select_streams v -show_entries packet=pts_time "
             "-of csv=p=0 " +
             path));
  int n = 0;
  for (double t; times >> t; ++n)
    EXPECT_NEAR(t, n * 359200.0 / 25175000.0, 0.0006) << "picture " << n;
  EXPECT_EQ(n, pictures);
}

// Only a container ffmpeg is asked to write here is taken, before anything starts.
TEST(Capture, VideoOfAnotherKindIsRefusedAtOnce) {
  vk::Options o;
  o.video_path = Dir("video_kind") + "/v.avi";
  try {
    vk::Capture capture(o);
    ADD_FAILURE() << "an .avi was taken";
  } catch (const vk::HostError& e) {
    EXPECT_NE(e.message.find("neither .mp4, .mkv nor .webm"), std::string::npos) << e.message;
  }
  EXPECT_FALSE(std::filesystem::exists(o.video_path));
}

// DOS ends its lines with \r\n; the copy on stdout with \n. A \r that ends
// no line (a line written over) still reaches the terminal.
TEST(ConsoleMirror, LinesEndInNewlineAndALoneReturnStays) {
  struct Case {
    const char* dos;
    const char* copy;
  };
  const Case cases[] = {
      {"AB\r\nC\r\n\n", "AB\nC\n\n"},
      {"50%\r60%\r\n", "50%\r60%\n"},
      {"\r\r\n", "\r\n"},
      {"\n\r", "\n"},  // the last \r waits for what follows
  };
  for (const Case& c : cases) {
    vk::ConsoleMirror mirror;
    std::string out;
    for (const char* p = c.dos; *p; ++p) out += mirror.Put(*p);
    EXPECT_EQ(out, c.copy) << c.dos;
  }
}

}  // namespace
