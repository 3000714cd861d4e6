#include "morph/fill.h"

#include "morph/morph_data.h"
#include "morph/transform.h"

namespace show {

namespace {

// An 8.8 value from an integer.
constexpr int32_t Fixed(int32_t value) {
  return value * 256;
}

}  // namespace

void SortFaces() {
  MorphDataState& d = MorphData;
  const int count = d.FaceCount;
  for (int b = 0; b < 256; ++b) d.LowCounts[b] = d.HighCounts[b] = 0;
  for (int f = 0; f < count; ++f) {
    const uint16_t* corner = d.FaceList[f].corner;
    const uint32_t sum = uint32_t{static_cast<uint16_t>(d.ViewBuffer[corner[0]].z)} +
                         static_cast<uint16_t>(d.ViewBuffer[corner[1]].z) +
                         static_cast<uint16_t>(d.ViewBuffer[corner[2]].z);
    const uint16_t key = static_cast<uint16_t>(sum >> 2);
    d.DepthKeys[f] = key;
    ++d.LowCounts[key & 255];
    ++d.HighCounts[key >> 8];
  }
  uint16_t low = 0, high = 0;
  for (int b = 0; b < 256; ++b) {
    d.LowStarts[b] = low;
    d.HighStarts[b] = high;
    low = static_cast<uint16_t>(low + d.LowCounts[b]);
    high = static_cast<uint16_t>(high + d.HighCounts[b]);
  }
  // Both passes keep the order they are given within a bucket: stable.
  for (int f = 0; f < count; ++f) {
    const uint16_t key = d.DepthKeys[f];
    const uint16_t at = d.LowStarts[key & 255]++;
    d.LowOrder[at] = static_cast<uint16_t>(f);
    d.LowOrderHigh[at] = static_cast<uint8_t>(key >> 8);
  }
  for (int i = 0; i < count; ++i) d.FaceOrder[d.HighStarts[d.LowOrderHigh[i]]++] = d.LowOrder[i];
}

namespace {

// A corner in one 64-bit word, X, Y, U and V from the low end, 16 bits
// each: three words are three registers, and DrawFaces forms them there.
uint64_t Pack(const Corner& c) {
  return uint64_t{static_cast<uint16_t>(c.X)} | uint64_t{static_cast<uint16_t>(c.Y)} << 16 |
         uint64_t{static_cast<uint16_t>(c.U)} << 32 | uint64_t{static_cast<uint16_t>(c.V)} << 48;
}
Corner Unpack(uint64_t word) {
  return {static_cast<int16_t>(word), static_cast<int16_t>(word >> 16),
          static_cast<int16_t>(word >> 32), static_cast<int16_t>(word >> 48)};
}

// Sorts the corners top to bottom by three compare-exchanges. Equal rows are
// exchanged too, and every exchange flips the parity the cull compares
// against; returns that parity. Each exchange swaps two words under a mask,
// with no branch: whether two corners are exchanged is as good as random
// from face to face, and a mispredicted jump costs more.
int SortCorners(uint64_t (&k)[3]) {
  int parity = 0;
  const auto order = [&k, &parity](int a, int b) {
    const int16_t ya = static_cast<int16_t>(k[a] >> 16), yb = static_cast<int16_t>(k[b] >> 16);
    const bool exchange = static_cast<int16_t>(ya - yb) >= 0;
    const uint64_t flip = (k[a] ^ k[b]) & (uint64_t{0} - exchange);
    k[a] ^= flip;
    k[b] ^= flip;
    parity ^= exchange;
  };
  order(0, 1);
  order(0, 2);
  order(1, 2);
  return parity;
}

// Where the long edge (top to bottom) crosses the middle corner's row.
int16_t MiddleX(const Corner (&c)[3], int32_t height) {
  return static_cast<int16_t>(c[0].X + (c[2].X - c[0].X) * (c[1].Y - c[0].Y) / height);
}

// One pair of horizontal texture steps for the whole triangle, across the
// middle row. A triangle whose middle corner sits on the long edge has no
// width to form them from and keeps the last triangle's.
void SetSpanSteps(const Corner (&c)[3], int32_t height, int16_t middle_x) {
  MorphDataState& d = MorphData;
  const int32_t upper = c[1].Y - c[0].Y;
  const int32_t middle_u = c[0].U + (c[2].U - c[0].U) * upper / height;
  const int32_t middle_v = c[0].V + (c[2].V - c[0].V) * upper / height;
  const int32_t width = middle_x - c[1].X;
  if (width != 0) {
    d.TexStepU = Fixed(middle_u - c[1].U) / width;
    d.TexStepV = Fixed(middle_v - c[1].V) / width;
  }
}

// How the rows are walked: the two sides in x and the texture along the
// left side, where they start on the top row, and their steps per row above
// the middle corner's row and from it on. Edge positions and texture
// coordinates run in 8.8; only the low 16 bits of x and the low 8 of u and
// v are ever used, so they wrap freely.
struct RowWalk {
  uint32_t left = 0, right = 0, u = 0, v = 0;
  int32_t left_up = 0, right_up = 0, left_low = 0, right_low = 0;
  int32_t upper_du = 0, upper_dv = 0, lower_du = 0, lower_dv = 0;
};

// `side` is 1 when the middle corner lies left of the long edge: the texture
// then follows the two short edges, else the long one.
RowWalk PlanRows(const Corner (&c)[3], int side) {
  const int32_t height = c[2].Y - c[0].Y;
  const int32_t upper = c[1].Y - c[0].Y;
  const int32_t lower = c[2].Y - c[1].Y;
  RowWalk w;

  const int32_t long_step = Fixed(c[2].X - c[0].X) / height;
  int32_t long_du = 0, long_dv = 0;
  if (side == 0) {
    long_du = Fixed(c[2].U - c[0].U) / height;
    long_dv = Fixed(c[2].V - c[0].V) / height;
  }

  int32_t lower_step = 0;
  w.lower_du = long_du;
  w.lower_dv = long_dv;
  if (lower != 0) {
    lower_step = Fixed(c[2].X - c[1].X) / lower;
    if (side == 1) {
      w.lower_du = Fixed(c[2].U - c[1].U) / lower;
      w.lower_dv = Fixed(c[2].V - c[1].V) / lower;
    }
  }

  w.upper_du = long_du;
  w.upper_dv = long_dv;
  if (upper != 0) {
    if (side == 1) {
      w.upper_du = Fixed(c[1].U - c[0].U) / upper;
      w.upper_dv = Fixed(c[1].V - c[0].V) / upper;
    }
    const int32_t upper_step = Fixed(c[1].X - c[0].X) / upper;
    if (upper_step < long_step) {
      w.left_up = upper_step;
      w.left_low = lower_step;
      w.right_up = w.right_low = long_step;
    } else {
      w.left_up = w.left_low = long_step;
      w.right_up = upper_step;
      w.right_low = lower_step;
    }
    w.left = w.right = static_cast<uint32_t>(Fixed(c[0].X));
    w.u = static_cast<uint32_t>(Fixed(c[0].U)) & 0xFFFF;
    w.v = static_cast<uint32_t>(Fixed(c[0].V)) & 0xFFFF;
  } else {  // a flat top: corners 0 and 1 on the top row
    // Corner 1 is on the right when its edge runs left of the long one.
    const bool middle_right = lower_step < long_step;
    const Corner& top_left = middle_right ? c[0] : c[1];
    const Corner& top_right = middle_right ? c[1] : c[0];
    w.left = static_cast<uint32_t>(Fixed(top_left.X));
    w.left_low = middle_right ? long_step : lower_step;
    w.right = static_cast<uint32_t>(Fixed(top_right.X));
    w.right_low = middle_right ? lower_step : long_step;
    w.u = static_cast<uint32_t>(Fixed(top_left.U)) & 0xFFFF;
    w.v = static_cast<uint32_t>(Fixed(top_left.V)) & 0xFFFF;
  }
  return w;
}

// The two sides and the texture along the left side, as they stand on the
// next row to fill.
struct Edges {
  uint32_t left, right, u, v;
};

// Textures rows first_row .. end_row - 1 with one set of steps.
void FillPart(int32_t first_row, int32_t end_row, Edges& e, int32_t left_step, int32_t right_step,
              uint32_t row_du, uint32_t row_dv) {
  uint8_t* const frame = MorphFrameBuffer.data();
  const uint8_t* const texture = EnvTexture.data();
  const uint32_t du_dx = static_cast<uint32_t>(MorphData.TexStepU);
  const uint32_t dv_dx = static_cast<uint32_t>(MorphData.TexStepV);
  uint32_t left = e.left, right = e.right, u = e.u, v = e.v;
  uint16_t row = static_cast<uint16_t>(first_row * kFrameWidth);
  for (int32_t y = first_row; y < end_row; ++y) {
    const int16_t xl = static_cast<int16_t>(left >> 8);
    const int16_t xr = static_cast<int16_t>(right >> 8);
    left += static_cast<uint32_t>(left_step);
    right += static_cast<uint32_t>(right_step);
    const int16_t span = static_cast<int16_t>(xr - xl);
    if (span >= 0) {
      uint16_t at = static_cast<uint16_t>(row + xl);
      uint32_t su = u, sv = v;
      for (int k = 0; k <= span; ++k) {
        frame[at++] = texture[((sv >> 8) & 255) << 8 | ((su >> 8) & 255)];
        su += du_dx;
        sv += dv_dx;
      }
    }
    u += row_du;
    v += row_dv;
    row = static_cast<uint16_t>(row + kFrameWidth);
  }
  e = {left, right, u, v};
}

// Textures the rows from the top corner's down to (not including) the
// bottom corner's, switching to the lower steps at the middle corner's row
// (when the walk meets it). Two loops, one a set of steps: the one loop
// with both sets and the test a row kept too few of its values in registers.
void FillRows(const Corner (&c)[3], const RowWalk& w) {
  const int32_t top = c[0].Y, middle = c[1].Y, bottom = c[2].Y;
  const int32_t lower_from = top <= middle && middle < bottom ? middle : bottom;
  Edges e{w.left, w.right, w.u, w.v};
  FillPart(top, lower_from, e, w.left_up, w.right_up, static_cast<uint32_t>(w.upper_du),
           static_cast<uint32_t>(w.upper_dv));
  FillPart(lower_from, bottom, e, w.left_low, w.right_low, static_cast<uint32_t>(w.lower_du),
           static_cast<uint32_t>(w.lower_dv));
}

// A triangle placed for the filler: its corners sorted top to bottom, and
// where the long edge crosses the middle corner's row.
struct Placed {
  uint64_t corners[3];
  int16_t middle_x;
  int16_t side;  // 1: the middle corner lies left of the long edge
};

// Sorts and places a triangle; false when it has no rows or is turned away
// from the viewer. Without a branch on either: about half the faces are
// culled, as good as at random, and DrawFaces places them all first so that
// no mispredicted cull stands between two fills.
bool Place(uint64_t first, uint64_t second, uint64_t third, Placed& p) {
  p.corners[0] = first, p.corners[1] = second, p.corners[2] = third;
  const int parity = SortCorners(p.corners);
  const Corner c[3] = {Unpack(p.corners[0]), Unpack(p.corners[1]), Unpack(p.corners[2])};
  const int32_t height = c[2].Y - c[0].Y;
  // A flat triangle is dropped; its quotient (by 1 instead) is never used.
  p.middle_x = MiddleX(c, height + (height == 0));
  p.side = static_cast<int16_t>(c[1].X - p.middle_x) < 0 ? 1 : 0;
  return (height != 0) & (parity != p.side);
}

void Fill(const Placed& p) {
  const Corner c[3] = {Unpack(p.corners[0]), Unpack(p.corners[1]), Unpack(p.corners[2])};
  SetSpanSteps(c, c[2].Y - c[0].Y, p.middle_x);
  FillRows(c, PlanRows(c, p.side));
}

}  // namespace

void DrawTriangle(const Corner (&corners)[3]) {
  Placed p;
  if (Place(Pack(corners[0]), Pack(corners[1]), Pack(corners[2]), p)) Fill(p);
}

namespace {

// Vertex v's corner, packed: its screen position and its normal's texel.
uint64_t PackedCorner(uint16_t v) {
  const Vec3& screen = MorphData.ViewBuffer[v];
  const Vec3& normal = MorphData.ViewBuffer[kGridVertices + v];
  return Pack({screen.x, screen.y, TextureCoordinate(normal.x), TextureCoordinate(normal.y)});
}

// The faces to draw this frame, placed, in drawing order: every face is
// placed into the next free slot, and only one kept moves the slot on.
Placed PlacedFaces[kFaceTotal];

}  // namespace

void DrawFaces() {
  const MorphDataState& d = MorphData;
  int drawn = 0;
  for (int i = d.FaceCount - 1; i >= 0; --i) {
    const Face& face = d.FaceList[d.FaceOrder[i]];
    drawn += Place(PackedCorner(face.corner[0]), PackedCorner(face.corner[1]),
                   PackedCorner(face.corner[2]), PlacedFaces[drawn]);
  }
  // Only drawn triangles carry their horizontal steps on: the same order.
  for (int i = 0; i < drawn; ++i) Fill(PlacedFaces[i]);
}

void DrawObject() {
  MorphShapes();
  BuildRotation();
  RotateRecords();
  ProjectVertices();
  SortFaces();
  DrawFaces();
}

}  // namespace show
