// The text scripts of the running order. Rows are PartClock values; an event
// shows from the row after its Start up to and including its End.
#include "gfx/screen.h"
#include "gfx/text.h"

namespace show {

namespace {

constexpr uint16_t At(int x, int y) {
  return static_cast<uint16_t>(y * kFrameWidth + x);
}

constexpr uint16_t kWobble = 0;
constexpr TextEvent kEndOfScript{kScriptEnd, 0, 0, 0, 0, nullptr};

const TextEvent kOpeningEvents[] = {
    {0, 60, 180, At(10, 130), 256, "STAY"},
    {0, 64, 180, At(10, 150), 256, "ON"},
    {0, 92, 180, At(10, 170), 256, "THE"},
    kEndOfScript,
};

const TextEvent kTitleHighEvents[] = {
    {0, 4, 99, At(70, 65), 156, "VORNALISK"},
    kEndOfScript,
};

const TextEvent kSceneEvents[] = {
    {0, 0, 80, At(10, 130), 256, "STAY"},
    {0, 0, 80, At(10, 150), 256, "ON"},
    {0, 0, 80, At(10, 170), 256, "THE"},
    {0, 4, 40, At(170, 10), 128, "SCENE"},
    kEndOfScript,
};

const TextEvent kTitleLowEvents[] = {
    {0, 4, 99, At(15, 155), 100, "VORNALISK"},
    kEndOfScript,
};

// The crew's handles.
const TextEvent kCreditsEvents[] = {
    {0, 8, 140, At(10, 20), 256, "CODE"},
    {0, 12, 140, At(20, 40), 306, "ORBLIX"},
    {0, 16, 140, At(20, 50), 306, "TANZUK"},
    {0, 20, 140, At(20, 60), 306, "GRIM PEBBLE"},
    {0, 28, 140, At(10, 90), 256, "MUSIC"},
    {0, 32, 140, At(20, 110), 306, "NUBBO"},
    {0, 40, 140, At(10, 160), 256, "GFX"},
    {0, 44, 140, At(20, 180), 306, "GLIMMERSKUD"},
    kEndOfScript,
};

// The greeted groups, then the group's own name and the year. ".", "!" and
// "-" lie below "0": those lines show as spaced letters and digits.
const TextEvent kGreetingsEvents[] = {
    {0, 4, 100, At(30, 20), kWobble, "FENWAX"},
    {0, 8, 100, At(30, 40), kWobble, "KLUV"},
    {0, 16, 100, At(30, 60), kWobble, "TEN DULL ROBOTS"},
    {0, 20, 100, At(30, 80), kWobble, "BLUE OXEN"},
    {0, 24, 100, At(30, 100), kWobble, "PLIX"},
    {0, 28, 100, At(30, 120), kWobble, "MURKLAB"},
    {0, 32, 100, At(30, 140), kWobble, "SNORVILL"},
    {0, 36, 100, At(30, 160), kWobble, "QUOBBLERS"},
    {0, 40, 100, At(30, 180), kWobble, "ZEBRAXI"},
    {0, 100, 140, At(30, 70), 200, "Q.U.I.R.N.!"},
    {0, 110, 150, At(30, 120), 200, "-1.9.9.7-"},
    kEndOfScript,
};

}  // namespace

const TextScript OpeningScript{kOpeningEvents};
const TextScript TitleScriptHigh{kTitleHighEvents};
const TextScript SceneScript{kSceneEvents};
const TextScript TitleScriptLow{kTitleLowEvents};
const TextScript CreditsScript{kCreditsEvents};
const TextScript GreetingsScript{kGreetingsEvents};

}  // namespace show
