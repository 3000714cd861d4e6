// The environment block and the start-up dialogue, fed arbitrary environment
// strings and keys. Input: environment strings separated by '\n', then a NUL,
// then the keys typed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "music/clocks.h"
#include "music/gus.h"
#include "platform/machine.h"
#include "startup/program_entry.h"

namespace {

struct QuietHost : vk::Host {
  bool WaitForKey(vk::Machine&) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string env_text = input.substr(0, split);
  const std::string keys = split == std::string::npos ? "" : input.substr(split + 1);
  vk::MachineConfig config;
  size_t at = 0;
  while (at <= env_text.size()) {
    size_t nl = env_text.find('\n', at);
    if (nl == std::string::npos) nl = env_text.size();
    config.environment.push_back(env_text.substr(at, nl - at));
    at = nl + 1;
  }
  vk::Machine machine(config);
  QuietHost host;
  machine.set_host(&host);
  vk::BindMachine(&machine);
  int card_accesses = 0;
  machine.ObservePorts(0x000, 0xFFFF, [&](vk::Nanos, uint16_t port, bool, int, uint16_t) {
    if ((port & 0xF0F0) == (show::GusBase & 0xF0F0)) ++card_accesses;
  });
  machine.TypeKeys(keys);
  show::GusBase = 0x220;
  show::SoundFlags = 0;
  show::FoundMessage[42] = '2';
  try {
    const bool found = show::FindGusPort();
    if (found) pc::DosPrint(show::FoundMessage);
    show::AskSoundCard(found);
  } catch (const vk::NoKeyAvailable&) {
  }
  // The found-message keeps its terminator whatever the variable held (its
  // digit may become any byte, even '$' or NUL, which DOS prints as it is).
  if (show::FoundMessage[sizeof "\nWOW! I have found an Ultrasound at port 220h.\r\n" - 1] != '$') std::abort();
  if (show::Muted() && card_accesses != 0) std::abort();
  vk::BindMachine(nullptr);
  return 0;
}
