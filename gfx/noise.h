// The flickering grain OR-ed over finished frames.
#pragma once

namespace show {

// OR-s noise into rows 2..197 of FrameBuffer.
void AddNoise();

}  // namespace show
