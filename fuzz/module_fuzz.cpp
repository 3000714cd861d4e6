// The module loader and the replay, fed arbitrary module bytes: load them
// with sound into the card, then play two thousand module ticks with both
// voice stages after each.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "music/clocks.h"
#include "music/gus.h"
#include "music/replay.h"
#include "music/voices.h"
#include "platform/gus/gf1.h"
#include "platform/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200'000) return 0;
  const std::vector<uint8_t> module(data, data + size);
  vk::Machine machine;
  vk::Gf1Card card(machine, 0x220);
  vk::BindMachine(&machine);
  show::GusBase = 0x220;
  show::SoundFlags = 0;
  show::GusInit();
  show::ResetReplay();
  show::LoadModule(module);
  for (int tick = 0; tick < 2000; ++tick) {
    if (--show::TickCountdown == 0) {
      show::ProcessRow();
      ++show::PartClock;
    } else {
      show::ProcessEffectTick();
    }
    show::DeclickVoices();
    show::UpdateVoices();
  }
  card.RenderUntil(machine.now());
  vk::BindMachine(nullptr);
  return 0;
}
