#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vk {

namespace {

Machine* g_machine = nullptr;

// The BIOS keyboard buffer: head and tail words, then 16 slots (offsets in segment 40h).
constexpr uint32_t kKeyBufferHead = 0x41A;
constexpr uint32_t kKeyBufferTail = 0x41C;
constexpr uint16_t kKeyBufferStart = 0x1E;
constexpr uint16_t kKeyBufferEnd = 0x3E;
constexpr uint8_t kTextAttribute = 0x07;  // light grey on black

// The environment block holds at most this much (the rest is dropped).
constexpr size_t kEnvironmentBytes = 0x0FF0 - 32;

}  // namespace

Machine& CurrentMachine() {
  return *g_machine;
}
void BindMachine(Machine* machine) {
  g_machine = machine;
}

std::vector<std::string> BuildEnvironment(const std::optional<std::string>& host_ultrasnd,
                                          std::optional<uint16_t> gus_port) {
  std::vector<std::string> env = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"};
  if (host_ultrasnd) {
    env.push_back("ULTRASND=" + *host_ultrasnd);
  } else if (gus_port) {
    // Port, playback DMA, record DMA, GF1 IRQ, MIDI IRQ: what a configured card's set-up writes.
    char text[40];
    std::snprintf(text, sizeof text, "ULTRASND=%X,1,1,11,5", *gus_port);
    env.push_back(text);
  }
  return env;
}

Machine::Machine(MachineConfig config) : config_(std::move(config)) {
  pit_.set_clock(&now_);
  bus_.Map(kPicCommandPort, 2, &pic_);
  bus_.Map(kPitChannel0Port, 4, &pit_);
  bus_.Map(kDacReadIndexPort, 3, &vga_);
  bus_.Map(kInputStatus1Port, 1, &vga_);
  bus_.Map(kKeyboardDataPort, 1, &keyboard_);
  bus_.Map(kKeyboardStatusPort, 1, &keyboard_);
  observed_.assign(0x10000, 0);

  // Boot: the BIOS timer handler in INT 8, an empty keyboard buffer, text mode.
  handlers_.push_back({kBiosTimerHandler, &Machine::BiosTimerInterrupt});
  SetVector(kPicVectorBase, kBiosTimerHandler);
  Poke16(kKeyBufferHead, kKeyBufferStart);
  Poke16(kKeyBufferTail, kKeyBufferStart);
  BiosSetMode(0x03);

  // DOS has loaded the program: its PSP, its block (all memory above it) and
  // its environment.
  const uint32_t top = std::min<uint32_t>(config_.memory_kb, 640) * 64;  // paragraphs
  block_paragraphs_ = static_cast<uint16_t>(LargestBlockParagraphs(config_.memory_kb));
  const uint32_t psp = uint32_t{kPspSegment} * 16;
  Poke16(psp, 0x20CD);                          // INT 20h, as every PSP begins
  Poke16(psp + 2, static_cast<uint16_t>(top));  // first paragraph beyond the memory
  Poke16(psp + 0x2C, kEnvironmentSegment);
  BuildEnvironmentBlock();
}

Machine::~Machine() {
  if (g_machine == this) g_machine = nullptr;
}

void Machine::BuildEnvironmentBlock() {
  uint32_t at = uint32_t{kEnvironmentSegment} * 16;
  const uint32_t end = at + kEnvironmentBytes;
  for (const std::string& s : config_.environment) {
    if (s.empty()) continue;  // an empty string would end the block early
    if (at + s.size() + 1 > end) break;
    for (char c : s) Poke8(at++, static_cast<uint8_t>(c));
    Poke8(at++, 0);
  }
  Poke8(at++, 0);      // the empty string that ends the block
  Poke16(at, 0x0001);  // then DOS's count of strings that follow, and the program's path
  at += 2;
  for (char c : std::string_view("C:\\VORNALSK.EXE")) Poke8(at++, static_cast<uint8_t>(c));
  Poke8(at, 0);
}

// ---------------------------------------------------------------- time

Nanos Machine::NextEvent() const {
  return std::min({pit_.NextEvent(), vga_.NextEvent(), keyboard_.NextEvent()});
}

void Machine::FireDueEvents() {
  for (;;) {
    const Nanos tp = pit_.NextEvent(), tv = vga_.NextEvent(), tk = keyboard_.NextEvent();
    const Nanos t = std::min({tp, tv, tk});
    if (t > now_) return;
    if (tp == t) {
      if (pit_.Fire()) pic_.Raise(0);
    } else if (tv == t) {
      if (vga_.Fire() == Vga::Edge::kRetraceStart) {
        FlushAudio();
        if (host_) host_->OnPicture(CurrentPicture());
      }
    } else {
      const KeyEvent e = keyboard_.Fire();
      KeyNow(e.scan_code, e.down);
    }
  }
}

void Machine::TakeInterrupts() {
  if (taking_interrupts_) return;
  taking_interrupts_ = true;
  while (interrupts_enabled_) {
    const int irq = pic_.Deliverable();
    if (irq < 0) break;
    pic_.Acknowledge(irq);
    // The CPU pushes the flags, clears IF and enters the vector; IRET
    // restores the flags, so IF is set again afterwards.
    interrupts_enabled_ = false;
    ++interrupt_depth_;
    Call(Vector(static_cast<uint8_t>(kPicVectorBase + irq)));
    --interrupt_depth_;
    interrupts_enabled_ = true;
  }
  taking_interrupts_ = false;
}

void Machine::Advance(Nanos ns) {
  const Nanos target = now_ + ns;
  for (;;) {
    const Nanos next = NextEvent();
    if (next > target) break;
    now_ = std::max(now_, next);
    FireDueEvents();
    TakeInterrupts();
  }
  now_ = std::max(now_, target);
}

void Machine::SkipIdleTurns(Nanos cost) {
  const Nanos next = NextEvent();
  if (next == kNever || cost <= 0) return;
  const Nanos gap = next - now_;
  if (gap <= cost) return;
  const Nanos turns = (gap - 1) / cost;  // the turn after these lands at or after `next`
  now_ += turns * cost;
}

void Machine::EnableInterrupts() {
  interrupts_enabled_ = true;
  TakeInterrupts();
}

// ---------------------------------------------------------------- ports

void Machine::AfterAccess(uint16_t port, bool write, int bits, uint16_t value) {
  if (!observed_[port]) return;
  for (auto& [range, observer] : observers_)
    if (port >= range.first && port - range.first < range.second)
      observer(now_, port, write, bits, value);
}

void Machine::ObservePorts(uint16_t first, uint16_t count, PortObserver observer) {
  observers_.push_back({{first, count}, std::move(observer)});
  for (uint32_t p = first; p < uint32_t{first} + count && p < 0x10000; ++p) observed_[p] = 1;
}

uint8_t Machine::In8(uint16_t port) {
  Advance(config_.bus_access_ns);
  const uint8_t v = bus_.In8(port);
  AfterAccess(port, false, 8, v);
  return v;
}

void Machine::Out8(uint16_t port, uint8_t value) {
  Advance(config_.bus_access_ns);
  bus_.Out8(port, value);
  AfterAccess(port, true, 8, value);
  TakeInterrupts();  // an end-of-interrupt may let a waiting request in
}

uint16_t Machine::In16(uint16_t port) {
  Advance(config_.bus_access_ns);
  const uint16_t v = bus_.In16(port);
  AfterAccess(port, false, 16, v);
  return v;
}

void Machine::Out16(uint16_t port, uint16_t value) {
  Advance(config_.bus_access_ns);
  bus_.Out16(port, value);
  AfterAccess(port, true, 16, value);
  TakeInterrupts();
}

// ---------------------------------------------------------------- CPU

FarPtr Machine::AddressOf(Handler handler) {
  for (const auto& [address, h] : handlers_)
    if (h == handler) return address;
  const FarPtr address{static_cast<uint16_t>(0x0100 + 0x10 * handlers_.size()),
                       kProgramCodeSegment};
  handlers_.push_back({address, handler});
  return address;
}

void Machine::Call(FarPtr target) {
  for (const auto& [address, h] : handlers_) {
    if (address == target) {
      // The code runs on this machine, whichever one the caller last bound.
      Machine* const caller = g_machine;
      g_machine = this;
      h();
      g_machine = caller;
      return;
    }
  }
  // No code there: an IRET-only stub, as an unused vector would hold.
}

// ---------------------------------------------------------------- memory

uint16_t Machine::Peek16(uint32_t linear) const {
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

// ---------------------------------------------------------------- DOS

uint32_t Machine::LargestBlockParagraphs(uint32_t memory_kb) {
  const uint32_t top = std::min<uint32_t>(memory_kb, 640) * 64;  // paragraphs
  return top > kPspSegment ? top - kPspSegment : 0;
}

bool Machine::DosResizeBlock(uint16_t paragraphs) {
  if (paragraphs > LargestBlockParagraphs(config_.memory_kb)) return false;
  block_paragraphs_ = paragraphs;
  return true;
}

void Machine::DosPrint(const char* text) {
  for (const char* p = text; *p != '$'; ++p) ConsoleWrite(static_cast<uint8_t>(*p));
}

uint8_t Machine::DosReadKeyWithEcho() {
  for (;;) {
    FeedTypedKeys();
    if (BiosKeyWaiting()) break;
    if (!host_ || !host_->WaitForKey(*this)) throw NoKeyAvailable{};
  }
  const uint16_t head = Peek16(kKeyBufferHead);
  const uint8_t character = Peek8(0x400 + head);
  uint16_t next = static_cast<uint16_t>(head + 2);
  if (next >= kKeyBufferEnd) next = kKeyBufferStart;
  Poke16(kKeyBufferHead, next);
  ConsoleWrite(character);
  return character;
}

void Machine::DosExit(uint8_t code) {
  FlushAudio();
  throw ProgramExit{code};
}

void Machine::Scroll() {
  uint8_t* text = text_screen();
  std::memmove(text, text + kTextColumns * 2, (kTextRows - 1) * kTextColumns * 2);
  for (int i = 0; i < kTextColumns; ++i) {
    text[(kTextRows - 1) * kTextColumns * 2 + i * 2] = ' ';
    text[(kTextRows - 1) * kTextColumns * 2 + i * 2 + 1] = kTextAttribute;
  }
}

void Machine::ConsoleWrite(uint8_t c) {
  if (host_) host_->OnConsole(c);
  switch (c) {
    case '\r':
      cursor_column_ = 0;
      return;
    case '\n':
      if (++cursor_row_ == kTextRows) {
        Scroll();
        cursor_row_ = kTextRows - 1;
      }
      return;
    case 7:  // bell
      return;
    case 8:  // backspace moves the cursor only
      if (cursor_column_ > 0) --cursor_column_;
      return;
    default:
      break;
  }
  uint8_t* cell = text_screen() + (cursor_row_ * kTextColumns + cursor_column_) * 2;
  cell[0] = c;
  cell[1] = kTextAttribute;
  if (++cursor_column_ == kTextColumns) {
    cursor_column_ = 0;
    if (++cursor_row_ == kTextRows) {
      Scroll();
      cursor_row_ = kTextRows - 1;
    }
  }
}

}  // namespace vk
