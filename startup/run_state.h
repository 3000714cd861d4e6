// The run's state: each room keeps what a run changes in records of its
// own, and a run begins with all of them as the program is loaded, so one
// process can run the show again, from any start, with the same results.
#pragma once

#include <memory>

namespace show {

// Every room's records to `{}`. Called by ProgramEntry before anything else.
void ResetRunState();
// The records the module player uses to `{}` (PlayModuleAlone): it draws
// nothing, and the pictures' records (the screen's 320 KB among them) wait
// for the next show's ResetRunState.
void ResetPlayerState();

// Every room's records as they stand, as a value; with the machine's and
// the card's (vk::Machine::Save, vk::Gf1Card::Save) taken at the same
// moment, as a running-order entry begins, it is the whole run there, and
// ResumeProgram (startup/program_entry.h) goes on from it.
struct RunStateCopy;
std::shared_ptr<const RunStateCopy> SaveRunState();
void RestoreRunState(const RunStateCopy& copy);

}  // namespace show
