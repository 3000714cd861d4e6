// The window host (SDL2): shows each picture, turns window keys into the
// machine's keys and paces virtual time against the wall clock.
#pragma once

#include "frontend/options.h"

namespace vk {

// Plays the show in a window; returns the process exit code.
int RunWindow(const Options& options);

}  // namespace vk
