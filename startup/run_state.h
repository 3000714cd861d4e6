// The run's state: each room keeps what a run changes in records of its
// own, and a run begins with all of them as the program is loaded, so one
// process can run the show again, from any start, with the same results.
#pragma once

namespace show {

// Every room's records to `{}`. Called by ProgramEntry before anything else.
void ResetRunState();

}  // namespace show
