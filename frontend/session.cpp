/*
 * Prepares and performs one run of the program. The constructor builds the machine from the
 * options, loads the module, schedules the scripted keys and attaches the card, so that Run has
 * only to bind the host and machine and enter the program. The program ends by returning or by
 * throwing ProgramExit, and Run turns both into an exit code.
 */
#include "frontend/session.h"

#include <cinttypes>
#include <cstdlib>

#include "frontend/module_file.h"
#include "startup/program_entry.h"

namespace vk {

MachineConfig ConfigFor(const Options& options) {
  MachineConfig config;
  config.memory_kb = options.memory_kb;
  config.frame_copy_ns = options.frame_copy_us * 1000;
  // Optional, so that an unset variable stays distinct from one set to an empty string.
  std::optional<std::string> host_ultrasnd;
  if (const char* v = std::getenv("ULTRASND")) host_ultrasnd = v;
  config.environment = BuildEnvironment(host_ultrasnd, options.gus_port);
  return config;
}

Session::Session(const Options& options)
    : options_(options), machine_(std::make_unique<Machine>(ConfigFor(options))) {
  if (!options_.module_path.empty())
    module_ = LoadModuleFile(options_.module_path, options_.memory_kb);
  for (const KeyEvent& e : options_.input) machine_->ScheduleKey(e);
  if (options_.gus_port) {
    card_ = std::make_unique<Gf1Card>(*machine_, *options_.gus_port);
    machine_->AttachAudio(card_.get());
    if (!options_.gus_trace_path.empty()) TraceCard(options_.gus_trace_path);
  }
}

Session::~Session() {
  // The destructor body runs before the members are destroyed, so the binding is dropped while the
  // machine still exists.
  BindMachine(nullptr);
}

// One line per access to the card: the time in seconds, in8/out8/in16/out16, port, value.
void Session::TraceCard(const std::string& path) {
  gus_trace_ = OutputFile(path, OutputFile::Kind::kStream);
  for (uint16_t offset : Gf1Card::kRangeOffsets) {
    machine_->ObservePorts(
        static_cast<uint16_t>(card_->base() + offset), Gf1Card::kRangePorts,
        [f = &gus_trace_](Nanos t, uint16_t port, bool write, int bits, uint16_t value) {
          // The value's width follows the access: two hex digits for 8 bits, four for 16. A time
          // of 1 500 000 000 ns prints as 1.500000000.
          f->Printf("%" PRId64 ".%09" PRId64 "\t%s%d\t%03X\t%0*X\n", t / kNanosPerSecond,
                    t % kNanosPerSecond, write ? "out" : "in", bits, port, bits / 4, value);
          f->EndUnit();
        });
  }
}

void Session::DiscardCardTrace() {
  gus_trace_.Discard();
}

int Session::Run(Host& host) {
  machine_->set_host(&host);
  BindMachine(machine_.get());
  machine_->TypeKeys(options_.type_keys);
  int code = 0;
  // A plain return leaves the code at 0. An exception other than ProgramExit leaves Run without
  // reaching the Commit below.
  try {
    show::ProgramEntry({.module = module_,
                        .plain_samples = !module_.empty(),
                        .protracker_rules = !module_.empty() && !options_.show_replay});
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  gus_trace_.Commit();
  return code;
}

}  // namespace vk
