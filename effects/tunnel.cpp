#include "effects/tunnel.h"

#include "effects/tunnel_tables.h"
#include "gfx/gather.h"
#include "gfx/screen.h"
#include "gfx/shade.h"
#include "gfx/text.h"
#include "music/clocks.h"

namespace show {

TunnelState tunnel;

namespace {

constexpr int kTextureSide = 64;
constexpr int kTextureMask = kTextureSide - 1;

}  // namespace

void TunnelInitSwirl() {
  tunnel.TunnelDepthSource = AngleTable.data();
  tunnel.TunnelAngleSource = AngleTable.data();
  screen.FrameBuffer = &screen.WorkBuffer2;
}

void TunnelInitDepth() {
  tunnel.TunnelDepthSource = DepthTable.data();
  tunnel.TunnelAngleSource = AngleTable.data();
  screen.FrameBuffer = &screen.WorkBuffer2;
}

void DrawTunnel(uint16_t t) {
  const uint8_t* const depths = tunnel.TunnelDepthSource;
  const uint8_t* const angles = tunnel.TunnelAngleSource;
  uint8_t* const out = screen.WorkBuffer2.data();
  // A pixel's colour depends on its depth only through the depth's low six
  // bits, and on its angle the same way: this frame's 64 x 64 colours first,
  // by depth then angle.
  uint8_t colours[kTextureSide * kTextureSide];
  for (unsigned d = 0; d < kTextureSide; ++d) {
    const unsigned column = (d + t) & kTextureMask;    // the walls stream toward the viewer
    const unsigned level = (d - t) & kTextureMask;     // while the lit bands recede
    for (unsigned row = 0; row < kTextureSide; ++row)  // four repeats around the circle
      colours[d * kTextureSide + row] =
          shade.ShadeTable[level << 8 | TunnelTexture[row * kTextureSide + column]];
  }
  // Any order serves: each pixel reads only its own table bytes. A row at a
  // time, the offsets worked as vectors before the one load a pixel.
  for (int start = 0; start < kFrameBytes; start += kFrameWidth) {
    uint16_t colour[kFrameWidth];
    for (int x = 0; x < kFrameWidth; ++x)
      colour[x] = static_cast<uint16_t>((depths[start + x] & kTextureMask) * kTextureSide +
                                        (angles[start + x] & kTextureMask));
    GatherBytes(colours, colour, kFrameWidth, out + start);
  }
}

void TunnelFrame() {
  for (;;) {
    pc::SharedLoad();  // one 16-bit load of the counter's low word per frame
    DrawTunnel(static_cast<uint16_t>(static_cast<uint16_t>(clocks.TickCounter) >> 3));
    RunTextScript();
    WaitRetrace();
    ShowFrame(screen.WorkBuffer2);
    if (PartOver()) return;
  }
}

}  // namespace show
