// Reads a fuzz input as a stream of small values, so that a target can turn
// arbitrary bytes into calls; past the end of the input every read gives 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kiv::fuzz {

class TFuzzReader {
 public:
  TFuzzReader(const uint8_t* Data, size_t Size) : data_(Data), size_(Size) {}
  bool More() const { return pos_ < size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Four bytes, little-endian.
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
    return v;
  }
  int32_t Int() { return int32_t(Word()); }
  int32_t Small() { return int32_t(int8_t(Byte())); }
  // A float of any bit pattern, NaN and infinities included.
  float AnyFloat() {
    const uint32_t bits = Word();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace kiv::fuzz
