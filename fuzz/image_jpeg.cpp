// Pictures read as ".jpg" from arbitrary bytes: a picture is decoded within
// the size cap, or the load fails with EInvalidGraphic; nothing else.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/ARGB8888Files.h"
#include "graphics/ARGB8888Lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::TMemoryStream input(data, size);
  kiv::TARGB8888 image;
  try {
    kiv::fuzz::Check(image.LoadFromStream(&input, "picture.jpg"));
    kiv::fuzz::Check(int64_t{image.Width()} * image.Height() <= kiv::kMaxImagePixels);
  } catch (const kiv::EInvalidGraphic&) {
    kiv::fuzz::Check(image.Empty());
  }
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
  kiv::ClearErrorLog();
  kiv::ErrorPending = false;
  return 0;
}
