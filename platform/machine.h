// The emulated PC: one deterministic virtual clock, the port bus and the
// devices on it, the real-mode memory, the interrupt vector table, and the
// DOS and BIOS services a DOS program calls. Single-threaded: the program's
// main flow runs on the caller's thread and interrupt handlers are called on
// that same thread whenever virtual time passes with interrupts enabled.
//
// Hosts and tests build and drive it; the program sees it only through the
// seam of platform/pc.h.
//
// Virtual time passes only at defined points: a port access (bus time), a
// load of a variable shared with an interrupt handler (poll time) and a frame
// copy into screen memory (frame time). Nothing else costs time.
//
// Machine's members live in three files, marked below by section: the core
// (clock, ports, CPU, memory, devices, watches, picture) in machine.cpp, the
// BIOS in bios.cpp, DOS and the console in dos.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dma.h"
#include "platform/far_ptr.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/port_bus.h"
#include "platform/vga.h"
#include "platform/zeroed.h"

namespace vk {

// A device that produces sound as time passes (the sound card). The machine
// asks it to catch up at every retrace and when the program ends.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual void RenderUntil(Nanos now) = 0;
};

// The program ended through DOS function 4Ch; thrown out of the program's
// main flow back to whoever started it.
struct ProgramExit {
  uint8_t code = 0;
};

// DOS wanted a key and the host said none will ever come.
struct NoKeyAvailable {};

struct MachineConfig {
  uint32_t memory_kb = 640;          // conventional memory
  Nanos bus_access_ns = 1'000;       // one ISA port access
  Nanos shared_poll_ns = 1'000;      // one load of a variable an interrupt handler writes
  Nanos frame_copy_ns = 14'000'000;  // one 64 000-byte copy into screen memory
  // The DOS environment strings, NAME=value each, in order (see BuildEnvironment).
  std::vector<std::string> environment;
};

// The environment a DOS PC with this machine's devices would have: a command
// interpreter and a path, then ULTRASND: the host's value when it has one,
// else one describing the machine's own card (none when there is no card).
// (dos.cpp)
std::vector<std::string> BuildEnvironment(const std::optional<std::string>& host_ultrasnd,
                                          std::optional<uint16_t> gus_port);

class Machine {
 public:
  // machine.cpp
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Power-on again, as a machine made with `config`: memory, devices, time,
  // handlers and watches as the constructor leaves them. What its owner set
  // up stays: the host, the devices it mapped or attached, the port observers.
  // (A fuzzer runs thousands of inputs a second on one machine.)
  void Reset(MachineConfig config);

  void set_host(Host* host) { host_ = host; }
  Host* host() const { return host_; }

  // A run's machine as a value: all that Reset resets (memory, devices,
  // time, handlers, watches), taken at a moment of the run and put back in
  // this machine or in another made with the same config, which then goes
  // on exactly as this one went on from that moment.
  class Snapshot;
  std::shared_ptr<const Snapshot> Save() const;
  void Restore(const Snapshot& snapshot);

  // Called as each running-order entry of the program begins (its index
  // from 1), set by the machine's owner, who may save the run there.
  void set_entry_hook(std::function<void(uint16_t entry)> hook) { entry_hook_ = std::move(hook); }
  void EntryBegins(uint16_t entry) {
    if (entry_hook_) entry_hook_(entry);
  }
  const MachineConfig& config() const { return config_; }

  // ---- time: machine.cpp
  Nanos now() const { return state_.now; }
  // Let `ns` of virtual time pass: devices fire their events in order and,
  // with interrupts enabled, pending interrupts are taken as they arise.
  // (Most port accesses pass no event: that test is all they cost.)
  void Advance(Nanos ns) {
    const Nanos target = state_.now + ns;
    if (NextEvent() > target) {
      state_.now = std::max(state_.now, target);
      return;
    }
    AdvanceThroughEvents(target);
  }
  // The earliest time at which any device changes anything.
  Nanos NextEvent() const {
    return std::min({state_.pit.NextEvent(), state_.vga.NextEvent(), state_.keyboard.NextEvent()});
  }
  // A busy loop whose every turn costs `cost` and whose condition cannot
  // change before the next event: move time on by whole turns, to the last
  // turn before that event. The next turn then sees the event.
  void SkipIdleTurns(Nanos cost);

  // ---- ports (each access costs bus time first): machine.cpp
  uint8_t In8(uint16_t port) {
    Advance(config_.bus_access_ns);
    const uint8_t v = bus_.In8(port);
    AfterAccess(port, false, 8, v);
    return v;
  }
  void Out8(uint16_t port, uint8_t value) {
    Advance(config_.bus_access_ns);
    bus_.Out8(port, value);
    AfterAccess(port, true, 8, value);
    TakeInterrupts();  // an end-of-interrupt may let a waiting request in
  }
  uint16_t In16(uint16_t port) {
    Advance(config_.bus_access_ns);
    const uint16_t v = bus_.In16(port);
    AfterAccess(port, false, 16, v);
    return v;
  }
  void Out16(uint16_t port, uint16_t value) {
    Advance(config_.bus_access_ns);
    bus_.Out16(port, value);
    AfterAccess(port, true, 16, value);
    TakeInterrupts();
  }
  PortBus& bus() { return bus_; }
  // Called on every port access with the time, after it is done (a trace).
  using PortObserver =
      std::function<void(Nanos, uint16_t port, bool write, int bits, uint16_t value)>;
  void ObservePorts(uint16_t first, uint16_t count, PortObserver observer);

  // ---- CPU: machine.cpp
  void DisableInterrupts() { state_.interrupts_enabled = false; }
  void EnableInterrupts();
  bool interrupts_enabled() const { return state_.interrupts_enabled; }
  bool in_interrupt() const { return state_.interrupt_depth > 0; }
  // Gives a routine of the running program a code address, so that it can
  // stand in an interrupt vector.
  FarPtr AddressOf(Handler handler);
  // Transfers control to the code at `target` as the hardware would enter it.
  void Call(FarPtr target);

  // ---- memory (1 MB real-mode address space): machine.cpp
  uint8_t* memory() { return memory_.get(); }
  uint8_t Peek8(uint32_t linear) const { return memory_[linear & kAddressMask]; }
  uint16_t Peek16(uint32_t linear) const;
  void Poke8(uint32_t linear, uint8_t v) { memory_[linear & kAddressMask] = v; }
  void Poke16(uint32_t linear, uint16_t v);
  FarPtr Vector(uint8_t n) const;
  void SetVector(uint8_t n, FarPtr target);
  uint8_t* screen() { return memory_.get() + kGraphicsSegment * 16; }
  uint8_t* text_screen() { return memory_.get() + kTextSegment * 16; }

  // ---- DOS (INT 21h) and the console: dos.cpp
  uint16_t psp_segment() const { return kPspSegment; }
  // Function 4Ah for the program's own block: true when granted.
  bool DosResizeBlock(uint16_t paragraphs);
  // The largest block a program can have with `memory_kb` of conventional memory.
  static uint32_t LargestBlockParagraphs(uint32_t memory_kb);
  uint16_t block_paragraphs() const { return state_.block_paragraphs; }
  // Function 09h: the string up to (not including) the first '$'.
  void DosPrint(const char* text);
  // Function 01h: waits for a key, echoes it, returns its character.
  uint8_t DosReadKeyWithEcho();
  // Function 4Ch: ends the program (throws ProgramExit).
  [[noreturn]] void DosExit(uint8_t code);
  // Writes one character to the console: the host hears it, and the text
  // screen shows it at the cursor.
  void ConsoleWrite(uint8_t character);
  uint8_t cursor_row() const { return state_.cursor_row; }
  uint8_t cursor_column() const { return state_.cursor_column; }

  // ---- BIOS: bios.cpp
  // INT 10h function 00h: modes 03h and 13h; clears the screen.
  void BiosSetMode(uint8_t mode);
  uint32_t bios_ticks() const;  // the BIOS tick count at 0040:006C
  // Puts a character (and the scan code of its key) into the BIOS keyboard
  // buffer as the keyboard interrupt would; false when the buffer is full.
  bool BiosBufferKey(uint8_t character, uint8_t scan_code);
  bool BiosKeyWaiting() const;

  // ---- keyboard input from the host: bios.cpp
  // Characters typed at once; they enter the BIOS buffer as it has room.
  void TypeKeys(const std::string& characters);
  bool HasTypedKeys() const { return state_.typed_next < state_.typed.size(); }
  // A key goes down or up now (live input).
  void KeyNow(uint8_t scan_code, bool down, uint8_t character = 0);
  // A key goes down or up at a virtual time (scripted input).
  void ScheduleKey(const KeyEvent& event) { state_.keyboard.Schedule(event); }

  // ---- devices: machine.cpp
  Pic& pic() { return state_.pic; }
  Pit& pit() { return state_.pit; }
  Vga& vga() { return state_.vga; }
  Keyboard& keyboard() { return state_.keyboard; }
  Dma8237& dma() { return state_.dma; }
  void AttachAudio(AudioDevice* device) { audio_.push_back(device); }
  // Every device that produces sound catches up with the present.
  void FlushAudio();

  // ---- the watch list, the program naming variables the host may print: machine.cpp
  struct Watch {
    std::string name;
    const void* address;
    int bytes;
    bool is_signed;
  };
  void AddWatch(std::string name, const void* address, int bytes, bool is_signed);
  const std::vector<Watch>& watches() const { return state_.watches; }
  static int64_t ReadWatch(const Watch& w);

  // ---- picture: machine.cpp
  Picture CurrentPicture() const;
  uint64_t pictures() const { return state_.vga.retraces(); }

  static constexpr uint32_t kAddressMask = 0xFFFFF;
  static constexpr uint16_t kGraphicsSegment = 0xA000;
  static constexpr uint16_t kTextSegment = 0xB800;
  static constexpr uint16_t kPspSegment = 0x1000;
  static constexpr uint16_t kEnvironmentSegment = 0x0F00;
  static constexpr uint16_t kProgramCodeSegment = 0x1010;
  static constexpr FarPtr kBiosTimerHandler{0xFEA5, 0xF000};

 private:
  // machine.cpp
  void PowerOn();  // the state after {}: the PIT's clock, the BIOS, the program loaded
  void AdvanceThroughEvents(Nanos target);
  void FireDueEvents();
  void TakeInterrupts() {
    if (!state_.taking_interrupts && state_.interrupts_enabled && state_.pic.Deliverable() >= 0)
      TakeDeliverable();
  }
  void TakeDeliverable();
  void AfterAccess(uint16_t port, bool write, int bits, uint16_t value) {
    if (observed_[port]) CallObservers(port, write, bits, value);
  }
  void CallObservers(uint16_t port, bool write, int bits, uint16_t value);
  // bios.cpp
  void BiosBoot();
  void BiosTeletype(uint8_t character);
  void Scroll();
  uint8_t BiosTakeKey();
  void FeedTypedKeys();
  static void BiosTimerInterrupt();
  // dos.cpp
  void DosLoadProgram();
  void BuildEnvironmentBlock();

  // What a power-on resets, whole (Reset assigns {}): the clock, the
  // devices' state, the code addresses handed out, the CPU's flag and depth,
  // DOS's block, the console's cursor, the typed keys and the watches. The
  // IVT, the BIOS data and keyboard buffer, DOS's environment and both
  // screens live in `memory_`, zeroed in place beside it.
  struct MachineState {
    Nanos now = 0;
    Pic pic;
    Pit pit;  // reads `now`: PowerOn points it there
    Dma8237 dma;
    Vga vga;
    Keyboard keyboard;
    std::vector<std::pair<FarPtr, Handler>> handlers;
    std::vector<Watch> watches;
    bool interrupts_enabled = true;
    int interrupt_depth = 0;
    bool taking_interrupts = false;
    uint16_t block_paragraphs = 0;
    uint8_t cursor_row = 0;
    uint8_t cursor_column = 0;
    std::string typed;
    size_t typed_next = 0;
  };

  // What its owner set up, kept by Reset.
  MachineConfig config_;
  Host* host_ = nullptr;
  PortBus bus_;  // the devices of state_ and the owner's, mapped once
  std::vector<AudioDevice*> audio_;
  std::vector<std::pair<std::pair<uint16_t, uint16_t>, PortObserver>> observers_;
  std::function<void(uint16_t)> entry_hook_;
  ZeroedBlock<uint8_t> observed_ = MakeZeroedBlock<uint8_t>(0x10000);  // per port: 1 when observed

  MachineState state_;
  // The 1 MB keeps its address across a reset: pictures point into it.
  ZeroedBlock<uint8_t> memory_ = MakeZeroedBlock<uint8_t>(kAddressMask + 1);
};

namespace detail {
inline Machine* current_machine = nullptr;
}

// The machine the running program talks to (see platform/pc.h).
inline Machine& CurrentMachine() {
  return *detail::current_machine;
}
void BindMachine(Machine* machine);  // machine.cpp

}  // namespace vk
