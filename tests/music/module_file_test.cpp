// --module: a standard module's sample bodies packed for the show, or one clear refusal.
#include "frontend/module_file.h"

#include <gtest/gtest.h>

#include "frontend/session.h"
#include "music/delta.h"
#include "music/module_data.h"
#include "music_fixture.h"

namespace music_test {
namespace {

// The builder's module with plain 8-bit bodies in place of packed ones.
std::vector<uint8_t> Unpacked(ModuleBuilder b, const std::vector<std::vector<uint8_t>>& bodies) {
  for (size_t i = 0; i < bodies.size(); ++i) b.samples[i].packed = bodies[i];
  return b.Build();
}

std::string Refusal(const std::vector<uint8_t>& bytes) {
  try {
    vk::PackModule(bytes, "song.mod");
  } catch (const vk::HostError& e) {
    return e.message;
  }
  return "";
}

TEST(ModuleFile, PacksBodiesAndKeepsHeaderAndPatterns) {
  for (const char* tag : {"M.K.", "FLT4", "6CHN", "8CHN", "OCTA", ""}) {
    ModuleBuilder b;
    b.tag = tag;
    b.channels = tag[0] == '6' ? 6 : (tag[0] == '8' || tag[0] == 'O') ? 8 : 4;
    b.AddSample(3, 64);
    b.AddSample(2, 64);  // two words: not carried
    b.AddSample(4, 64);
    b.At(0, 5, 1) = {1, 428, 0xC, 0x20};
    const std::vector<uint8_t> body1 = {1, 3, 4, 6, 6, 6}, body2 = {9, 9, 9, 9},
                               body3 = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8};
    const std::vector<uint8_t> file = Unpacked(b, {body1, body2, body3});
    const std::vector<uint8_t> packed = vk::PackModule(file, "song.mod");
    const size_t patterns_end = file.size() - 18;
    ASSERT_EQ(packed.size(), patterns_end + 3 + 4) << tag;
    EXPECT_TRUE(std::equal(packed.begin(), packed.begin() + patterns_end, file.begin()));
    uint8_t back[8];
    show::DecodePackedBytes(packed.data() + patterns_end, 3, back);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), body1) << tag;
    show::DecodePackedBytes(packed.data() + patterns_end + 3, 4, back);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 8), body3) << tag;
  }
}

TEST(ModuleFile, RefusesWithOneLine) {
  ModuleBuilder good;
  good.tag = "M.K.";
  good.channels = 4;
  good.AddSample(100, 64);
  const std::vector<uint8_t> ok = Unpacked(good, {std::vector<uint8_t>(200, 0)});
  EXPECT_EQ(Refusal(ok), "");

  struct Case {
    std::vector<uint8_t> bytes;
    const char* says;
  };
  ASSERT_GT(ok.size(), 1084u);
  const std::vector<uint8_t> truncated(ok.begin(), ok.begin() + static_cast<std::ptrdiff_t>(ok.size() - 1));
  std::vector<uint8_t> no_song = ok;
  no_song[950] = 0;
  std::vector<uint8_t> odd_headers = ok;
  std::copy_n("XXXX", 4, odd_headers.begin() + 1080);  // no tag: read as the old form
  ModuleBuilder big = good;
  big.samples[0].words = 60000;
  big.AddSample(60000, 64);
  const std::vector<uint8_t> too_large =
      Unpacked(big, {std::vector<uint8_t>(120000, 0), std::vector<uint8_t>(120000, 0)});
  for (const Case& c :
       {Case{truncated, "song.mod: truncated"},
        Case{std::vector<uint8_t>(300, 0), "song.mod: not a module"},
        Case{no_song, "song.mod: not a module"}, Case{too_large, "song.mod: too large"}}) {
    const std::string message = Refusal(c.bytes);
    EXPECT_EQ(message.rfind(c.says, 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
  // An unknown tag: read as the old form, whose header then does not hold up.
  EXPECT_NE(Refusal(odd_headers), "");
  EXPECT_GT(show::kModuleSpace, show::ModuleDataSize);
}

class ModuleFilePlays : public MusicTest {};

TEST_F(ModuleFilePlays, APackedModuleLoadsAsTheCarriedSongWould) {
  ModuleBuilder b;
  b.tag = "M.K.";
  b.channels = 4;
  b.AddSample(4, 50);
  b.At(0, 0, 2) = {1, 428, 0, 0};
  LoadBytes(vk::PackModule(Unpacked(b, {{10, 20, 30, 40, 50, 60, 70, 80}}), "song.mod"));
  EXPECT_EQ(show::ChannelCount, 4);
  EXPECT_EQ(show::SampleLength[0], 8);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_NEAR(card_.dram.at(i), 10 * (i + 1), 4) << i;
  ModuleTick();
  EXPECT_EQ(show::Channels[2].Volume, 50);
}

}  // namespace
}  // namespace music_test
