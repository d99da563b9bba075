/*
 * Saves test images as PNG files with libpng's simplified write API and picks where under the
 * build folder they go.
 */
#include "support/writers/PngWriter.h"

#include <png.h>

#include <cstring>

#include "KivBuildPaths.h"

namespace kiv::test {

bool WritePng(const TARGB8888& Image, const std::filesystem::path& Path) {
  if (Image.Empty()) return false;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(Image.Width());
  png.height = png_uint_32(Image.Height());
  // Pixels lie in memory as blue, green, red, alpha: the BGRA layout.
  png.format = PNG_FORMAT_BGRA;
  // A row stride of 0 tells libpng the rows are packed one after another starting at ScanLine(0),
  // top row first.
  const bool ok = png_image_write_to_file(&png, Path.c_str(), 0, Image.ScanLine(0), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

std::filesystem::path PngOutputPath(const std::string& Name) {
  const std::filesystem::path folder = std::filesystem::path(KIV_BUILD_DIR) / "test-output" / "graphics";
  // Making the folder first means the first picture written under a name needs no setup.
  std::filesystem::create_directories(folder);
  return folder / (Name + ".png");
}

}  // namespace kiv::test
