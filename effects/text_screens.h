// The words-only screens: the opening, the interlude and the closing greetings.
#pragma once

namespace show {

// Entries 1 and 3: in WorkBuffer1; held Esc ends the part after the frame shown.
void TextScreenFrame();
// Entry 7: in WorkBuffer0; no Esc test, the part always lasts its rows.
void ClosingTextFrame();

}  // namespace show
