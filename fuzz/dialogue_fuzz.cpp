// The environment block and the start-up dialogue, fed arbitrary environment
// strings and keys. Input: environment strings separated by '\n', then a NUL,
// then the keys typed.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/rig.h"
#include "music/clocks.h"
#include "music/gus.h"
#include "platform/gus/gf1.h"
#include "startup/program_entry.h"
#include "startup/run_state.h"

namespace {

// Stands on the open ports where the card would answer, once the program has
// settled on its port: counts what reaches them, answers as nothing there.
struct CardPortTrap : vk::PortDevice {
  int accesses = 0;
  uint8_t In8(uint16_t) override {
    ++accesses;
    return vk::PortBus::kOpenBus8;
  }
  void Out8(uint16_t, uint8_t) override { ++accesses; }
};

// The open ports among those a card at `base` decodes.
std::vector<uint16_t> OpenCardPorts(const vk::PortBus& bus, uint16_t base) {
  std::vector<uint16_t> ports;
  ports.reserve(2 * vk::gf1::kRangePorts);
  for (uint16_t offset : vk::gf1::kRangeOffsets)
    for (uint16_t i = 0; i < vk::gf1::kRangePorts; ++i) {
      const auto port = static_cast<uint16_t>(base + offset + i);
      if (!bus.DeviceAt(port)) ports.push_back(port);
    }
  return ports;
}

constexpr vk::Nanos kMostTimeNs = 200'000'000;  // the dialogue and the card's set-up take far less
// Twice what the environment block holds (the rest is dropped), and the keys.
constexpr size_t kMostInputBytes = 8 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::SetMaxLen(argc, argv, kMostInputBytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMostInputBytes) return 0;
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
  fuzz::Rig& rig = fuzz::Rig::Once(std::nullopt);
  rig.PowerOn(std::move(config));
  rig.host.most_time_ns = kMostTimeNs;
  vk::Machine& machine = rig.machine;
  machine.TypeKeys(keys);
  show::ResetRunState();
  CardPortTrap trap;
  std::vector<uint16_t> trapped;
  try {
    const bool found = show::FindGusPort();
    // Where the environment put the card, and the sixteen the port prompt offers.
    trapped = OpenCardPorts(machine.bus(), show::gus.GusBase);
    for (uint16_t base = 0x200; base < 0x300; base += 0x10)
      for (uint16_t port : OpenCardPorts(machine.bus(), base)) trapped.push_back(port);
    for (uint16_t port : trapped) machine.bus().Map(port, 1, &trap);
    if (found) pc::DosPrint(show::dialogue.FoundMessage);
    show::AskSoundCard(found);
  } catch (const vk::NoKeyAvailable&) {
  } catch (const fuzz::OutOfTime&) {
    // ULTRASND put the card on the timer's or the interrupt controller's
    // ports, and the card's set-up reprogrammed them: a storm of interrupts.
    for (uint16_t port : trapped) machine.bus().Unmap(port, 1);
    return 0;
  }
  for (uint16_t port : trapped) machine.bus().Unmap(port, 1);
  // The found-message keeps its terminator whatever the variable held (its
  // digit may become any byte, even '$' or NUL, which DOS prints as it is).
  if (show::dialogue.FoundMessage[sizeof show::dialogue.FoundMessage - 2] != '$') __builtin_trap();
  // Mute: no access to a card anywhere.
  if (show::Muted() && trap.accesses != 0) __builtin_trap();
  return 0;
}
