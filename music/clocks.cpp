/*
 * Holds the shared clocks, volume and flags, all starting at zero.
 */
#include "music/clocks.h"

namespace show {

uint32_t TickCounter = 0;
uint16_t TickFraction = 0;
uint16_t FreeTicks = 0;
uint16_t PartClock = 0;
uint16_t MasterVolume = 0;
uint8_t SoundFlags = 0;
uint16_t PartEnd = 0;

}  // namespace show
