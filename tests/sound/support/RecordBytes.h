// Little-endian fields of stored record bytes, read back by the tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiv {

inline int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24);
}

}  // namespace kiv
