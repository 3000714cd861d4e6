// What the emulated PC hands to the program that hosts it (a window, or the
// headless renderer), and what it asks of it. The machine calls these on the
// emulation's own thread, at the virtual time the thing happens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/study.h"

namespace vk {

class Machine;

// The picture the VGA shows, by the BIOS mode that set it.
enum class VideoMode : uint8_t { kText80x25 = pc::kModeText, kGraphics320x200 = pc::kModeGraphics };

using pc::kScreenBytes;
using pc::kScreenHeight;
using pc::kScreenWidth;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextBytes = kTextColumns * kTextRows * 2;  // character, attribute
inline constexpr int kDacBytes = 256 * 3;

// One displayed picture: what the VGA shows at the start of a vertical retrace.
struct Picture {
  uint64_t number = 0;  // 0 for the first retrace after power-on
  Nanos time = 0;
  VideoMode mode = VideoMode::kText80x25;
  const uint8_t* pixels = nullptr;  // kScreenBytes in mode 13h, kTextBytes in text mode
  const uint8_t* dac = nullptr;     // 256 colours, red, green, blue, 6 bits each
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
};

class Host {
 public:
  virtual ~Host() = default;
  virtual void OnPicture(const Picture& /*picture*/) {}
  // Interleaved stereo, left first.
  virtual void OnAudio(const int16_t* /*samples*/, size_t /*frames*/, uint32_t /*rate_hz*/) {}
  // Every character DOS writes to its console (the text screen shows it too).
  virtual void OnConsole(uint8_t /*character*/) {}
  // A table is complete (see pc::PublishTable); most hosts ignore it.
  virtual void OnTable(const TableInfo& /*table*/) {}
  // The program has finished its start-up (its tables built, its song loaded)
  // and is about to begin; a host may look at the devices' state now.
  virtual void OnStartupComplete() {}
  // Whether the host keeps the rows of a named stream the program reports
  // ("music": one per module tick). Asked once; a program that hears no
  // reports none, at no cost.
  virtual bool WantsTrace(const char* /*stream*/) const { return false; }
  virtual void OnTraceRow(const char* /*stream*/, const TraceField* /*fields*/, size_t /*count*/) {}
  // DOS wants a key and none is waiting. The host types one (Machine::TypeKey),
  // lets virtual time pass while it waits, or returns false when no key will
  // ever come.
  virtual bool WaitForKey(Machine& machine) = 0;
};

}  // namespace vk
