// The tunnel part: the stone texture mapped through the angle and depth
// tables, lit by bands from the shade table, both moving with time. One
// frame routine serves two entries of the running order; their set-up
// routines choose the tables it reads.
#pragma once

#include <cstdint>

#include "effects/tunnel_tables.h"

namespace show {

// 64 rows of 64 texels in colours 117..219 of TunnelPalette; the row comes
// from the angle source, the column from the depth source.
extern const uint8_t TunnelTexture[];
extern const uint32_t kTunnelTextureSize;

// The tables the frame reads; set by the set-up routine for the whole part.
struct TunnelState {
  const uint8_t* TunnelDepthSource = AngleTable.data();
  const uint8_t* TunnelAngleSource = AngleTable.data();
};
extern TunnelState tunnel;

// A swirl of spokes: both indices come from AngleTable.
void TunnelInitSwirl();
// A triangular tunnel flown into: DepthTable and AngleTable.
void TunnelInitDepth();

// Draws one picture of the tunnel at time t (only its low 6 bits count) into
// WorkBuffer2, every one of its 64 000 pixels.
void DrawTunnel(uint16_t t);

// The frame routine: picture, text, retrace, copy, until the part's end row.
// It never reads the keyboard.
void TunnelFrame();

}  // namespace show
