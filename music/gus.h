// The show's side of the Gravis Ultrasound: ports, registers, reset and the
// one-byte memory write used by the sample upload.
#pragma once

#include <cstdint>

namespace show {

extern uint16_t GusBase;  // 0x220 until the dialogue changes it

// Builds FrequencyTable, then resets and initialises the card at GusBase.
void GusInit();

}  // namespace show
