// Loads arbitrary bytes as a random table file, then draws a full round of
// the table with ranges taken from the same bytes (zero, one, negative and
// the smallest integer included).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "foundation/uMisc_Math.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool loaded = kiv::LoadRandomTable(bytes);
  if (loaded != (size >= kiv::RandomTableFileSize)) __builtin_trap();
  for (int i = 0; i <= kiv::RandomTableSize; ++i) {
    std::int32_t n = INT32_MIN + i;
    if (size >= 4) std::memcpy(&n, data + (4 * static_cast<size_t>(i)) % (size - 3), 4);
    const std::int32_t r = kiv::TableRandom(n);
    if (n == 0 && r != 0) __builtin_trap();
    kiv::TableRandomFloat(static_cast<float>(n));
  }
  return 0;
}
