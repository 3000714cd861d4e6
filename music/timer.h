// The 1000 Hz timer interrupt: the show's clocks and the music's sequencer.
#pragma once

namespace show {

void InstallTimer();
void RemoveTimer();

}  // namespace show
