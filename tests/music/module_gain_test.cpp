// The gain after the card: a user's module heard at the carried song's loudness.
#include "frontend/module/module_gain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "frontend/cli/options.h"
#include "frontend/module/loudness.h"
#include "frontend/module/module_pass.h"
#include "music_fixture.h"
#include "tests/support/run_files.h"

namespace music_test {
namespace {

struct Heard {
  double lufs;
  int peak;
  std::string err;
};

Heard MeasureWav(const std::string& path) {
  const std::string wav = vk_test::ReadAll(path);
  if (wav.size() <= 44) {
    ADD_FAILURE() << "no sound in the WAV (" << wav.size() << " bytes)";
    return {};
  }
  vk::LoudnessMeter meter(vk_test::Le32(wav, 24));
  meter.Add(reinterpret_cast<const int16_t*>(wav.data() + 44), (wav.size() - 44) / 4);
  return {meter.Integrated(), meter.peak(), ""};
}

// Each test's own folder: ctest runs them side by side.
std::string Dir() {
  const std::string dir = ::testing::TempDir() + "/vk_module_gain_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::create_directories(dir);
  return dir;
}

Heard RunShow(const std::string& args) {
  const std::string wav = Dir() + "/out.wav";
  const std::string command = std::string(VK_BINARY) + " --headless --type y --wav " + wav + " " +
                              args + " 2>&1 >/dev/null";
  Heard heard{};
  const std::string err = vk_test::Output(command);
  heard = MeasureWav(wav);
  heard.err = err;
  return heard;
}

// One cycle of a wave, `bytes` long, in 8-bit signed.
std::vector<uint8_t> Cycle(int bytes, double (*wave)(double)) {
  std::vector<uint8_t> v;
  for (int i = 0; i < bytes; ++i)
    v.push_back(
        static_cast<uint8_t>(static_cast<int8_t>(std::lround(100 * wave(double(i) / bytes)))));
  return v;
}

TEST(ModuleGain, TheCarriedSongMeasuresWhatTheGainAimsAt) {
  const Heard song = RunShow("");
  EXPECT_NEAR(song.lufs, vk::kCarriedSongLufs, 0.5);
}

// Four channels of looped waves at half volume and less: the card gives them
// well below the carried song; the gain makes it up, unclipped.
TEST(ModuleGain, AFourChannelModuleIsHeardAtTheSongsLoudness) {
  ModuleBuilder b;
  b.tag = "M.K.";
  b.channels = 4;
  b.AddSample(64, 32).loop_start = 0;
  b.samples.back().loop_length = 64;
  b.samples.back().packed = Cycle(128, [](double t) { return std::sin(2 * std::numbers::pi * t); });
  b.AddSample(32, 24).loop_start = 0;
  b.samples.back().loop_length = 32;
  b.samples.back().packed = Cycle(64, [](double t) { return 2 * t - 1; });
  const uint16_t notes[] = {428, 381, 339, 320, 285, 254, 226, 214};
  for (int row = 0; row < 64; row += 2)
    for (int c = 0; c < 4; ++c)
      b.At(0, row, c) = {static_cast<uint8_t>(1 + c % 2), notes[(row / 2 + 3 * c) % 8], 0, 0};
  const std::string mod = Dir() + "/four.mod";
  const std::vector<uint8_t> bytes = b.Build();
  std::ofstream(mod, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));

  const Heard gained = RunShow("--verbose --module " + mod);
  double card_lufs = 0;  // as the card gives it, from the measuring run's line
  ASSERT_EQ(std::sscanf(gained.err.c_str(), "vornalisk: the module measures %lf", &card_lufs), 1)
      << gained.err;
  EXPECT_LT(card_lufs, vk::kCarriedSongLufs - 6);
  EXPECT_NEAR(gained.lufs, vk::kCarriedSongLufs, 3.0);
  EXPECT_LT(gained.peak, 32767);
}

// Headless, --music-only levels its own sound as it plays; the window
// measures in a pass first. Both hear the same first seconds of the same
// player and so find the same gain, to the last bit.
TEST(ModuleGain, TheSongAloneLevelledAsItPlaysFindsThePassesGain) {
  ModuleBuilder b;
  b.tag = "M.K.";
  b.channels = 4;
  b.AddSample(64, 40).loop_length = 32;
  b.samples.back().packed = Cycle(128, [](double t) { return std::sin(2 * std::numbers::pi * t); });
  for (int row = 0; row < 64; row += 4) b.At(0, row, row / 4 % 4) = {1, 428, 0xF, 2};
  const std::vector<uint8_t> module = b.Build();
  vk::Options options;
  options.music_only = true;
  options.loops = 9;  // the song is 2.6 s: nine passes, of which the measure hears 20 s
  const std::optional<vk::ModuleLoudness> pass = vk::MeasureModule(module, options);
  ASSERT_TRUE(pass);
  class Deaf final : public vk::Host {
    bool WaitForKey(vk::Machine&) override { return false; }
  } deaf;
  vk::GainHost levelling(deaf);
  vk::PlaySongAlone(module, options, levelling, vk::PassSound::kCard, 3'600'000, 9);
  levelling.Finish();
  ASSERT_TRUE(levelling.measured());
  EXPECT_EQ(levelling.measured()->lufs, pass->lufs);
  EXPECT_EQ(levelling.measured()->peak, pass->peak);
  EXPECT_EQ(levelling.gain_db(), vk::GainDbFor(*pass));
  EXPECT_GT(levelling.gain_db(), 3);
}

}  // namespace
}  // namespace music_test
