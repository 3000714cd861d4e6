// One run of the show on a fresh machine, for either host.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "platform/gus/gf1.h"
#include "platform/machine.h"

namespace vk {

// A failure of the host itself (an output it cannot write): one line, non-zero exit.
struct HostError {
  std::string message;
};

class Session {
 public:
  explicit Session(const Options& options);
  ~Session();
  Machine& machine() { return *machine_; }
  // The sound card, or none with --gus-port none.
  const Gf1Card* card() const { return card_.get(); }

  // Runs the program to its end on `host`. Returns the program's exit code;
  // throws HostError for host-level failures.
  int Run(Host& host);
  // The host's outputs could not be made: the card's trace goes too.
  void DiscardCardTrace();

 private:
  void TraceCard(const std::string& path);

  Options options_;
  std::unique_ptr<Machine> machine_;
  std::unique_ptr<Gf1Card> card_;  // none with --gus-port none
  FILE* gus_trace_ = nullptr;
  std::vector<uint8_t> module_;  // --module, as checked; empty: the carried song
};

MachineConfig ConfigFor(const Options& options);

}  // namespace vk
