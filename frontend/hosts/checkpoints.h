// Runs saved as each running-order entry began, so that a move back in time
// goes on from the latest one before the target instead of running the show
// again from power-on: the show's records, the machine and the card, each a
// value (startup/run_state.h, Machine::Save, Gf1Card::Save), with what the
// host had counted by then. A saved run is only good for sessions made
// with the same options and module as the one that saved it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "frontend/hosts/start_point.h"
#include "platform/clock.h"
#include "platform/gus/gf1.h"
#include "platform/machine.h"
#include "startup/run_state.h"

namespace vk {

struct Checkpoint {
  uint16_t entry = 0;   // the running-order entry about to begin
  Nanos show_time = 0;  // the machine's time less the dialogue's wait
  Nanos waited = 0;     // the virtual time the dialogue waited for keys
  std::shared_ptr<const show::RunStateCopy> records;
  std::shared_ptr<const Machine::Snapshot> machine;
  std::shared_ptr<const Gf1Card::Snapshot> card;  // none without a card
};

class Checkpoints {
 public:
  // `waited`: the host's count of the dialogue's wait, read at each save.
  explicit Checkpoints(std::function<Nanos()> waited) : waited_(std::move(waited)) {}

  // Saves the run on `machine` (and `card`, if any) as `entry` begins,
  // unless that entry is kept already.
  void Save(uint16_t entry, const Machine& machine, const Gf1Card* card);
  // The latest kept run from which the show reaches `to` as a run from
  // power-on reaches it; nullptr when none is kept.
  const Checkpoint* Before(const StartPoint& to) const;
  // A new module or new answers: nothing kept fits.
  void Clear() { kept_.clear(); }

 private:
  std::function<Nanos()> waited_;
  std::vector<Checkpoint> kept_;  // by entry
};

}  // namespace vk
