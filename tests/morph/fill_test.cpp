#include "morph/fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "morph/transform.h"
#include "tests/morph/morph_fixture.h"

namespace {

using show::Corner;
using show::EnvTexture;
using show::MorphData;
using show::screen;

// Draws on a frame of the marker colour from a texture of the caller's, and
// puts the part's texture back afterwards.
class Fill : public morph_test::MorphSetUp {
 protected:
  void SetUp() override {
    saved_texture_ = EnvTexture;
    screen.WorkBuffer0.fill(kMarker);
  }
  void TearDown() override { EnvTexture = saved_texture_; }

  // Texel (u, v) holds its column, or its row.
  static void TextureOfColumns() {
    for (int i = 0; i < 65536; ++i) EnvTexture[i] = static_cast<uint8_t>(i & 255);
  }
  static void TextureOfRows() {
    for (int i = 0; i < 65536; ++i) EnvTexture[i] = static_cast<uint8_t>(i >> 8);
  }
  static constexpr uint8_t kMarker = 0xEE;  // no test's texel has this value

  static void Draw(Corner a, Corner b, Corner c) {
    const Corner corners[3] = {a, b, c};
    show::DrawTriangle(corners);
  }
  static int Lit(int y) {
    int n = 0;
    for (int x = 0; x < show::kFrameWidth; ++x)
      n += screen.WorkBuffer0[y * show::kFrameWidth + x] != kMarker;
    return n;
  }
  static int LitTotal() {
    return static_cast<int>(std::count_if(screen.WorkBuffer0.begin(), screen.WorkBuffer0.end(),
                                          [](uint8_t b) { return b != kMarker; }));
  }

  show::WorkBuffer saved_texture_;
};

TEST_F(Fill, SortIsByKeyAndStableOnTies) {
  // A few depths only, so that many faces share a key; keys span several
  // high bytes.
  const uint16_t depths[] = {6600, 6604, 9000, 9001, 17000, 23600};
  for (int v = 0; v < show::kGridVertices; ++v)
    MorphData.ViewBuffer[v].z = static_cast<int16_t>(depths[(v * 7 + v / 5) % 6]);
  for (uint16_t count : {uint16_t{704}, uint16_t{300}, uint16_t{1}}) {
    MorphData.FaceCount = count;
    show::SortFaces();
    std::vector<int> want(count);
    std::iota(want.begin(), want.end(), 0);
    std::stable_sort(want.begin(), want.end(),
                     [](int a, int b) { return MorphData.DepthKeys[a] < MorphData.DepthKeys[b]; });
    for (int i = 0; i < count; ++i) ASSERT_EQ(MorphData.FaceOrder[i], want[i]) << count << " " << i;
  }
  // The key is the three depths' sum over 4.
  const uint16_t* c = MorphData.FaceList[0].corner;
  const int sum =
      MorphData.ViewBuffer[c[0]].z + MorphData.ViewBuffer[c[1]].z + MorphData.ViewBuffer[c[2]].z;
  EXPECT_EQ(MorphData.DepthKeys[0], sum >> 2);
}

TEST_F(Fill, TriangleOnOneRowDrawsNothing) {
  TextureOfColumns();
  EnvTexture[0] = 9;
  Draw({10, 20, 0, 0}, {40, 20, 0, 0}, {25, 20, 0, 0});
  Draw({40, 20, 0, 0}, {10, 20, 0, 0}, {25, 20, 0, 0});
  EXPECT_EQ(LitTotal(), 0);
}

// Corners running counter-clockwise on the screen are drawn; the same
// corners the other way round are culled. Every rotation of the corners
// draws the same pixels.
TEST_F(Fill, OnlyCounterClockwiseFacesAreDrawn) {
  std::fill(EnvTexture.begin(), EnvTexture.end(), uint8_t{5});
  const Corner a{60, 10, 0, 0}, b{30, 50, 0, 0}, c{90, 40, 0, 0};  // counter-clockwise
  const Corner orders[6][3] = {{a, b, c}, {b, c, a}, {c, a, b}, {a, c, b}, {c, b, a}, {b, a, c}};
  show::DrawTriangle(orders[0]);
  const show::WorkBuffer first = screen.WorkBuffer0;
  EXPECT_GT(LitTotal(), 1000);
  for (int k = 1; k < 6; ++k) {
    screen.WorkBuffer0.fill(kMarker);
    show::DrawTriangle(orders[k]);
    if (k < 3)
      EXPECT_EQ(screen.WorkBuffer0, first) << "order " << k;
    else
      EXPECT_EQ(LitTotal(), 0) << "order " << k;
  }
}

// The top row is the single pixel at the top corner; the bottom row is never
// drawn. Along a row the texture steps by the carried horizontal step.
TEST_F(Fill, RightTriangleRowByRow) {
  TextureOfColumns();
  Draw({0, 0, 0, 0}, {0, 10, 0, 0}, {10, 10, 100, 0});
  EXPECT_EQ(MorphData.TexStepU, 10 * 256);
  EXPECT_EQ(MorphData.TexStepV, 0);
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(Lit(y), y + 1) << "row " << y;
    for (int x = 0; x <= y; ++x)
      EXPECT_EQ(screen.WorkBuffer0[y * 320 + x], 10 * x) << x << "," << y;
  }
  EXPECT_EQ(Lit(10), 0);
  EXPECT_EQ(LitTotal(), 55);
}

// Middle corner exactly on the long edge (w = 0), odd sort parity: a line one
// or two pixels wide, textured with the previous triangle's steps.
TEST_F(Fill, DegenerateTriangleReusesTheLastHorizontalSteps) {
  TextureOfColumns();
  MorphData.TexStepU = 5 * 256;
  MorphData.TexStepV = 0;
  // Top, bottom, middle: one exchange, parity 1; the middle corner sits on
  // the long edge's truncated position, so side is 0.
  Draw({100, 50, 0, 0}, {102, 54, 0, 0}, {100, 51, 0, 0});
  const int widths[] = {1, 1, 2, 1, 0};
  for (int y = 0; y < 5; ++y) EXPECT_EQ(Lit(50 + y), widths[y]) << "row " << 50 + y;
  EXPECT_EQ(screen.WorkBuffer0[52 * 320 + 101], 5);  // the second pixel, one step on
  EXPECT_EQ(MorphData.TexStepU, 5 * 256);            // kept
}

// DrawFaces places every face before it fills the ones kept; it must draw
// exactly what DrawTriangle draws face by face, from the farthest, with the
// horizontal steps carried from one drawn triangle to the next. Real poses
// of the object, all faces and part of them.
TEST_F(Fill, FacesDrawAsTheirTrianglesOneByOne) {
  const uint16_t ticks[] = {0xE890, 0x0123, 0x2F00, 0x5555, 0xA0A0};
  const uint16_t counts[] = {704, 409, 1};
  for (const uint16_t t : ticks) {
    show::PositionObject(t);
    show::MorphShapes();
    show::BuildRotation();
    show::RotateRecords();
    show::ProjectVertices();
    for (const uint16_t count : counts) {
      MorphData.FaceCount = count;
      show::SortFaces();
      screen.WorkBuffer0.fill(kMarker);
      MorphData.TexStepU = 3 * 256;
      MorphData.TexStepV = -2 * 256;
      show::DrawFaces();
      const show::WorkBuffer faces = screen.WorkBuffer0;
      const int32_t step_u = MorphData.TexStepU, step_v = MorphData.TexStepV;

      screen.WorkBuffer0.fill(kMarker);
      MorphData.TexStepU = 3 * 256;
      MorphData.TexStepV = -2 * 256;
      for (int i = count - 1; i >= 0; --i) {
        const show::Face& face = MorphData.FaceList[MorphData.FaceOrder[i]];
        Corner corners[3];
        for (int k = 0; k < 3; ++k) {
          const show::Vec3& at = MorphData.ViewBuffer[face.corner[k]];
          const show::Vec3& normal = MorphData.ViewBuffer[show::kGridVertices + face.corner[k]];
          corners[k] = {at.x, at.y, show::TextureCoordinate(normal.x),
                        show::TextureCoordinate(normal.y)};
        }
        show::DrawTriangle(corners);
      }
      ASSERT_EQ(screen.WorkBuffer0, faces) << "ticks " << t << ", " << count << " faces";
      EXPECT_EQ(MorphData.TexStepU, step_u) << t << " " << count;
      EXPECT_EQ(MorphData.TexStepV, step_v) << t << " " << count;
      if (count == 704) {
        EXPECT_GT(LitTotal(), 2000) << t;
      }
    }
  }
}

struct WrapCase {
  int16_t coordinate;
  uint8_t texel;
};

// Corners' texture coordinates count modulo 256.
TEST_F(Fill, TextureCoordinatesWrap) {
  const WrapCase cases[] = {{256, 0}, {-1, 255}, {0, 0}, {300, 44}, {-22, 234}, {270, 14}};
  for (const WrapCase& c : cases) {
    for (bool rows : {false, true}) {
      rows ? TextureOfRows() : TextureOfColumns();
      screen.WorkBuffer0.fill(kMarker);
      const int16_t u = rows ? int16_t{0} : c.coordinate, v = rows ? c.coordinate : int16_t{0};
      Draw({0, 0, u, v}, {0, 10, u, v}, {10, 10, u, v});
      EXPECT_EQ(screen.WorkBuffer0[5 * 320 + 3], c.texel)
          << c.coordinate << (rows ? " as V" : " as U");
    }
  }
}

// Offsets are 16 bits: a triangle past the frame's end wraps inside the buffer.
TEST_F(Fill, OffsetsWrapInsideTheBuffer) {
  std::fill(EnvTexture.begin(), EnvTexture.end(), uint8_t{3});
  const show::WorkBuffer next = show::screen.WorkBuffer1;
  Draw({0, 203, 0, 0}, {0, 206, 0, 0}, {5, 206, 0, 0});
  // Row 204 starts at 65 280: its pixels stay below 65 536; rows 205 on wrap to the top.
  EXPECT_EQ(screen.WorkBuffer0[(204 * 320) & 0xFFFF], 3);
  EXPECT_EQ(screen.WorkBuffer0[(205 * 320) & 0xFFFF], 3);
  EXPECT_EQ(show::screen.WorkBuffer1, next);
}

}  // namespace
