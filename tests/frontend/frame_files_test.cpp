// The --frames pictures: indexed PNGs of the exact picture, written in order
// by the worker threads, and what happens when one cannot be written.
#include "frontend/outputs/frame_files.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/hosts/session.h"
#include "frontend/outputs/png_file.h"
#include "frontend/outputs/render.h"

namespace {

// Writes pictures as PNG files into fresh directories, reads them back with libpng and compares
// them with what went in. TestPicture computes its screen and colours from a seed, Dir and
// FrameName give the paths, and ReadIndexedPng fills a ReadBack, whose indices and palette
// ExpectShowsAsRendered sets against RenderRgb. FrameFiles is used in one order: construct it, Add
// the pictures, then call Finish or let it go out of scope, and only then look at the files.
struct ReadBack {
  int width = 0, height = 0, colour_type = -1, bit_depth = 0;
  std::vector<uint8_t> pixels, palette;
};

bool ReadIndexedPng(const std::string& path, ReadBack& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so this must be set before the reading calls; a
  // failure in one of them then releases the structs and closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.colour_type = png_get_color_type(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  png_colorp colours = nullptr;
  // Stays 0 when the file has no palette, which leaves `out.palette` empty for the caller's size
  // check.
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  for (int i = 0; i < count; ++i)
    out.palette.insert(out.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    png_read_row(png, out.pixels.data() + static_cast<size_t>(y) * out.width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

std::string Dir(const char* name) {
  const std::string d = ::testing::TempDir() + "/vk_frames_" + name;
  // Clears what an earlier run left. The order test also asks for the same name twice, so the
  // second worker count cannot pass on the first one's files.
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

// A mode 13h picture whose every pixel and colour depend on `seed`.
struct TestPicture {
  explicit TestPicture(int seed, int number = -1) : screen(vk::kScreenBytes), dac(vk::kDacBytes) {
    for (int i = 0; i < vk::kScreenBytes; ++i)
      screen[i] = static_cast<uint8_t>(i * 7 + i / 320 + seed * 13);
    for (int i = 0; i < vk::kDacBytes; ++i) dac[i] = static_cast<uint8_t>((i + seed) % 64);
    // Without a number the seed serves as one. Giving both lets two pictures look the same under
    // different numbers.
    picture.number = static_cast<uint64_t>(number < 0 ? seed : number);
    picture.mode = vk::VideoMode::kGraphics320x200;
    // The picture points into this object's own vectors. Moving a TestPicture takes the buffers
    // along, but a copy would still point into the original's.
    picture.pixels = screen.data();
    picture.dac = dac.data();
  }
  std::vector<uint8_t> screen, dac;
  vk::Picture picture;
};

std::string FrameName(const std::string& dir, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06d.png", n);
  return dir + name;
}

// The colours a PNG shows, pixel by pixel, against the RGB rendering.
void ExpectShowsAsRendered(const ReadBack& png, const vk::Picture& p) {
  std::vector<uint8_t> rgb;
  vk::RenderRgb(p, rgb);
  // Must stop here on a mismatch, since the loop below indexes `rgb` by the PNG's pixel count.
  ASSERT_EQ(rgb.size(), png.pixels.size() * 3);
  for (size_t i = 0; i < png.pixels.size(); ++i)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(png.palette[png.pixels[i] * 3 + c], rgb[i * 3 + c]) << "pixel " << i;
}

TEST(IndexedPng, HoldsTheScreenBytesAndTheWholeDacInBothModes) {
  const std::string dir = Dir("modes");
  TestPicture graphics(3);
  std::vector<uint8_t> text(vk::kTextBytes);
  for (int i = 0; i < vk::kTextBytes; i += 2)
    text[i] = static_cast<uint8_t>(i / 2), text[i + 1] = static_cast<uint8_t>(i * 5);
  // Keeps the graphics picture's DAC, so the palette check below holds for both pictures.
  vk::Picture text_picture = graphics.picture;
  text_picture.mode = vk::VideoMode::kText80x25;
  text_picture.pixels = text.data();

  for (const vk::Picture* p : {&graphics.picture, &text_picture}) {
    vk::IndexedImage image;
    vk::RenderIndexed(*p, image);
    std::string error;
    ASSERT_TRUE(vk::WriteIndexedPng(dir + "/p.png", image, error)) << error;
    ReadBack png;
    ASSERT_TRUE(ReadIndexedPng(dir + "/p.png", png));
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.width, vk::PictureWidth(*p));
    EXPECT_EQ(png.height, vk::PictureHeight(*p));
    ASSERT_EQ(png.palette.size(), 768u);
    for (int i = 0; i < vk::kDacBytes; ++i)
      ASSERT_EQ(png.palette[i], vk::DacTo8(graphics.dac[i])) << i;
    // Only in graphics mode are the screen bytes the indices themselves. Text bytes are characters
    // and attributes, so that picture is judged by its colours alone.
    if (p->mode == vk::VideoMode::kGraphics320x200) {
      EXPECT_EQ(png.pixels, graphics.screen);
    }
    ExpectShowsAsRendered(png, *p);
  }
}

// Held pictures (the same as the one before) are written from the earlier
// file's bytes rather than encoded again; a picture that returns after
// another is encoded anew.
TEST(FrameFiles, WritesEveryPictureInOrderWhateverTheWorkers) {
  // Pictures 1, 4, 5 and 9 repeat the one before; 6 and 11 bring seed 0 back after others.
  const int seeds[12] = {0, 0, 1, 2, 2, 2, 0, 3, 4, 4, 5, 0};
  for (const int workers : {1, 3}) {
    const std::string dir = Dir("order");
    std::vector<TestPicture> pictures;
    for (int n = 0; n < 12; ++n) pictures.emplace_back(seeds[n], n);
    {
      vk::FrameFiles frames(dir, false, workers);
      for (const TestPicture& t : pictures) frames.Add(t.picture);
      frames.Finish();
    }
    for (int n = 0; n < 12; ++n) {
      ReadBack png;
      ASSERT_TRUE(ReadIndexedPng(FrameName(dir, n), png)) << n;
      EXPECT_EQ(png.pixels, pictures[n].screen) << n;
      ExpectShowsAsRendered(png, pictures[n].picture);
    }
    EXPECT_FALSE(std::filesystem::exists(FrameName(dir, 12)));
  }
}

TEST(FrameFiles, EnlargedTo4x3KeepsTheIndices) {
  const std::string dir = Dir("big");
  TestPicture t(5);
  {
    vk::FrameFiles frames(dir, true, 2);
    frames.Add(t.picture);
  }  // written when the writer goes
  ReadBack png;
  ASSERT_TRUE(ReadIndexedPng(FrameName(dir, 5), png));
  ASSERT_EQ(png.width, 1600);
  ASSERT_EQ(png.height, 1200);
  // Steps of 7 and 3 share no factor with the 6 by 5 blocks, so the samples fall on every position
  // within a block without visiting every pixel. At y = 7, x = 3 the source is row 1, column 0.
  for (int y = 0; y < 1200; y += 7)
    for (int x = 0; x < 1600; x += 3)
      ASSERT_EQ(png.pixels[static_cast<size_t>(y) * 1600 + x], t.screen[(y / 6) * 320 + x / 5])
          << x << "," << y;
}

// A picture whose file cannot be made stops the writing there: one error
// naming it, and no later picture written.
TEST(FrameFiles, AFileThatCannotBeWrittenStopsAtThatPicture) {
  const std::string dir = Dir("fail");
  std::filesystem::create_directory(FrameName(dir, 4));  // a directory where the file goes
  std::vector<TestPicture> pictures;
  for (int n = 0; n < 10; ++n) pictures.emplace_back(n);
  std::string error;
  // Add and Finish are both inside the try, so the error may surface in either. If neither throws,
  // `error` stays empty and the search for the file name fails.
  try {
    vk::FrameFiles frames(dir, false, 2);
    for (const TestPicture& t : pictures) frames.Add(t.picture);
    frames.Finish();
  } catch (const vk::HostError& e) {
    error = e.message;
  }
  EXPECT_NE(error.find("frame-000004.png"), std::string::npos) << error;
  // Pictures before the failure must still be there. Number 4 is left out of both loops, as the
  // directory made above exists under that name.
  for (int n = 0; n < 4; ++n) EXPECT_TRUE(std::filesystem::exists(FrameName(dir, n))) << n;
  for (int n = 5; n < 10; ++n) EXPECT_FALSE(std::filesystem::exists(FrameName(dir, n))) << n;
}

}  // namespace
