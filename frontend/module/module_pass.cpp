#include "frontend/module/module_pass.h"

#include <memory>

#include "frontend/cli/options.h"
#include "frontend/hosts/session.h"
#include "platform/gus/gf1.h"
#include "platform/machine.h"
#include "startup/program_entry.h"

namespace vk {

void SongStartHost::OnStartupComplete() {
  machine_.FlushAudio();  // what the card made so far is the upload's silence
  started_ = true;
  started_at_ = machine_.now();
  inner_.OnStartupComplete();
}

SongPass PlaySongAlone(std::span<const uint8_t> module, const Options& options, Host& host,
                       PassSound sound, uint32_t longest_ticks, uint16_t passes) {
  Options quiet = options;
  if (sound == PassSound::kMute) quiet.gus_port.reset();
  Machine machine(ConfigFor(quiet));
  std::unique_ptr<Gf1Card> card;
  if (quiet.gus_port) {
    card = std::make_unique<Gf1Card>(machine, *quiet.gus_port);
    machine.AttachAudio(card.get());
  }
  SongStartHost pass(host, machine);
  machine.set_host(&pass);
  BindMachine(&machine);
  try {
    show::PlayModuleAlone({.module = module,
                           .protracker_rules = !module.empty() && !options.show_replay,
                           .stereo_percent = static_cast<uint8_t>(options.stereo_percent),
                           .passes = passes,
                           .longest_ticks = longest_ticks});
  } catch (const ProgramExit&) {
    // The pass is over.
  }
  BindMachine(nullptr);
  const double seconds = static_cast<double>(machine.now() - pass.started_at()) / kNanosPerSecond;
  // The player counts about 1000 ticks a second; the cap stops it a little past longest_ticks.
  return {seconds, seconds * 1000.0 < 0.999 * longest_ticks};
}

}  // namespace vk
