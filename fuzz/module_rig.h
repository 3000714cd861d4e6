// What the three module targets share. An input is one byte of settings
// (bit 0: the samples as a user's file holds them, else packed as the
// carried song's; bit 1: ProTracker's rules for the replay), then the module.
// The machine and card are made once (see rig.h); the module is loaded with
// sound onto the card at 220h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/rig.h"
#include "music/clocks.h"
#include "music/gus.h"
#include "music/module_layout.h"
#include "music/replay.h"
#include "music/voices.h"
#include "startup/run_state.h"

namespace fuzz {

inline constexpr uint16_t kModuleCardBase = 0x220;
// Longer inputs find nothing a shorter one would not; they only cost.
inline constexpr size_t kMostModuleBytes = 64 * 1024;
inline constexpr size_t kMostModuleInputBytes = 1 + kMostModuleBytes;  // the settings byte first

struct ModuleInput {
  std::vector<uint8_t> module;
  bool plain = false;
  bool protracker = false;
};

// Sample bytes the module's headers ask the loader to upload.
inline uint64_t DeclaredSampleBytes(std::span<const uint8_t> m) {
  const modlayout::Form form = modlayout::ReadForm(m);
  uint64_t bytes = 0;
  for (int i = 0; i < form.samples; ++i) bytes += 2u * modlayout::ReadSampleHeader(m, i).words;
  return bytes;
}

// Every sample header's length cut to at most `words` (loops are clipped to
// the length by the loader, as for any module).
inline void ClampSamples(std::vector<uint8_t>& m, uint16_t words) {
  const modlayout::Form form = modlayout::ReadForm(m);
  for (int i = 0; i < form.samples; ++i) {
    const uint32_t at = modlayout::SampleHeaderOffset(i) + modlayout::kNameBytes;
    if (at + 1 >= m.size()) break;
    if (modlayout::WordAt(m, at) > words) {
      m[at] = static_cast<uint8_t>(words >> 8);
      m[at + 1] = static_cast<uint8_t>(words);
    }
  }
}

inline std::optional<ModuleInput> ReadModuleInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMostModuleInputBytes) return std::nullopt;
  ModuleInput in;
  in.plain = data[0] & 1;
  in.protracker = data[0] & 2;
  in.module.assign(data + 1, data + size);
  return in;
}

inline int SetModuleMaxLen(int* argc, char*** argv) {
  return SetMaxLen(argc, argv, kMostModuleInputBytes);
}

// A fresh machine and card, the card found and reset, the module loaded.
inline void LoadOnFreshMachine(Rig& rig, const ModuleInput& in) {
  rig.PowerOn();
  show::ResetRunState();
  show::gus.GusBase = kModuleCardBase;
  show::replay.ModuleSamples = in.plain ? show::kSamplesPlain : show::kSamplesPacked;
  show::replay.ReplayRules = in.protracker ? show::kRulesProTracker : show::kRulesShow;
  show::GusInit();
  show::ResetReplay();
  show::LoadModule(in.module);
}

// One module tick as the timer interrupt makes it: the row or the effects
// (the replay itself, which touches no port)...
inline void ReplayTick() {
  if (--show::replay.TickCountdown == 0) {
    show::ProcessRow();
    ++show::clocks.PartClock;
  } else {
    show::ProcessEffectTick();
  }
}
// ...then both voice stages, which bring the channels to the card.
inline void ModuleTick() {
  ReplayTick();
  show::DeclickVoices();
  show::UpdateVoices();
}

}  // namespace fuzz
