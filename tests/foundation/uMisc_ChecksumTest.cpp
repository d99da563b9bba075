#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/uMisc_Checksum.h"

namespace kiv {
namespace {

TEST(ComputeDataChecksumTest, KnownValues) {
  EXPECT_EQ(ComputeDataChecksum("abcdefgh", 8), 0x0C040404u);
  // The tail past the last whole word is not covered.
  EXPECT_EQ(ComputeDataChecksum("abcdefghXYZ", 11), 0x0C040404u);
  EXPECT_EQ(ComputeDataChecksum("abcdefg", 7), 0u);
  EXPECT_EQ(ComputeDataChecksum(nullptr, 0), 0u);
}

TEST(ComputeDataChecksumTest, FastPathMatchesTheWordByWordDefinition) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(70000 + 16);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  // Every length up to a few registers' worth, at odd and even offsets, and
  // lengths long enough for the 16-bit keys to wrap many times.
  for (size_t offset : {0, 1, 3}) {
    for (size_t size = 0; size < 200; ++size)
      ASSERT_EQ(ComputeDataChecksum(bytes.data() + offset, size),
                ComputeDataChecksumReference(bytes.data() + offset, size))
          << "offset " << offset << " size " << size;
    ASSERT_EQ(ComputeDataChecksum(bytes.data() + offset, 70000),
              ComputeDataChecksumReference(bytes.data() + offset, 70000));
  }
}

TEST(ComputeDataChecksumTest, DetectsAChangeInAnyWholeWord) {
  std::vector<uint8_t> bytes(64, 0x55);
  const uint32_t before = ComputeDataChecksum(bytes.data(), bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] ^= 0x10;
    EXPECT_NE(ComputeDataChecksum(bytes.data(), bytes.size()), before) << i;
    bytes[i] ^= 0x10;
  }
}

TEST(ComputeCrc16Test, KnownValues) {
  EXPECT_EQ(ComputeCrc16("abc", 3), 0x11ED);
  EXPECT_EQ(ComputeCrc16("", 0), 0);
  EXPECT_EQ(ComputeCrc16("0123456789", 10), 0xBDF7);
  EXPECT_EQ(Crc16Hex("abc", 3), "11ED");
  EXPECT_EQ(Crc16Hex("0123456789", 10), "BDF7");
  // Four digits always, leading zeros kept.
  EXPECT_EQ(Crc16Hex("\x05", 1), "0500");
  EXPECT_EQ(Crc16Hex("", 0), "0000");
}

}  // namespace
}  // namespace kiv
