// The scaled, wobbling text overlay and its scripts.
#pragma once

namespace show {

struct TextScript;  // defined with the overlay

// Draws the live events of CurrentScript (by PartClock) into FrameBuffer.
void RunTextScript();

}  // namespace show
