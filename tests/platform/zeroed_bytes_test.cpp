// Zeroed blocks on either side of the size from which they are mapped.
#include "platform/zeroed_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kiv::platform {
namespace {

TEST(ZeroedBytes, StartZeroedAndWritableAtEverySize) {
  for (const size_t size :
       {size_t{0}, size_t{1}, size_t{64 * 1024 - 1}, size_t{64 * 1024}, size_t{3 << 20}}) {
    SCOPED_TRACE(size);
    TZeroedBytes bytes(size);
    ASSERT_NE(bytes.data(), nullptr);
    EXPECT_EQ(bytes.size(), size);
    EXPECT_TRUE(std::all_of(bytes.data(), bytes.data() + size, [](uint8_t b) { return b == 0; }));
    if (size > 0) {
      bytes.data()[0] = 1;
      bytes.data()[size - 1] = 2;
      EXPECT_EQ(bytes.data()[size - 1], 2);
    }
  }
}

}  // namespace
}  // namespace kiv::platform
