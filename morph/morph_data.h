// The morphing part's own data block: its records, its three static tables
// and every working array and scalar of the part. Integer arithmetic only.
//
// Units: trigonometry and the rotation matrix in 2^-15 (32 768 stands for 1),
// CosTable in 2^-24; texture coordinates and edge positions in 8.8.
#pragma once

#include <cstdint>

#include "gfx/screen.h"

namespace show {

// Object-space point or vector; after projection (x, y, z) hold the screen
// position and the depth (X, Y, D) instead.
struct Vec3 {
  int16_t x;
  int16_t y;
  int16_t z;
};

// Three vertex indices, the corners of one triangle in winding order.
struct Face {
  uint16_t corner[3];
};

inline constexpr int kRingCount = 12;
inline constexpr int kColumnCount = 32;
inline constexpr int kGridVertices = kRingCount * kColumnCount;     // 384
inline constexpr int kQuadCount = (kRingCount - 1) * kColumnCount;  // 352
inline constexpr int kFaceTotal = 2 * kQuadCount;                   // 704
inline constexpr int kShapeRecords = 2 * kGridVertices;             // vertices, then normals
inline constexpr int kCosEntries = 1025;
inline constexpr int kSqrtEntries = 257;

// One pose of the object: records 0..383 the vertices, 384 + v the normal of
// vertex v (about 8192 long, pointing into the object).
struct ShapeBlock {
  Vec3 records[kShapeRecords];
};

// The part's run state: the block as the program is loaded, its static
// tables in place and everything else zero.
struct MorphDataState {
  // Reset in place (std::construct_at): assigning {} would build the 49 KB
  // value on the stack first.
  MorphDataState& operator=(const MorphDataState&) = delete;

  // Static: program data (tools/noise_tables).
  uint8_t NoiseHash[256] = {
#include "data/noise_hash.inc"
  };
  uint8_t NoiseValues[256] = {
#include "data/noise_values.inc"
  };
  // Entry 0 is static (2^24, the recurrence's start); the rest is built by
  // the set-up.
  int32_t CosTable[kCosEntries] = {16777216};
  uint16_t SqrtTable[kSqrtEntries]{};

  ShapeBlock Shapes[3]{};  // shape kinds 1, 2, 3
  Face FaceList[kFaceTotal]{};
  Vec3 FaceNormals[kFaceTotal]{};  // scratch of BuildNormals
  uint16_t NormalCounts[kGridVertices]{};
  int32_t NormalSums[kGridVertices][3]{};

  Vec3 MorphBuffer[kShapeRecords]{};
  Vec3 ViewBuffer[kShapeRecords]{};

  // The depth sort.
  uint16_t DepthKeys[kFaceTotal]{};
  uint16_t LowOrder[kFaceTotal]{};     // faces by low key byte
  uint8_t LowOrderHigh[kFaceTotal]{};  // their high key bytes
  uint16_t FaceOrder[kFaceTotal]{};    // faces by ascending key
  uint16_t LowCounts[256]{};
  uint16_t HighCounts[256]{};
  uint16_t LowStarts[256]{};
  uint16_t HighStarts[256]{};

  uint16_t VertexCount{};
  uint16_t FaceCount{};  // faces 0..FaceCount-1 take part in the frame
  uint16_t Phase{};      // FreeTicks >> 3
  int16_t ObjectCentreX{};
  int16_t ObjectCentreY{};
  int16_t WarpAngle{};  // 65 536 per turn

  int32_t Matrix[3][3]{};  // m11..m33
  // The filler's horizontal texture steps; they carry over from one triangle
  // to the next, and from frame to frame.
  int32_t TexStepU{};
  int32_t TexStepV{};
};

// The block by the name the program gives it.
extern MorphDataState MorphData;

// The part's views of the work buffers.
inline WorkBuffer& EnvTexture = screen.WorkBuffer4;        // 256 x 256, texel (u, v) at v*256 + u
inline WorkBuffer& WarpHigh = screen.WorkBuffer1;          // high bytes of WarpTable
inline WorkBuffer& WarpLow = screen.WorkBuffer2;           // low bytes of WarpTable
inline WorkBuffer& MorphFrameBuffer = screen.WorkBuffer0;  // the frame and the trail
inline WorkBuffer& Snapshot = screen.WorkBuffer3;          // the copy shown and warped

}  // namespace show
