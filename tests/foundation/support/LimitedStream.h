// A memory stream that takes at most a fixed number of written bytes, as a
// full disk would: for testing how writers report short writes.
#pragma once
#include <algorithm>

#include "foundation/uMisc_Stream.h"

namespace kiv::test {

class TLimitedStream : public TMemoryStream {
 public:
  explicit TLimitedStream(size_t limit) : limit_(limit) {}
  size_t Write(const void* buffer, size_t count) override {
    const size_t room = limit_ > static_cast<size_t>(Size()) ? limit_ - static_cast<size_t>(Size()) : 0;
    return TMemoryStream::Write(buffer, std::min(count, room));
  }

 private:
  size_t limit_;
};

}  // namespace kiv::test
