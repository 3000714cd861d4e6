// A user's module as the Amiga plays it, heard through the card: its pitch
// (from the 3 546 895 Hz clock), a loop that ends inside its sample, its
// tempo. Played by the module player on a machine with the card, as
// --music-only plays it; measured on what the card gives.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "frontend/cli/options.h"
#include "frontend/module/module_pass.h"
#include "music_fixture.h"

namespace music_test {
namespace {

constexpr double kAmigaClockHz = 3'546'895;
constexpr double kRateHz = 44'100;

class Listener final : public vk::Host {
 public:
  void OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) override {
    EXPECT_EQ(rate_hz, 44'100u);
    for (size_t i = 0; i < frames; ++i) left.push_back(samples[2 * i]);
  }
  bool WaitForKey(vk::Machine&) override { return false; }
  std::vector<double> left;
};

// Signed 8-bit bytes of a wave.
std::vector<uint8_t> Bytes(const std::vector<double>& wave) {
  std::vector<uint8_t> out;
  for (double v : wave) out.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::lround(v))));
  return out;
}

std::vector<double> SineCycle(int bytes, double amplitude) {
  std::vector<double> v;
  for (int i = 0; i < bytes; ++i)
    v.push_back(amplitude * std::sin(2 * std::numbers::pi * i / bytes));
  return v;
}

// One note on channel 0 held for the whole pattern (speed 31), sample 1 as
// given (plain 8-bit, as a module file holds it).
ModuleBuilder OneNote(const std::vector<uint8_t>& body, uint16_t loop_start_words,
                      uint16_t loop_words, uint16_t period, uint8_t finetune = 0) {
  ModuleBuilder b;
  b.tag = "M.K.";
  b.channels = 4;
  b.AddSample(static_cast<uint16_t>(body.size() / 2), 64);
  b.samples.back().packed = body;
  b.samples.back().loop_start = loop_start_words;
  b.samples.back().loop_length = loop_words;
  b.samples.back().finetune = finetune;
  b.At(0, 0, 0) = {1, period, 0xF, 31};
  return b;
}

// The card's left output for the first `seconds` of the module, as --music-only plays it.
std::vector<double> Hear(const ModuleBuilder& b, double seconds, bool show_rules = false) {
  const std::vector<uint8_t> module = b.Build();
  vk::Options options;
  options.show_replay = show_rules;
  options.stereo_percent = 0;
  Listener listener;
  vk::PlaySongAlone(module, options, listener, vk::PassSound::kCard,
                    static_cast<uint32_t>(seconds * 1000));
  return listener.left;
}

// The frequency of a steady tone, from its upward zero crossings between
// `from` and `to` seconds (each placed between its two samples).
double MeasuredHz(const std::vector<double>& s, double from, double to) {
  double first = -1, last = -1;
  int cycles = -1;
  const size_t end = std::min(s.size(), static_cast<size_t>(to * kRateHz));
  for (size_t i = static_cast<size_t>(from * kRateHz); i + 1 < end; ++i) {
    if (s[i] < 0 && s[i + 1] >= 0) {
      const double at = static_cast<double>(i) + s[i] / (s[i] - s[i + 1]);
      if (first < 0) first = at;
      last = at;
      ++cycles;
    }
  }
  return cycles > 0 ? cycles * kRateHz / (last - first) : 0;
}

double Cents(double heard, double wanted) {
  return 1200 * std::log2(heard / wanted);
}

// THD+N: what is left of `s` (from `from` to `to` seconds) once the best sine
// at `hz` (and a constant) is taken out, against that sine, in dB.
double ThdPlusNoiseDb(const std::vector<double>& s, double hz, double from, double to) {
  // Least squares for a sin + b cos + c, by the normal equations.
  double m[3][4] = {};
  const size_t begin = static_cast<size_t>(from * kRateHz), end = static_cast<size_t>(to * kRateHz);
  for (size_t i = begin; i < end; ++i) {
    const double w = 2 * std::numbers::pi * hz * static_cast<double>(i) / kRateHz;
    const double basis[3] = {std::sin(w), std::cos(w), 1};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] += basis[r] * basis[c];
      m[r][3] += basis[r] * s[i];
    }
  }
  for (int p = 0; p < 3; ++p)
    for (int r = 0; r < 3; ++r)
      if (r != p) {
        const double f = m[r][p] / m[p][p];
        for (int c = 0; c < 4; ++c) m[r][c] -= f * m[p][c];
      }
  const double a = m[0][3] / m[0][0], b = m[1][3] / m[1][1], c = m[2][3] / m[2][2];
  double residual = 0;
  for (size_t i = begin; i < end; ++i) {
    const double w = 2 * std::numbers::pi * hz * static_cast<double>(i) / kRateHz;
    const double e = s[i] - (a * std::sin(w) + b * std::cos(w) + c);
    residual += e * e;
  }
  const double sine = (a * a + b * b) / 2 * static_cast<double>(end - begin);
  return 10 * std::log10(residual / sine);
}

// Every note within a cent of the Amiga's 3 546 895 / period, at the
// highest and lowest periods and with finetunes; the show's table (--replay
// show) is the 3 579 264 Hz clock in whole steps of the frequency control.
TEST(AmigaSound, EveryNoteIsWithinACentOfTheAmigasPitch) {
  struct Note {
    uint16_t cell_period;
    uint8_t finetune;
    uint16_t played;  // the period the Amiga plays: PeriodTable[finetune][note]
  };
  const std::vector<uint8_t> cycle = Bytes(SineCycle(32, 100));
  for (const Note& n : {Note{856, 0, 856}, Note{428, 0, 428}, Note{404, 0, 404}, Note{214, 0, 214},
                        Note{113, 0, 113}, Note{428, 8, 453}, Note{428, 7, 407}, Note{856, 15, 862},
                        Note{113, 7, 108}}) {
    const double wanted = kAmigaClockHz / n.played / 32;
    const std::vector<double> heard = Hear(OneNote(cycle, 0, 16, n.cell_period, n.finetune), 1.5);
    const double cents = Cents(MeasuredHz(heard, 0.2, 1.45), wanted);
    EXPECT_LT(std::abs(cents), 1.0) << "period " << n.played << ": " << cents << " cents";
  }
  // The show's own rule, for the same note: 3 579 264 / 428 Hz, then the
  // nearest whole step of the card's frequency control.
  const std::vector<double> show = Hear(OneNote(cycle, 0, 16, 428), 1.5, /*show_rules=*/true);
  EXPECT_GT(Cents(MeasuredHz(show, 0.2, 1.45), kAmigaClockHz / 428 / 32), 10);
}

// A 24-byte sine loop inside a 28-byte sample whose last bytes are far from
// it: what the card interpolates into at the loop's end must be the loop's
// start, not the tail, and the tone is then an exact sine at its pitch.
TEST(AmigaSound, ALoopThatEndsInsideItsSampleIsACleanSine) {
  std::vector<double> wave = {40, -40};  // two bytes before the loop
  for (double v : SineCycle(24, 100)) wave.push_back(v);
  wave.push_back(127);  // the tail, never played
  wave.push_back(-128);
  const ModuleBuilder b = OneNote(Bytes(wave), /*loop_start_words=*/1, /*loop_words=*/12, 428);
  const double hz = kAmigaClockHz / 428 / 24;
  const double thdn = ThdPlusNoiseDb(Hear(b, 1.2), hz, 0.2, 1.15);
  EXPECT_LT(thdn, -40) << thdn << " dB";
  // Laid as the show lays a sample (the tail after the loop's end), the card
  // reaches into the tail once a cycle (measured at the show's own pitch).
  const std::vector<double> show_heard = Hear(b, 1.2, /*show_rules=*/true);
  const double show = ThdPlusNoiseDb(show_heard, MeasuredHz(show_heard, 0.2, 1.15), 0.2, 1.15);
  EXPECT_GT(show, -25) << show << " dB";
}

// A loop that starts at the sample's first byte and ends before its last:
// ProTracker plays the whole sample once, then the loop. A 32-byte sine loop
// before 3200 bytes of a sine an octave up: the octave is heard first (for
// 3232 / (3 546 895 / 428) = 0.39 s), then the loop, a clean sine. The
// show's rules play the loop from the start.
TEST(AmigaSound, ALoopFromTheFirstByteComesAfterTheWholeSample) {
  std::vector<double> wave = SineCycle(32, 100);
  for (int i = 0; i < 200; ++i)
    for (double v : SineCycle(16, 100)) wave.push_back(v);
  const ModuleBuilder b = OneNote(Bytes(wave), /*loop_start_words=*/0, /*loop_words=*/16, 428);
  const double loop_hz = kAmigaClockHz / 428 / 32;
  const std::vector<double> heard = Hear(b, 1.2);
  EXPECT_NEAR(MeasuredHz(heard, 0.05, 0.38) / (2 * loop_hz), 1.0, 0.005);
  EXPECT_NEAR(MeasuredHz(heard, 0.45, 1.15) / loop_hz, 1.0, 0.005);
  const double thdn = ThdPlusNoiseDb(heard, loop_hz, 0.45, 1.15);
  EXPECT_LT(thdn, -40) << thdn << " dB";
  const std::vector<double> show = Hear(b, 1.2, /*show_rules=*/true);
  EXPECT_NEAR(MeasuredHz(show, 0.05, 0.38) / loop_hz, 1.0, 0.02);
}

// A sample number without a note: ProTracker changes the volume at once and
// takes up the new sample's loop where the old one comes round. Sample 1, a
// 1280-byte loop (0.154 s at period 428) from 0.026 s (the voice stage
// comes 5 interrupts after the row tick); on row 1 (voice stage at 0.146 s)
// sample 2, an octave up at half the volume: until 0.180 s the old loop
// plays on at the new volume, then the octave. The show's rules take the
// new sample at once.
TEST(AmigaSound, ASampleWithoutANoteComesWhenTheLoopComesRound) {
  ModuleBuilder b = OneNote({}, 0, 0, 428);
  b.samples.clear();
  std::vector<double> low, high;
  for (int i = 0; i < 40; ++i)
    for (double v : SineCycle(32, 100)) low.push_back(v);
  for (int i = 0; i < 80; ++i)
    for (double v : SineCycle(16, 100)) high.push_back(v);
  for (auto [wave, volume] : {std::pair{&low, 64}, std::pair{&high, 32}}) {
    b.AddSample(static_cast<uint16_t>(wave->size() / 2), static_cast<uint8_t>(volume));
    b.samples.back().packed = Bytes(*wave);
    b.samples.back().loop_length = static_cast<uint16_t>(wave->size() / 2);
  }
  b.At(0, 0, 0) = {1, 428, 0, 0};
  b.At(0, 1, 0) = {2, 0, 0, 0};
  const double hz = kAmigaClockHz / 428 / 32;
  // Whatever the song's phase against the card's output samples (a third
  // sample, never played, makes the upload before the song longer), the new
  // loop is taken up where the old one first comes round.
  for (const uint16_t pad_words : std::initializer_list<uint16_t>{1, 23, 71, 150, 333, 1000}) {
    ModuleBuilder padded = b;
    padded.AddSample(pad_words, 64);
    padded.samples.back().packed.assign(2u * pad_words, 0);
    EXPECT_NEAR(MeasuredHz(Hear(padded, 0.5), 0.185, 0.45) / (2 * hz), 1.0, 0.01)
        << "after " << 2 * pad_words << " bytes more of upload";
  }
  auto rms = [](const std::vector<double>& s, double from, double to) {
    double sum = 0;
    const size_t begin = static_cast<size_t>(from * kRateHz),
                 end = static_cast<size_t>(to * kRateHz);
    for (size_t i = begin; i < end; ++i) sum += s[i] * s[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
  };
  const std::vector<double> heard = Hear(b, 0.5);
  EXPECT_NEAR(MeasuredHz(heard, 0.05, 0.13) / hz, 1.0, 0.01);
  EXPECT_NEAR(MeasuredHz(heard, 0.15, 0.178) / hz, 1.0, 0.01);
  EXPECT_NEAR(rms(heard, 0.15, 0.178) / rms(heard, 0.05, 0.13), 0.5, 0.01);
  EXPECT_NEAR(MeasuredHz(heard, 0.185, 0.45) / (2 * hz), 1.0, 0.01);
  // The show's rules write the new position before the new end, as the
  // show's replay does: a new sample laid after the old one can find the
  // voice past the old end on some phases. Here the octave lies before the
  // old sample in card memory, where the order does not matter.
  ModuleBuilder before = b;
  std::swap(before.samples[0], before.samples[1]);
  before.At(0, 0, 0) = {2, 428, 0, 0};
  before.At(0, 1, 0) = {1, 0, 0, 0};
  const std::vector<double> show = Hear(before, 0.5, /*show_rules=*/true);
  EXPECT_NEAR(MeasuredHz(show, 0.05, 0.13) / hz, 1.0, 0.01);
  EXPECT_NEAR(MeasuredHz(show, 0.15, 0.178) / (2 * hz), 1.0, 0.01);
}

// ProTracker's tempo: 2 * bpm / 5 module ticks a second, not rounded down to
// whole ticks; a song's length within 0.1 % of 768 ticks at that rate.
TEST(AmigaSound, TheTempoIsTwoFifthsOfTheBpmExactly) {
  for (int bpm : {32, 97, 125, 127, 150, 201, 255}) {
    ModuleBuilder b;
    b.tag = "M.K.";
    b.channels = 4;
    b.song_length = 2;
    b.order = {0, 1};
    b.restart = 0;
    b.At(0, 0, 0) = {0, 0, 0xF, static_cast<uint8_t>(bpm)};
    b.At(1, 0, 0) = {};
    const std::vector<uint8_t> module = b.Build();
    // The first tick comes 21 interrupts after the start.
    const double wanted = 21 * 1193.0 / 1'193'182 + 128 * 6 / (2.0 * bpm / 5);
    for (bool show_rules : {false, true}) {
      vk::Options options;
      options.show_replay = show_rules;
      struct Deaf final : vk::Host {
        bool WaitForKey(vk::Machine&) override { return false; }
      } deaf;
      const double seconds =
          vk::PlaySongAlone(module, options, deaf, vk::PassSound::kMute, 3'600'000).seconds;
      if (!show_rules) {
        EXPECT_NEAR(seconds / wanted, 1.0, 0.001) << bpm << " bpm";
      } else if (bpm == 97) {
        EXPECT_GT(seconds / wanted, 1.015) << "the show's 38 ticks a second for 38.8";
      }
    }
  }
}

}  // namespace
}  // namespace music_test
