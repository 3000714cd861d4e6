#include "startup/running_order.h"

#include "morph/morph_part.h"
#include "music/clocks.h"

namespace show {

uint16_t PartEnd = 0;
const TextScript* CurrentScript = nullptr;
uint16_t RunningEntry = 0;

// Parts whose routines are not yet part of the program have empty fields and
// are passed over at once.
const PartEntry RunningOrder[8] = {
    {124, nullptr, nullptr, &TextPalette, nullptr},     // opening text screen
    {64, nullptr, nullptr, &TunnelPalette, nullptr},    // tunnel, swirling
    {68, nullptr, nullptr, &TextPalette, nullptr},      // interlude text screen
    {120, nullptr, nullptr, &TunnelPalette, nullptr},   // tunnel, by depth
    {256, MorphInit, nullptr, &TunnelPalette, MorphFrame},  // morphing object
    {192, nullptr, nullptr, &TrackPalette, nullptr},    // track flight with credits
    {256, nullptr, nullptr, &ClosingPalette, nullptr},  // closing greetings
    {-1, nullptr, nullptr, nullptr, nullptr},
};

void RunOrder(const PartEntry* order) {
  for (uint16_t index = 1; order->EndRow >= 0; ++order, ++index) {
    PartEnd = static_cast<uint16_t>(order->EndRow);
    if (order->PartInit) order->PartInit();
    CurrentScript = order->PartScript;
    if (order->PartPalette) SetPalette(*order->PartPalette);
    if (order->PartFrame) {
      TickCounter = 0;  // one 32-bit store
      PartClock = 0;
      RunningEntry = index;
      order->PartFrame();
      RunningEntry = 0;
    }
  }
}

void RunShow() {
  RunOrder(RunningOrder);
}

}  // namespace show
