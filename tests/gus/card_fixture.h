// A machine with the card at 240h and a host that keeps everything the card
// hands it; helpers that program the card through its ports, as a driver would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gus/gf1.h"
#include "platform/machine.h"

namespace gus_test {

inline constexpr uint16_t kBase = 0x240;
inline constexpr uint16_t kVoiceSelect = kBase + 0x102;
inline constexpr uint16_t kRegisterSelect = kBase + 0x103;
inline constexpr uint16_t kDataLow = kBase + 0x104;
inline constexpr uint16_t kDataHigh = kBase + 0x105;
inline constexpr uint16_t kDramData = kBase + 0x107;
inline constexpr uint16_t kMixControl = kBase;
inline constexpr int64_t kRate = 44'100;

// One unit of an 8-bit sample at volume FFFh on its loud side: 8 to 16 bits
// (x256), 6 dB headroom (/2) and the gain 511/512.
inline constexpr double kUnit = 128.0 * 511 / 512;

struct CaptureHost : vk::Host {
  void OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) override {
    pcm.insert(pcm.end(), samples, samples + 2 * frames);
    rates.push_back(rate_hz);
  }
  bool WaitForKey(vk::Machine&) override { return false; }
  int16_t Left(size_t frame) const { return pcm.at(2 * frame); }
  int16_t Right(size_t frame) const { return pcm.at(2 * frame + 1); }
  size_t frames() const { return pcm.size() / 2; }

  std::vector<int16_t> pcm;
  std::vector<uint32_t> rates;
};

class Card : public ::testing::Test {
 protected:
  Card() : card_(machine_, kBase) {
    machine_.set_host(&host_);
    machine_.AttachAudio(&card_);
  }

  void Select(int voice) { machine_.Out8(kVoiceSelect, static_cast<uint8_t>(voice)); }
  void Write8(uint8_t reg, uint8_t value) {
    machine_.Out8(kRegisterSelect, reg);
    machine_.Out8(kDataHigh, value);
  }
  void Write16(uint8_t reg, uint16_t value) {
    machine_.Out8(kRegisterSelect, reg);
    machine_.Out16(kDataLow, value);
  }
  uint8_t Read8(uint8_t reg) {
    machine_.Out8(kRegisterSelect, reg);
    return machine_.In8(kDataHigh);
  }
  uint16_t Read16(uint8_t reg) {
    machine_.Out8(kRegisterSelect, reg);
    return machine_.In16(kDataLow);
  }
  // A byte address into a register pair (high, low), 20.9 fixed point.
  void WriteAddress(uint8_t high_reg, uint32_t address, uint32_t fraction = 0) {
    Write16(high_reg, static_cast<uint16_t>(address >> 7));
    Write16(static_cast<uint8_t>(high_reg + 1),
            static_cast<uint16_t>((address & 0x7F) << 9 | fraction));
  }
  void Poke(uint32_t address, int8_t value) {
    Write16(0x43, static_cast<uint16_t>(address));
    Write8(0x44, static_cast<uint8_t>(address >> 16));
    machine_.Out8(kDramData, static_cast<uint8_t>(value));
  }
  uint8_t Peek(uint32_t address) {
    Write16(0x43, static_cast<uint16_t>(address));
    Write8(0x44, static_cast<uint8_t>(address >> 16));
    return machine_.In8(kDramData);
  }
  // Chip running with its DAC on, line output on.
  void TurnOn() {
    Write8(0x4C, 7);
    machine_.Out8(kMixControl, 1);
  }
  // Programs voice `n` and starts it with `control` (0 once, 8 loop).
  struct Play {
    uint32_t start = 0, loop_start = 0, end = 0;
    uint16_t frequency = 1024;
    uint16_t volume = 0xFFF0;
    uint8_t pan = 0;
    uint8_t control = 0;
  };
  void Start(int n, const Play& p) {
    Select(n);
    Write8(0x00, 3);
    Write16(0x01, p.frequency);
    WriteAddress(0x02, p.loop_start);
    WriteAddress(0x04, p.end);
    WriteAddress(0x0A, p.start);
    Write8(0x0D, 3);
    Write16(0x09, p.volume);
    Write8(0x0C, p.pan);
    Write8(0x00, p.control);
  }
  // The first output sample at or after `t`.
  static int64_t SampleAt(vk::Nanos t) {
    return vk::RationalSchedule{0, 1, kRate}.FirstAtOrAfter(t);
  }
  // Lets `ns` pass and hands everything rendered so far to the host.
  void Run(vk::Nanos ns) {
    machine_.Advance(ns);
    card_.RenderUntil(machine_.now());
  }

  vk::Machine machine_;
  CaptureHost host_;
  vk::Gf1Card card_;
};

}  // namespace gus_test
