#include "frontend/session.h"

#include <cstdlib>

#include "startup/program_entry.h"

namespace vk {

MachineConfig ConfigFor(const Options& options) {
  MachineConfig config;
  config.memory_kb = options.memory_kb;
  config.frame_copy_ns = options.frame_copy_us * 1000;
  std::optional<std::string> host_ultrasnd;
  if (const char* v = std::getenv("ULTRASND")) host_ultrasnd = v;
  config.environment = BuildEnvironment(host_ultrasnd, options.gus_port);
  return config;
}

Session::Session(const Options& options)
    : options_(options), machine_(std::make_unique<Machine>(ConfigFor(options))) {
  for (const KeyEvent& e : options_.input) machine_->ScheduleKey(e);
}

Session::~Session() {
  BindMachine(nullptr);
}

int Session::Run(Host& host) {
  machine_->set_host(&host);
  BindMachine(machine_.get());
  machine_->TypeKeys(options_.type_keys);
  try {
    show::ProgramEntry();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
}

}  // namespace vk
