// The fifth entry of the running order: the morphing object.
#pragma once

#include <cstdint>

namespace show {

// All set-up of the part, in its order; draws nothing.
void MorphInit();
// The part's frame loop, unsynchronised with the display; returns after the
// frame in which Esc is down or the part's row is reached.
void MorphFrame();

// The face count for a reading of FreeTicks, given the count before it.
uint16_t FaceCountAt(uint16_t free_ticks, uint16_t previous);

// Phase and the object's centre from a reading of FreeTicks.
void PositionObject(uint16_t free_ticks);

// The feedback zoom's angle for a reading of FreeTicks, -2052..2048.
int16_t WarpAngleAt(uint16_t free_ticks);

}  // namespace show
