// The packed song, its loader and the replay state.
#pragma once

namespace show {

// The song position and the channel records to their start values.
void ResetReplay();
// Reads the song's header and order list and, with sound, unpacks the
// samples into the card's memory.
void LoadModule();

}  // namespace show
