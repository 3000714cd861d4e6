// The --module path from a file's bytes on: the host's check (refusal or
// the conservative reading), then, for what it accepts, the program's plain
// upload into the card and a thousand module ticks under ProTracker rules,
// both voice stages after every sixteenth. The work an input can ask for is
// capped (8 KB of input, so of samples to upload; the voice stages, whose
// port accesses cost the most, on one tick in sixteen) to keep thousands of
// runs a second.
#include <cstdint>
#include <vector>

#include "frontend/host_error.h"
#include "frontend/module_file.h"
#include "music/clocks.h"
#include "music/gus.h"
#include "music/replay.h"
#include "music/voices.h"
#include "platform/gus/gf1.h"
#include "platform/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8 * 1024) return 0;
  std::vector<uint8_t> module;
  try {
    module = vk::CheckModule(std::vector<uint8_t>(data, data + size), "fuzz.mod", 640);
  } catch (const vk::HostError&) {
    return 0;  // refused with its one line
  }
  vk::Machine machine;
  vk::Gf1Card card(machine, 0x220);
  vk::BindMachine(&machine);
  show::GusBase = 0x220;
  show::SoundFlags = 0;
  show::ModuleSamples = show::SamplesPlain;
  show::ReplayRules = show::RulesProTracker;
  show::GusInit();
  show::ResetReplay();
  show::LoadModule(module);
  for (int tick = 0; tick < 1000; ++tick) {
    if (--show::TickCountdown == 0) {
      show::ProcessRow();
      ++show::PartClock;
    } else {
      show::ProcessEffectTick();
    }
    if (tick % 16 == 15) {
      show::DeclickVoices();
      show::UpdateVoices();
    }
  }
  card.RenderUntil(machine.now());
  vk::BindMachine(nullptr);
  return 0;
}
