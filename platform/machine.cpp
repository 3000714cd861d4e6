// The machine's core: the virtual clock and the order of device events, the
// port bus, the CPU's interrupts and the real-mode memory. The BIOS lives in
// bios.cpp and DOS in dos.cpp.
#include "platform/machine.h"

#include <algorithm>
#include <cstring>

namespace vk {

// Sets the one pointer that CurrentMachine dereferences without a check, so a machine must be
// bound before program code talks to it. Ownership stays with the caller, and null unbinds.
void BindMachine(Machine* machine) {
  detail::current_machine = machine;
}

Machine::Machine(MachineConfig config) : config_(std::move(config)) {
  bus_.Map(kPicCommandPort, 2, &state_.pic);
  bus_.Map(kPitChannel0Port, 4, &state_.pit);
  bus_.Map(kDacReadIndexPort, 3, &state_.vga);
  bus_.Map(kInputStatus1Port, 1, &state_.vga);
  bus_.Map(kKeyboardDataPort, 1, &state_.keyboard);
  bus_.Map(kKeyboardStatusPort, 1, &state_.keyboard);
  bus_.Map(kDmaFirstPort, kDmaPorts, &state_.dma);
  for (const uint16_t port : kDmaPagePorts) bus_.Map(port, 1, &state_.dma);
  PowerOn();
}

void Machine::Reset(MachineConfig config) {
  config_ = std::move(config);
  state_ = {};  // the devices stay where the bus maps them
  std::fill_n(memory_.get(), kAddressMask + 1, uint8_t{0});
  PowerOn();
}

void Machine::PowerOn() {
  // The PIT reads time through a pointer, which assigning a fresh state drops, so it is set before
  // the boot steps can touch the timer.
  state_.pit.set_clock(&state_.now);
  BiosBoot();
  DosLoadProgram();
}

class Machine::Snapshot {
 public:
  MachineState state;
  ZeroedBlock<uint8_t> memory = MakeZeroedBlock<uint8_t>(kAddressMask + 1);
};

// Copies the whole state and the full 1 MB, so the run may go on without changing the snapshot.
// Watches are copied as raw addresses: the variables they name must still exist when a restored
// machine's watches are read.
std::shared_ptr<const Machine::Snapshot> Machine::Save() const {
  auto s = std::make_shared<Snapshot>();
  s->state = state_;
  std::copy_n(memory_.get(), kAddressMask + 1, s->memory.get());
  return s;
}

void Machine::Restore(const Snapshot& snapshot) {
  state_ = snapshot.state;  // the devices stay where the bus maps them
  // The copied PIT still points at the clock of the machine that was saved; without this, a
  // restore into another machine would read the wrong time.
  state_.pit.set_clock(&state_.now);
  std::copy_n(snapshot.memory.get(), kAddressMask + 1, memory_.get());
}

// Unbinds only itself, so destroying a second machine leaves the bound one in place.
Machine::~Machine() {
  if (detail::current_machine == this) detail::current_machine = nullptr;
}

// ---------------------------------------------------------------- time

void Machine::FireDueEvents() {
  // One event per pass, with the times asked again because firing changes them. On a tie the PIT
  // goes first, then the VGA, then the keyboard. Requests are only raised here; the caller takes
  // them afterwards.
  for (;;) {
    const Nanos tp = state_.pit.NextEvent(), tv = state_.vga.NextEvent(),
                tk = state_.keyboard.NextEvent();
    const Nanos t = std::min({tp, tv, tk});
    if (t > state_.now) return;
    if (tp == t) {
      if (state_.pit.Fire()) state_.pic.Raise(0);
    } else if (tv == t) {
      if (state_.vga.Fire() == Vga::Edge::kRetraceStart) {
        // Sound is brought up to the retrace before the host gets the picture of that same moment.
        FlushAudio();
        if (host_) host_->OnPicture(CurrentPicture());
      }
    } else {
      const KeyEvent e = state_.keyboard.Fire();
      KeyNow(e.scan_code, e.down);
    }
  }
}

// Called with a request deliverable and interrupts enabled, not already
// taking interrupts (see TakeInterrupts).
void Machine::TakeDeliverable() {
  // Keeps handlers from nesting: port accesses inside a handler, or its own EnableInterrupts, find
  // this flag set, and a new request waits for the next turn of this loop.
  state_.taking_interrupts = true;
  while (state_.interrupts_enabled) {
    const int irq = state_.pic.Deliverable();
    if (irq < 0) break;
    state_.pic.Acknowledge(irq);
    // The CPU pushes the flags, clears IF and enters the vector; IRET
    // restores the flags, so IF is set again afterwards.
    state_.interrupts_enabled = false;
    ++state_.interrupt_depth;
    Call(Vector(static_cast<uint8_t>(kPicVectorBase + irq)));
    --state_.interrupt_depth;
    state_.interrupts_enabled = true;
  }
  state_.taking_interrupts = false;
}

// Stops at each event in turn, since a handler may reprogram a device and move the next one.
// Handlers also spend time, hence the max: from 0 to a target of 1000 with an event at 400, a
// handler making two accesses of 1000 ends at 2400, and the clock stays there.
void Machine::AdvanceThroughEvents(Nanos target) {
  for (;;) {
    const Nanos next = NextEvent();
    if (next > target) break;
    state_.now = std::max(state_.now, next);
    FireDueEvents();
    TakeInterrupts();
  }
  state_.now = std::max(state_.now, target);
}

void Machine::SkipIdleTurns(Nanos cost) {
  const Nanos next = NextEvent();
  if (next == kNever || cost <= 0) return;
  const Nanos gap = next - state_.now;
  if (gap <= cost) return;
  // With a gap of 10 and a cost of 3, (10 - 1) / 3 = 3 turns reach 9 and the next lands at 12.
  // With a gap of 9 it is 2 turns, to 6, and the next lands exactly on the event.
  const Nanos turns = (gap - 1) / cost;  // the turn after these lands at or after `next`
  state_.now += turns * cost;
}

void Machine::EnableInterrupts() {
  state_.interrupts_enabled = true;
  TakeInterrupts();
}

// ---------------------------------------------------------------- ports

void Machine::CallObservers(uint16_t port, bool write, int bits, uint16_t value) {
  for (auto& [range, observer] : observers_)
    if (port >= range.first && port - range.first < range.second)
      observer(state_.now, port, write, bits, value);
}

void Machine::ObservePorts(uint16_t first, uint16_t count, PortObserver observer) {
  observers_.push_back({{first, count}, std::move(observer)});
  // The per-port flags let AfterAccess skip the range search for unobserved ports. The 32-bit
  // counter lets a range end at FFFFh without wrapping.
  for (uint32_t p = first; p < uint32_t{first} + count && p < 0x10000; ++p) observed_[p] = 1;
}

// ---------------------------------------------------------------- CPU

FarPtr Machine::AddressOf(Handler handler) {
  // A routine keeps the address it first got; new ones are 16 bytes apart, so the first is at
  // offset 0100h and the third at 0120h.
  for (const auto& [address, h] : state_.handlers)
    if (h == handler) return address;
  const FarPtr address{static_cast<uint16_t>(0x0100 + 0x10 * state_.handlers.size()),
                       kProgramCodeSegment};
  state_.handlers.push_back({address, handler});
  return address;
}

void Machine::Call(FarPtr target) {
  for (const auto& [address, h] : state_.handlers) {
    if (address == target) {
      // The code runs on this machine, whichever one the caller last bound.
      Machine* const caller = detail::current_machine;
      detail::current_machine = this;
      // The routine may register more handlers and so move the list; nothing of the loop is used
      // after it returns.
      h();
      detail::current_machine = caller;
      return;
    }
  }
  // No code there: an IRET-only stub, as an unused vector would hold.
}

// ---------------------------------------------------------------- memory

uint16_t Machine::Peek16(uint32_t linear) const {
  // Low byte first, each address masked on its own: a read at FFFFFh takes its high byte from
  // address 0.
  return static_cast<uint16_t>(Peek8(linear) | (Peek8(linear + 1) << 8));
}

void Machine::Poke16(uint32_t linear, uint16_t v) {
  Poke8(linear, static_cast<uint8_t>(v));
  Poke8(linear + 1, static_cast<uint8_t>(v >> 8));
}

FarPtr Machine::Vector(uint8_t n) const {
  return {Peek16(n * 4u), Peek16(n * 4u + 2)};
}

void Machine::SetVector(uint8_t n, FarPtr target) {
  Poke16(n * 4u, target.offset);
  Poke16(n * 4u + 2, target.segment);
}

// ---------------------------------------------------------------- audio, watches, picture

void Machine::FlushAudio() {
  for (AudioDevice* d : audio_) d->RenderUntil(state_.now);
}

// A name already listed is replaced in place, so the order holds and no name appears twice.
void Machine::AddWatch(std::string name, const void* address, int bytes, bool is_signed) {
  for (Watch& w : state_.watches) {
    if (w.name == name) {
      w = {std::move(name), address, bytes, is_signed};
      return;
    }
  }
  state_.watches.push_back({std::move(name), address, bytes, is_signed});
}

// Copies bytes, so the address needs no alignment. A byte FFh gives -1 when signed, 255 otherwise;
// any width but 1, 2 or 4 reads eight bytes.
int64_t Machine::ReadWatch(const Watch& w) {
  switch (w.bytes) {
    case 1: {
      uint8_t v;
      std::memcpy(&v, w.address, 1);
      return w.is_signed ? int64_t{static_cast<int8_t>(v)} : int64_t{v};
    }
    case 2: {
      uint16_t v;
      std::memcpy(&v, w.address, 2);
      return w.is_signed ? int64_t{static_cast<int16_t>(v)} : int64_t{v};
    }
    case 4: {
      uint32_t v;
      std::memcpy(&v, w.address, 4);
      return w.is_signed ? int64_t{static_cast<int32_t>(v)} : int64_t{v};
    }
    default: {
      int64_t v;
      std::memcpy(&v, w.address, 8);
      return v;
    }
  }
}

Picture Machine::CurrentPicture() const {
  Picture p;
  p.number = state_.vga.retraces() - 1;
  p.time = state_.now;
  p.mode = state_.vga.mode();
  const uint32_t segment = p.mode == VideoMode::kGraphics320x200 ? kGraphicsSegment : kTextSegment;
  // Points into live memory, not a copy: a host that keeps the picture must copy the pixels before
  // the program runs on.
  p.pixels = memory_.get() + segment * 16;
  p.dac = state_.vga.dac().data();
  p.cursor_row = state_.cursor_row;
  p.cursor_column = state_.cursor_column;
  return p;
}

}  // namespace vk
