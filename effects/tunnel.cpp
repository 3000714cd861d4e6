#include "effects/tunnel.h"

#include "effects/tunnel_tables.h"
#include "gfx/screen.h"
#include "gfx/shade.h"
#include "gfx/text.h"
#include "music/clocks.h"

namespace show {

const uint8_t* TunnelDepthSource = AngleTable.data();
const uint8_t* TunnelAngleSource = AngleTable.data();

namespace {

constexpr int kTextureSide = 64;
constexpr int kTextureMask = kTextureSide - 1;

}  // namespace

void TunnelInitSwirl() {
  TunnelDepthSource = AngleTable.data();
  TunnelAngleSource = AngleTable.data();
  FrameBuffer = &WorkBuffer2;
}

void TunnelInitDepth() {
  TunnelDepthSource = DepthTable.data();
  TunnelAngleSource = AngleTable.data();
  FrameBuffer = &WorkBuffer2;
}

void DrawTunnel(uint16_t t) {
  const uint8_t* const depths = TunnelDepthSource;
  const uint8_t* const angles = TunnelAngleSource;
  uint8_t* const out = WorkBuffer2.data();
  // Any order serves: each pixel reads only its own table bytes.
  for (int o = kFrameBytes - 1; o >= 0; --o) {
    const unsigned d = depths[o];
    const unsigned column = (d + t) & kTextureMask;  // the walls stream toward the viewer
    const unsigned row = angles[o] & kTextureMask;   // four repeats around the circle
    const unsigned level = (d - t) & kTextureMask;   // while the lit bands recede
    out[o] = ShadeTable[level << 8 | TunnelTexture[row * kTextureSide + column]];
  }
}

void TunnelFrame() {
  for (;;) {
    pc::SharedLoad();  // one 16-bit load of the counter's low word per frame
    DrawTunnel(static_cast<uint16_t>(static_cast<uint16_t>(TickCounter) >> 3));
    RunTextScript();
    WaitRetrace();
    ShowFrame(WorkBuffer2);
    if (PartOver()) return;
  }
}

}  // namespace show
