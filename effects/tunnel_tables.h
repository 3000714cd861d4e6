// The tunnel's angle and depth tables, built at start-up.
//
// Both live in work buffers and must survive until the fourth entry of the
// running order has ended: nothing before it writes WorkBuffer0 or WorkBuffer3.
#pragma once

#include "effects/fpu.h"
#include "gfx/screen.h"

namespace show {

// The polar angle of every pixel around (160, 100) in 1/256 of a turn: 0 to
// the right, 64 below, 128 to the left, 192 above (clockwise on the screen).
inline WorkBuffer& AngleTable = screen.WorkBuffer3;
// The low byte of nearest(2300 / R) for the largest of the nested triangles
// (radius R) whose outline passes through the pixel: a triangular tunnel.
inline WorkBuffer& DepthTable = screen.WorkBuffer0;

// Fills both tables with the FPU's arithmetic (extended intermediates, every
// conversion to an integer to nearest, ties to even); the triangles are drawn
// with DrawLine.
void BuildTunnelTables();

// The depth table's drawing alone: the nested triangles from radius 0.1 in
// steps of 0.02 for every radius below `end_radius`, drawn into DepthTable
// (made the FrameBuffer); returns how many. The build ends at kTunnelOuterRadius.
inline constexpr float kTunnelOuterRadius = 400.0f;
int DrawTunnelTriangles(float end_radius);

// The sine and cosine of a triangle vertex's angle. The angles grow to about
// 1.3e5 radians, where the library's own reduction is its slowest path; a
// reduction by pi/2 in three parts (Cody and Waite), in double, leaves an
// argument below pi/4, whose sine and cosine double precision gives with
// room to spare. A test shows every vertex the same as with the library's
// extended sin and cos of the whole angle, and the margins by which it is.
struct TurnSinCos {
  double sin, cos;
};
// The angle as high + low: a double, and the rest of an extended value
// (exact in a double: the two types' precisions differ by 11 bits), 0 for
// an angle stored as a double. Both in double registers: an extended value
// handed through memory costs more than the reduction.
TurnSinCos SinCosOfTurn(double high, double low);
inline TurnSinCos SinCosOfTurn(FpuReal angle) {
  const double high = static_cast<double>(angle);
  return SinCosOfTurn(high, static_cast<double>(angle - high));
}

}  // namespace show
