/*
 * Plays the show from a table of parts. RunOrder walks the rows up to a negative EndRow, passes
 * each part its end row and script through the shared records clocks and text, and calls its init
 * before its frame routine.
 */
#include "startup/running_order.h"

#include "effects/text_screens.h"
#include "effects/track.h"
#include "effects/tunnel.h"
#include "gfx/text.h"
#include "morph/morph_part.h"
#include "music/clocks.h"
#include "platform/pc_study.h"

namespace show {

RunningOrderState runningOrder;

const PartEntry RunningOrder[8] = {
    {124, nullptr, &OpeningScript, &TextPalette, &TextScreenFrame},          // opening text
    {64, &TunnelInitSwirl, &TitleScriptHigh, &TunnelPalette, &TunnelFrame},  // tunnel, swirling
    {68, nullptr, &SceneScript, &TextPalette, &TextScreenFrame},             // interlude text
    {120, &TunnelInitDepth, &TitleScriptLow, &TunnelPalette, &TunnelFrame},  // tunnel, by depth
    {256, &MorphInit, nullptr, &TunnelPalette, &MorphFrame},                 // morphing object
    {192, nullptr, &CreditsScript, &TrackPalette, &TrackFrame},              // track flight
    {256, nullptr, &GreetingsScript, &ClosingPalette, &ClosingTextFrame},    // closing greetings
    {-1, nullptr, nullptr, nullptr, nullptr},
};

void RunOrder(const PartEntry* order, uint16_t first_index) {
  for (uint16_t index = first_index; order->EndRow >= 0; ++order, ++index) {
    pc::EntryBegins(index);
    clocks.PartEnd = static_cast<uint16_t>(order->EndRow);
    if (order->PartInit) order->PartInit();
    // Stored even when null, so that a part without a script does not keep the one before it.
    text.CurrentScript = order->PartScript;
    if (order->PartPalette) SetPalette(*order->PartPalette);
    if (order->PartFrame) {
      // Zeroed after PartInit, so the time spent there does not shorten the part.
      clocks.TickCounter = 0;  // one 32-bit store
      clocks.PartClock = 0;
      runningOrder.RunningEntry = index;
      order->PartFrame();
      runningOrder.RunningEntry = 0;
    }
  }
}

void RunShow(uint16_t from_entry) {
  // Entry 3 starts at RunningOrder[2] and is still numbered 3; 0 would point before the table.
  RunOrder(RunningOrder + (from_entry - 1), from_entry);
}

}  // namespace show
