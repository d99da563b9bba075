// Pictures read as ".jpg" from arbitrary bytes: a picture is decoded within
// the size cap, or the load fails with EInvalidGraphic; nothing else.
#include <cstddef>
#include <cstdint>

#include "ImageLoadCheck.h"
#include "graphics/files/ARGB8888Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::TMemoryStream input(data, size);
  kiv::fuzz::CheckImageLoad(input, "picture.jpg");
  // The line decoder on the same bytes: every line handed over is whole.
  input.Rewind();
  kiv::TJpegLoader loader;
  int32_t rows = 0;
  loader.OnRgbLine = [&](kiv::TJpegLoader* L, const uint8_t* Line, int32_t Row) {
    kiv::fuzz::Check(Row == rows++ && Line != nullptr && L->Format() == kiv::TJpegLoader::kFormatRgb);
  };
  loader.OnGrayLine = [&](kiv::TJpegLoader*, const uint8_t* Line, int32_t Row) {
    kiv::fuzz::Check(Row == rows++ && Line != nullptr);
  };
  if (loader.Decode(&input)) kiv::fuzz::Check(rows == loader.Height());
  kiv::fuzz::ForgetLoggedErrors();
  return 0;
}
