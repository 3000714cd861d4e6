// A machine in mode 13h for the frame routines, with a stand-in for the
// show's timer interrupt where a test needs the clocks to move.
#pragma once

#include <cstdint>

#include "music/clocks.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace parts {

// On every tick of the PC's timer at its power-on rate (about 18.2 a second)
// one pattern row and 55 counter ticks pass.
inline void RowPerTimerTick() {
  ++show::clocks.PartClock;
  show::clocks.TickCounter += 55;
  pc::Out8(0x20, 0x20);  // end of interrupt
}

struct PartMachine {
  PartMachine() {
    vk::BindMachine(&machine);
    machine.BiosSetMode(0x13);
    show::clocks = {};
  }
  void MoveClocks() { machine.SetVector(8, machine.AddressOf(&RowPerTimerTick)); }
  // Runs a frame routine for a part ending at `end_row`; returns the number
  // of retraces it took, one per frame shown while the copy is shorter than
  // a frame.
  uint64_t Run(void (*frame)(), uint16_t end_row) {
    show::clocks.PartEnd = end_row;
    const uint64_t before = machine.pictures();
    frame();
    return machine.pictures() - before;
  }
  const uint8_t* Screen() { return machine.screen(); }
  vk::Machine machine;
};

}  // namespace parts
