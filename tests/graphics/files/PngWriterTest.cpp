// The PNG helper writes what a test drew, alpha included, and refuses an
// empty image.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "support/TempDir.h"
#include "support/writers/PngWriter.h"

namespace kiv {
namespace {

TEST(PngWriter, WritesPixelsAndAlpha) {
  test::TTempDir dir;
  TARGB8888 image;
  image.SetSize(3, 2);
  const uint32_t pixels[6] = {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFF123456, 0x01ABCDEF, 0xFFFFFFFF};
  // Pixel i goes to row i / 3, column i % 3, so index 4 lands at row 1, column 1, matching the
  // row-major order of the buffer read back below.
  for (int i = 0; i < 6; ++i) image.ScanLine(i / 3)[i % 3] = pixels[i];
  const auto path = dir.Path() / "image.png";
  ASSERT_TRUE(test::WritePng(image, path));

  png_image png;
  // The simplified libpng reader needs the struct zeroed and its version set before the file is
  // opened.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
  EXPECT_EQ(png.width, 3u);
  EXPECT_EQ(png.height, 2u);
  // BGRA bytes read as 0xAARRGGBB words on a little-endian host, so they compare directly with the
  // input.
  png.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> back(6);
  // Stride 0 lets libpng derive the row stride from the width and format.
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, back.data(), 0, nullptr));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], pixels[i]) << i;

  TARGB8888 empty;
  EXPECT_FALSE(test::WritePng(empty, dir.Path() / "empty.png"));
}

}  // namespace
}  // namespace kiv
