// Bytes that are written before they are read. Room is given without being
// zeroed first (a decoder writes every byte anyway), and it is kept when the
// size goes down, so a buffer used again for content of like size takes no
// fresh memory and no page faults.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kiv {

class TByteBuffer {
 public:
  // Makes the content Size bytes long and answers where it starts. The
  // bytes are undefined: what was there before is not kept when the room
  // grows.
  uint8_t* Resize(size_t size) {
    if (size > capacity_) {
      data_.reset();
      data_ = std::make_unique_for_overwrite<uint8_t[]>(size);
      capacity_ = size;
    }
    size_ = size;
    return data_.get();
  }
  // Makes the content Size bytes long keeping its first Keep bytes (Keep at
  // most the size it had).
  uint8_t* Enlarge(size_t size, size_t keep) {
    if (size > capacity_) {
      auto bigger = std::make_unique_for_overwrite<uint8_t[]>(size);
      if (keep > 0) std::memcpy(bigger.get(), data_.get(), keep);
      data_ = std::move(bigger);
      capacity_ = size;
    }
    size_ = size;
    return data_.get();
  }
  uint8_t* Data() { return data_.get(); }
  const uint8_t* Data() const { return data_.get(); }
  size_t Size() const { return size_; }
  size_t Capacity() const { return capacity_; }
  // Gives the room back.
  void Release() {
    data_.reset();
    size_ = capacity_ = 0;
  }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kiv
