#include "frontend/hosts/checkpoints.h"

namespace vk {

void Checkpoints::Save(uint16_t entry, const Machine& machine, const Gf1Card* card) {
  for (const Checkpoint& c : kept_)
    if (c.entry == entry) return;
  Checkpoint c;
  c.entry = entry;
  c.waited = waited_();
  c.show_time = machine.now() - c.waited;
  c.records = show::SaveRunState();
  c.machine = machine.Save();
  if (card) c.card = card->Save();
  kept_.push_back(std::move(c));
}

const Checkpoint* Checkpoints::Before(const StartPoint& to) const {
  const Checkpoint* best = nullptr;
  for (const Checkpoint& c : kept_) {
    // Nothing of entry c.entry has run at c: any picture at or after it
    // that `to` can wait for is still to come.
    const bool before = to.by_time() ? c.show_time <= to.time() : c.entry <= to.entry();
    if (before && (!best || c.entry > best->entry)) best = &c;
  }
  return best;
}

}  // namespace vk
