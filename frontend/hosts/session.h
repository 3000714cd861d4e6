// One run of the show on a fresh machine, for either host.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontend/cli/options.h"
#include "frontend/hosts/checkpoints.h"
#include "frontend/hosts/host_error.h"
#include "frontend/module/module_gain.h"
#include "frontend/module/module_pass.h"
#include "frontend/outputs/output_file.h"
#include "platform/gus/gf1.h"
#include "platform/machine.h"

namespace vk {

class Session {
 public:
  // With --module and a card, `measured` first measures the module's
  // loudness in a run of its own (module_gain.h) for the gain after the card;
  // a known `gain_db` (an earlier session's, for the same module) is taken as it is.
  explicit Session(const Options& options, bool measured = true,
                   std::optional<double> gain_db = std::nullopt);
  ~Session();
  Machine& machine() { return *machine_; }
  // The sound card, or none with --gus-port none.
  const Gf1Card* card() const { return card_.get(); }

  // Runs the program to its end on `host`, from its start or, with `from`,
  // from a run saved by a session of the same options and module. Returns
  // the program's exit code; throws HostError for host-level failures.
  int Run(Host& host, const Checkpoint* from = nullptr);
  // Saves the run into `store` as each running-order entry begins.
  void SaveRunsInto(Checkpoints* store);
  // The host's outputs could not be made: the card's trace goes too.
  void DiscardCardTrace();
  // The module it plays, as checked; empty: the carried song.
  std::span<const uint8_t> module() const { return module_; }
  // The gain after the card, in dB: 0 for the carried song.
  double gain_db() const { return gain_db_; }

 private:
  void TraceCard(const std::string& path);
  void SayMeasured(const ModuleLoudness& m) const;

  Options options_;
  std::unique_ptr<Machine> machine_;
  std::unique_ptr<Gf1Card> card_;  // none with --gus-port none
  OutputFile gus_trace_;
  std::vector<uint8_t> module_;  // --module, as checked; empty: the carried song
  double gain_db_ = 0;
  bool levelled_ = false;  // the gain measured in Run, from the run's own sound
  std::optional<GainHost> gained_;
  std::optional<SongStartHost> song_start_;  // --music-only: no sound before the song
};

MachineConfig ConfigFor(const Options& options);

}  // namespace vk
