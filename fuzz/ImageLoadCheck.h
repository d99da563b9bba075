// The check the image-file fuzz targets share: a picture read by its file
// name's extension is decoded within the size cap, or the load fails with
// EInvalidGraphic and leaves the image empty; nothing else.
#pragma once
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/files/ARGB8888Files.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv::fuzz {

inline void CheckImageLoad(TMemoryStream& input, const std::string& fileName) {
  TARGB8888 image;
  try {
    Check(image.LoadFromStream(&input, fileName));
    Check(int64_t{image.Width()} * image.Height() <= kMaxImagePixels);
  } catch (const EInvalidGraphic&) {
    Check(image.Empty());
  }
}

// Forgets the errors a damaged file logged, so the next input starts clean.
inline void ForgetLoggedErrors() {
  ClearErrorLog();
  ErrorPending = false;
}

}  // namespace kiv::fuzz
