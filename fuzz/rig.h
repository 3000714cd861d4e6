// What the fuzz targets share: one machine (and card) built once and powered
// on again before every input, so that an input costs what it asks for and
// not the making of a new PC (zeroing its memory, mapping its pages).
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/gus/gf1.h"
#include "platform/machine.h"

namespace fuzz {

// Sound rates the card can give: 617 400 Hz over 14 to 32 voices.
inline constexpr uint32_t kLowestRateHz = 19'293;
inline constexpr uint32_t kHighestRateHz = 44'100;

// Each target refuses inputs longer than it takes (returns at once) and
// tells libFuzzer so from its LLVMFuzzerInitialize: -max_len is then the
// largest input the target accepts, not libFuzzer's default of 4 096 bytes.
// A -max_len on the command line, after it, still wins.
inline int SetMaxLen(int* argc, char*** argv, size_t bytes) {
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
  static std::string flag = "-max_len=" + std::to_string(bytes);
  static char** args = new char*[static_cast<size_t>(*argc) + 2];
  args[0] = (*argv)[0];
  args[1] = flag.data();
  for (int i = 1; i < *argc; ++i) args[i + 1] = (*argv)[i];
  args[*argc + 1] = nullptr;
  ++*argc;
  *argv = args;
  return 0;
}

// Thrown out of an input that has run its virtual time out (see below).
struct OutOfTime {};

// Checks the sound it is handed; no key ever comes. An input may run at most
// `most_time_ns` of virtual time: a program that reprograms the timer into
// an interrupt storm (the card's ports set on top of the timer's, say) would
// run on for ever, as a PC would; the input ends at the next picture instead.
struct CheckingHost : vk::Host {
  uint64_t frames = 0;
  vk::Nanos most_time_ns = vk::kNever;
  void OnAudio(const int16_t*, size_t n, uint32_t rate_hz) override {
    if (rate_hz < kLowestRateHz || rate_hz > kHighestRateHz) __builtin_trap();
    frames += n;
  }
  void OnPicture(const vk::Picture& picture) override {
    if (picture.time > most_time_ns) throw OutOfTime{};
  }
  bool WaitForKey(vk::Machine&) override { return false; }
};

class Rig {
 public:
  // The card at `card_base`, or none.
  explicit Rig(std::optional<uint16_t> card_base) {
    machine.set_host(&host);
    if (card_base) {
      card.emplace(machine, *card_base);
      machine.AttachAudio(&*card);
    }
  }
  // Made once, on the heap (the machine holds its 1 MB of memory).
  static Rig& Once(std::optional<uint16_t> card_base) {
    static Rig* rig = new Rig(card_base);
    return *rig;
  }
  // Power-on for the next input; the show's code talks to this machine.
  void PowerOn(vk::MachineConfig config = {}) {
    machine.Reset(std::move(config));
    if (card) card->PowerOn();
    host.frames = 0;
    vk::BindMachine(&machine);
  }

  vk::Machine machine;
  CheckingHost host;
  std::optional<vk::Gf1Card> card;
};

}  // namespace fuzz
