// A fixed block of bytes that starts zeroed without being written: a large
// block is mapped as fresh pages of the system's, which cost nothing until
// first touched; a small one comes from calloc.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kiv::platform {

class TZeroedBytes {
 public:
  // Throws std::bad_alloc when the bytes cannot be had.
  explicit TZeroedBytes(size_t Size);
  ~TZeroedBytes();
  TZeroedBytes(const TZeroedBytes&) = delete;
  TZeroedBytes& operator=(const TZeroedBytes&) = delete;

  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  size_t size() const { return size_; }

 private:
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace kiv::platform
