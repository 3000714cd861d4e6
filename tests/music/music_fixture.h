// Small modules built in memory, a recording stand-in for the card, and a
// fixture that gives each test a fresh machine and a clean replay.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "music/clocks.h"
#include "music/gus.h"
#include "music/module_data.h"
#include "music/replay.h"
#include "music/timer.h"
#include "platform/machine.h"

namespace music_test {

struct Cell {
  uint8_t sample = 0;
  uint16_t period = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct SampleHeader {
  uint16_t words = 0;
  uint8_t finetune = 0;
  uint8_t volume = 0;
  uint16_t loop_start = 0;      // words (as stored, in the 15-sample form)
  uint16_t loop_length = 1;     // 1: no loop
  std::vector<uint8_t> packed;  // `words` bytes when words > 2 (2 * words in a plain module)
};

// A ProTracker-layout module with packed sample bodies.
struct ModuleBuilder {
  std::string tag = "8CHN";  // empty: the 15-sample form
  int channels = 8;
  uint8_t song_length = 1;
  uint8_t restart = 127;
  std::vector<uint8_t> order = {0};
  std::vector<SampleHeader> samples;  // sample 1 first
  std::vector<std::vector<Cell>> patterns;

  int SampleSlots() const { return tag.empty() ? 15 : 31; }
  Cell& At(int pattern, int row, int channel) {
    while (static_cast<int>(patterns.size()) <= pattern)
      patterns.emplace_back(static_cast<size_t>(64 * channels));
    return patterns[pattern][static_cast<size_t>(row * channels + channel)];
  }
  // A loaded sample of `words` words whose packed bytes are all `byte`.
  SampleHeader& AddSample(uint16_t words, uint8_t volume, uint8_t byte = 0x11) {
    SampleHeader s;
    s.words = words;
    s.volume = volume;
    if (words > 2) s.packed.assign(words, byte);
    samples.push_back(s);
    return samples.back();
  }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> m(20, 0);
    auto word = [&m](uint16_t w) {
      m.push_back(static_cast<uint8_t>(w >> 8));
      m.push_back(static_cast<uint8_t>(w));
    };
    for (int i = 0; i < SampleSlots(); ++i) {
      const SampleHeader s = i < static_cast<int>(samples.size()) ? samples[i] : SampleHeader{};
      m.insert(m.end(), 22, 0);
      word(s.words);
      m.push_back(s.finetune);
      m.push_back(s.volume);
      word(s.loop_start);
      word(s.loop_length);
    }
    m.push_back(song_length);
    m.push_back(restart);
    for (int i = 0; i < 128; ++i) m.push_back(i < static_cast<int>(order.size()) ? order[i] : 0);
    m.insert(m.end(), tag.begin(), tag.end());
    int highest = 0;
    for (int i = 0; i < 128; ++i)
      highest = std::max(highest, i < static_cast<int>(order.size()) ? int{order[i]} : 0);
    for (int p = 0; p <= highest; ++p) {
      for (int k = 0; k < 64 * channels; ++k) {
        const Cell c = p < static_cast<int>(patterns.size()) ? patterns[p][k] : Cell{};
        m.push_back(static_cast<uint8_t>((c.sample & 0xF0) | (c.period >> 8)));
        m.push_back(static_cast<uint8_t>(c.period));
        m.push_back(static_cast<uint8_t>((c.sample & 0x0F) << 4 | c.effect));
        m.push_back(c.param);
      }
    }
    for (const SampleHeader& s : samples) m.insert(m.end(), s.packed.begin(), s.packed.end());
    return m;
  }
};

// One register access as the card saw it.
struct CardAccess {
  uint8_t voice;
  uint8_t reg;
  uint16_t value;
  bool write;
};

// Stands in for the card at 0x220: keeps every register access, the DRAM
// bytes written, and answers reads of the play position.
class CardRecorder final : public vk::PortDevice {
 public:
  static constexpr uint16_t kBase = 0x220;
  std::vector<CardAccess> accesses;
  std::map<uint32_t, uint8_t> dram;
  int mix_control_writes = 0;
  uint8_t last_mix_control = 0xFF;
  uint32_t position = 0;  // what reads of 0x8A/0x8B give

  uint8_t In8(uint16_t port) override {
    if (port == kBase + show::GusDataHigh) Record(static_cast<uint8_t>(Read()), false);
    return static_cast<uint8_t>(Read());
  }
  uint16_t In16(uint16_t port) override {
    if (port != kBase + show::GusDataLow) return 0xFFFF;
    const uint16_t v = Read();
    Record(v, false);
    return v;
  }
  void Out8(uint16_t port, uint8_t value) override {
    switch (port - kBase) {
      case show::GusMixControl:
        ++mix_control_writes;
        last_mix_control = value;
        break;
      case show::GusVoiceSelect:
        voice_ = value;
        break;
      case show::GusRegSelect:
        reg_ = value;
        break;
      case show::GusDataHigh:
        Write(value);
        break;
      case show::GusDramData:
        dram[dram_address_] = value;
        break;
      default:
        break;
    }
  }
  void Out16(uint16_t port, uint16_t value) override {
    if (port == kBase + show::GusDataLow) Write(value);
  }

  // The writes of one register, in order (any voice when voice < 0).
  std::vector<uint16_t> Writes(uint8_t reg, int voice = -1) const {
    std::vector<uint16_t> v;
    for (const CardAccess& a : accesses)
      if (a.write && a.reg == reg && (voice < 0 || a.voice == voice)) v.push_back(a.value);
    return v;
  }
  // The first or the last of those writes; none when there is none, so a
  // missing write fails the comparison instead of crashing the test binary.
  std::optional<uint16_t> FirstWrite(uint8_t reg, int voice = -1) const {
    const std::vector<uint16_t> v = Writes(reg, voice);
    if (v.empty()) return std::nullopt;
    return v.front();
  }
  std::optional<uint16_t> LastWrite(uint8_t reg, int voice = -1) const {
    const std::vector<uint16_t> v = Writes(reg, voice);
    if (v.empty()) return std::nullopt;
    return v.back();
  }

 private:
  uint16_t Read() const {
    if (reg_ == show::kRegReadPositionHigh) return static_cast<uint16_t>(position >> 7);
    if (reg_ == show::kRegReadPositionLow) return static_cast<uint16_t>((position & 0x7F) << 9);
    return 0;
  }
  void Write(uint16_t value) {
    if (reg_ == show::kRegDramAddressLow) dram_address_ = (dram_address_ & 0xFF0000) | value;
    if (reg_ == show::kRegDramAddressHigh)
      dram_address_ = (dram_address_ & 0xFFFF) | (uint32_t{static_cast<uint8_t>(value)} << 16);
    Record(value, true);
  }
  void Record(uint16_t value, bool write) { accesses.push_back({voice_, reg_, value, write}); }

  uint8_t voice_ = 0;
  uint8_t reg_ = 0;
  uint32_t dram_address_ = 0;
};

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<vk::Machine>();
    vk::BindMachine(machine_.get());
    machine_->bus().Map(CardRecorder::kBase, 0x110, &card_);
    ResetMusic();
    show::gus.GusBase = CardRecorder::kBase;
  }
  void TearDown() override {
    ResetMusic();
    vk::BindMachine(nullptr);
  }
  // The music room's records as the program is loaded.
  static void ResetMusic() {
    show::clocks = {};
    show::gus = {};
    show::replay = {};
    show::timer = {};
    show::musicTrace = {};
  }

  // The start-up's order: card, replay defaults, module. The card's log starts after GusInit.
  void Load(const ModuleBuilder& builder, bool mute = false) { LoadBytes(builder.Build(), mute); }
  void LoadBytes(std::vector<uint8_t> bytes, bool mute = false) {
    module_ = std::move(bytes);
    show::clocks.SoundFlags = mute ? show::kSoundMute : 0;
    if (!mute) show::GusInit();
    card_.accesses.clear();
    show::ResetReplay();
    show::LoadModule(module_);
  }

  // The module tick's work, as the interrupt does it.
  static void ModuleTick() {
    if (--show::replay.TickCountdown == 0) {
      show::ProcessRow();
      ++show::clocks.PartClock;
    } else {
      show::ProcessEffectTick();
    }
  }

  // Lets time pass until the handler has run `n` more times.
  void RunInterrupts(int n) {
    const uint16_t target = static_cast<uint16_t>(show::clocks.FreeTicks + n);
    while (show::clocks.FreeTicks != target) {
      const vk::Nanos step = machine_->pit().NextEvent() - machine_->now();
      machine_->Advance(step > 0 ? step : 1);
    }
  }

  std::unique_ptr<vk::Machine> machine_;
  CardRecorder card_;
  std::vector<uint8_t> module_;
};

}  // namespace music_test
