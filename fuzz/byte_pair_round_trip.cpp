// Compressing any bytes and expanding the result gives the same bytes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/uMisc_BytePair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto packed = kiv::BytePairPackStream(std::make_unique<kiv::TMemoryStream>(data, size), false);
  if (!packed) std::abort();
  auto back = kiv::BytePairPackStream(std::move(packed), true);
  if (!back || static_cast<size_t>(back->Size()) != size) std::abort();
  if (size > 0 && std::memcmp(back->Memory(), data, size) != 0) std::abort();
  return 0;
}
