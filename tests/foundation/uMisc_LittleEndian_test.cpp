#include "foundation/uMisc_LittleEndian.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kiv {
namespace {

// Each width reads and writes the same bytes, least significant first, at an
// odd (unaligned) position.
TEST(LittleEndian, FixedWidthsAreLeastSignificantFirst) {
  const uint8_t bytes[9] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
  EXPECT_EQ(GetU16(bytes + 1), 0x0201u);
  EXPECT_EQ(GetU32(bytes + 1), 0x04030201u);
  EXPECT_EQ(GetU64(bytes + 1), 0x8807060504030201ull);
  EXPECT_EQ(GetU16(bytes + 7), 0x8807u);

  uint8_t out[9] = {};
  PutU16(out + 1, 0x0201);
  PutU32(out + 3, 0x06050403);
  PutU16(out + 7, 0x8807);
  for (int i = 1; i < 9; ++i) EXPECT_EQ(out[i], bytes[i]) << i;
  EXPECT_EQ(out[0], 0);
}

}  // namespace
}  // namespace kiv
