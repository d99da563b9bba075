// A stream over bytes in memory that is not a memory stream (so readers
// take their general path) and counts the bytes read from it.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/uMisc_Stream.h"

namespace kiv::test {

class CountingStream : public TStream {
 public:
  explicit CountingStream(std::vector<uint8_t> bytes) : inner_(std::move(bytes)) {}
  size_t Read(void* buffer, size_t count) override {
    const size_t got = inner_.Read(buffer, count);
    bytesRead_ += got;
    return got;
  }
  size_t Write(const void* buffer, size_t count) override { return inner_.Write(buffer, count); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return inner_.Seek(offset, origin); }
  int64_t Position() const override { return inner_.Position(); }
  int64_t Size() const override { return inner_.Size(); }
  bool SetSize(int64_t size) override { return inner_.SetSize(size); }
  size_t BytesRead() const { return bytesRead_; }

 private:
  TMemoryStream inner_;
  size_t bytesRead_ = 0;
};

}  // namespace kiv::test
