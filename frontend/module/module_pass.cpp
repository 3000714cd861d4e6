#include "frontend/module/module_pass.h"

#include <memory>

#include "frontend/cli/options.h"
#include "frontend/hosts/session.h"
#include "platform/gus/gf1.h"
#include "platform/machine.h"
#include "startup/program_entry.h"

namespace vk {

namespace {

// Passes everything on, and notes when the player's start-up is done.
class PassHost final : public Host {
 public:
  PassHost(Host& inner, const Machine& machine) : inner_(inner), machine_(machine) {}
  void OnPicture(const Picture& p) override { inner_.OnPicture(p); }
  void OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) override {
    inner_.OnAudio(samples, frames, rate_hz);
  }
  void OnConsole(uint8_t c) override { inner_.OnConsole(c); }
  void OnStartupComplete() override {
    started_ = machine_.now();
    inner_.OnStartupComplete();
  }
  bool WaitForKey(Machine&) override { return false; }
  Nanos started() const { return started_; }

 private:
  Host& inner_;
  const Machine& machine_;
  Nanos started_ = 0;
};

}  // namespace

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
  PassHost pass(host, machine);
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
  const double seconds = static_cast<double>(machine.now() - pass.started()) / kNanosPerSecond;
  // The player counts about 1000 ticks a second; the cap stops it a little past longest_ticks.
  return {seconds, seconds * 1000.0 < 0.999 * longest_ticks};
}

}  // namespace vk
