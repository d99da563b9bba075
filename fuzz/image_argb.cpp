// Pictures read as ".argb" from arbitrary bytes: a picture is decoded within
// the size cap, or the load fails with EInvalidGraphic; nothing else.
#include <cstddef>
#include <cstdint>

#include "ImageLoadCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::TMemoryStream input(data, size);
  kiv::fuzz::CheckImageLoad(input, "picture.argb");
  kiv::fuzz::ForgetLoggedErrors();
  return 0;
}
