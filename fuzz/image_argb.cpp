// Pictures read as ".argb" from arbitrary bytes: a picture is decoded within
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
    kiv::fuzz::Check(image.LoadFromStream(&input, "picture.argb"));
    kiv::fuzz::Check(int64_t{image.Width()} * image.Height() <= kiv::kMaxImagePixels);
  } catch (const kiv::EInvalidGraphic&) {
    kiv::fuzz::Check(image.Empty());
  }
  kiv::ClearErrorLog();
  kiv::ErrorPending = false;
  return 0;
}
