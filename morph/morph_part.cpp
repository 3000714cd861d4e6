#include "morph/morph_part.h"

#include <cstring>

#include "gfx/screen.h"
#include "morph/cos_table.h"
#include "morph/env_texture.h"
#include "morph/feedback.h"
#include "morph/fill.h"
#include "morph/morph_data.h"
#include "morph/normals.h"
#include "morph/shapes.h"
#include "music/clocks.h"
#include "platform/pc_study.h"

namespace show {

namespace {

// -6000: the first frames show all 704 faces for six seconds.
constexpr uint16_t kFreeTicksStart = 0xE890;
// The set-up's clears stop four bytes short of each buffer's end.
constexpr size_t kClearBytes = 2 * 32766;

uint16_t LoadFreeTicks() {
  pc::SharedLoad();
  return clocks.FreeTicks;
}

// The finished tables, for the host's table dump.
void PublishTables() {
  const MorphDataState& d = MorphData;
  pc::PublishTable("NoiseHash", d.NoiseHash, "texture noise: lattice hash");
  pc::PublishTable("NoiseValues", d.NoiseValues, "texture noise: lattice heights 28..226");
  pc::PublishTable("CosTable", d.CosTable, "2^24 cos(2 pi n / 1024) by recurrence, with its drift");
  pc::PublishTable("SqrtTable", d.SqrtTable, "2 isqrt(n 2^22); entry 256 is 65535");
  pc::PublishTable("EnvTexture", EnvTexture, "256 x 256 reflection map, TunnelPalette colours");
  pc::PublishTable("FaceList", d.FaceList, sizeof d.FaceList, "u16", 3 * kFaceTotal,
                   "corners of the 704 triangles, in winding order");
  static constexpr const char* kShapeNames[] = {"Shape1", "Shape2", "Shape3"};
  for (int k = 0; k < 3; ++k)
    pc::PublishTable(kShapeNames[k], d.Shapes[k].records, sizeof d.Shapes[k], "i16",
                     3 * kShapeRecords, "x, y, z of 384 vertices, then of their 384 normals");
}

}  // namespace

uint16_t FaceCountAt(uint16_t free_ticks, uint16_t previous) {
  const int16_t f = static_cast<int16_t>(free_ticks);
  if (f < 0) return previous;               // before the dissolve, and again once FreeTicks wraps
  const int count = kFaceTotal - (f >> 5);  // one face fewer every 32 ticks
  return static_cast<uint16_t>(count <= 0 ? 1 : count);
}

void PositionObject(uint16_t free_ticks) {
  MorphDataState& d = MorphData;
  const uint16_t phase = static_cast<uint16_t>(free_ticks >> 3);
  d.Phase = phase;
  // A Lissajous path about the screen's middle, 127..192 across, 67..132 down.
  d.ObjectCentreX = static_cast<int16_t>(160 + (CosStep(static_cast<uint16_t>(8 * phase)) >> 10));
  d.ObjectCentreY = static_cast<int16_t>(100 + (CosStep(static_cast<uint16_t>(3 * phase)) >> 10));
}

int16_t WarpAngleAt(uint16_t free_ticks) {
  // The low three bits cleared: the angle moves in steps of 8 ticks.
  return static_cast<int16_t>(CosStep(static_cast<uint16_t>(free_ticks & ~7u)) >> 4);
}

void MorphInit() {
  MorphDataState& d = MorphData;
  d.VertexCount = kGridVertices;
  d.FaceCount = kFaceTotal;
  BuildTexture();
  for (WorkBuffer* buffer :
       {&screen.WorkBuffer1, &screen.WorkBuffer2, &screen.WorkBuffer3, &screen.WorkBuffer0})
    std::memset(buffer->data(), 0, kClearBytes);
  screen.FrameBuffer = &MorphFrameBuffer;
  BuildCosTable();
  BuildSqrtTable();
  AddHighlight();
  BuildFaceList();
  for (int kind = 1; kind <= 3; ++kind) BuildShape(kind, d.Shapes[kind - 1]);
  for (ShapeBlock& shape : d.Shapes) BuildNormals(shape);
  PublishTables();
}

void MorphFrame() {
  MorphDataState& d = MorphData;
  clocks.FreeTicks = kFreeTicksStart;  // one store; the interrupt counts on from here
  for (;;) {
    // Each quantity takes its own reading of the clock.
    d.FaceCount = FaceCountAt(LoadFreeTicks(), d.FaceCount);

    PositionObject(LoadFreeTicks());
    DrawObject();

    d.WarpAngle = WarpAngleAt(LoadFreeTicks());
    BuildWarpTable();
    FeedbackOutput();  // shows the frame, without waiting for retrace

    if (EscHeld()) return;
    if (PartOver()) return;
  }
}

}  // namespace show
