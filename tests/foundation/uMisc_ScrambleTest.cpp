/*
 * Checks ScrambleBuffer and ScrambleString, seed-keyed scramblers that work in place.
 * ScrambleBuffer scrambles whole 8-byte words, each depending on the words before it, and leaves a
 * tail shorter than a word unchanged; calling it again with the decode flag and the same size and
 * seed restores the input. ScrambleString keeps the length and undoes itself with either flag.
 * RandomBytes and Hex give repeatable inputs and readable expected bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/uMisc_Scramble.h"

namespace kiv {
namespace {

// Seeding mt19937 makes any failure repeat; each byte keeps the low 8 bits of a draw.
std::vector<uint8_t> RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Lowercase hex, high nibble first, two digits per byte.
std::string Hex(const uint8_t* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

TEST(ScrambleBufferTest, KnownScrambledBytes) {
  // Worked out by hand from the format's constants: two chained words and a
  // tail that stays plain.
  std::string text = "0123456789abcdefXYZ";
  // 19 bytes are two 8-byte words plus a 3-byte tail, and the last three bytes of the expected hex
  // are the tail unchanged.
  ScrambleBuffer(text.data(), text.size(), false, 0x12345678);
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
            "d50d142ad109102ea15ce725fe05e72558595a");
  ScrambleBuffer(text.data(), text.size(), true, 0x12345678);
  EXPECT_EQ(text, "0123456789abcdefXYZ");
}

TEST(ScrambleBufferTest, RoundTripsEveryLengthAndALargeBuffer) {
  std::vector<size_t> sizes;
  for (size_t size = 0; size <= 64; ++size) sizes.push_back(size);
  // 2^20 | 5 is a large buffer that still ends in a 5-byte tail.
  sizes.push_back(1 << 20 | 5);
  for (size_t size : sizes) {
    const auto plain = RandomBytes(size, static_cast<unsigned>(size));
    auto bytes = plain;
    ScrambleBuffer(bytes.data(), size, false, 0xCAFEF00D);
    // Whole words change (with these inputs), the tail never does.
    const size_t whole = size / 8 * 8;
    if (whole > 0) {
      EXPECT_NE(std::memcmp(bytes.data(), plain.data(), whole), 0) << size;
    }
    EXPECT_TRUE(std::equal(bytes.begin() + whole, bytes.end(), plain.begin() + whole)) << size;
    ScrambleBuffer(bytes.data(), size, true, 0xCAFEF00D);
    EXPECT_EQ(bytes, plain) << size;
  }
}

TEST(ScrambleBufferTest, AChangedWordChangesOnlyItselfAndLaterWords) {
  const auto plain = RandomBytes(80, 1);
  auto reference = plain;
  ScrambleBuffer(reference.data(), reference.size(), false, 99);
  for (size_t word = 0; word < 10; ++word) {
    auto changed = plain;
    // Flips one bit in byte 3 of a single word.
    changed[word * 8 + 3] ^= 0x40;
    ScrambleBuffer(changed.data(), changed.size(), false, 99);
    for (size_t other = 0; other < 10; ++other) {
      const bool same = std::memcmp(changed.data() + other * 8, reference.data() + other * 8, 8) == 0;
      // Words before the changed one stay the same, while it and every later word differ, so each
      // word's scrambling carries forward.
      EXPECT_EQ(same, other < word) << "changed " << word << " compared " << other;
    }
  }
}

TEST(ScrambleBufferTest, AnotherSizeOrSeedDecodesDifferentlyFromTheFirstWord) {
  const auto plain = RandomBytes(32, 2);
  auto scrambled = plain;
  ScrambleBuffer(scrambled.data(), 32, false, 7);
  auto otherSeed = scrambled;
  ScrambleBuffer(otherSeed.data(), 32, true, 8);
  // Decoding with a different seed, or as a 24-byte buffer, already goes wrong in the first word,
  // so both size and seed shape the key.
  EXPECT_NE(std::memcmp(otherSeed.data(), plain.data(), 8), 0);
  auto otherSize = scrambled;
  ScrambleBuffer(otherSize.data(), 24, true, 7);
  EXPECT_NE(std::memcmp(otherSize.data(), plain.data(), 8), 0);
}

TEST(ScrambleStringTest, IsItsOwnInverseAndKeepsTheLength) {
  EXPECT_EQ(ScrambleString("", false, 5), "");
  for (int32_t seed : {0, 5, -1, 0x7FFFFFFF}) {
    for (const std::string& text :
         std::vector<std::string>{"a", "HashVer", "system\\etc\\Game.dat", std::string(300, '\x82')}) {
      const std::string once = ScrambleString(text, false, seed);
      EXPECT_EQ(once.size(), text.size());
      EXPECT_NE(once, text);
      EXPECT_EQ(ScrambleString(once, true, seed), text);
      // The decode flag makes no difference to ScrambleString.
      EXPECT_EQ(ScrambleString(once, false, seed), text);
    }
  }
}

TEST(ScrambleStringTest, KnownBytesAndLengthDependentKey) {
  const std::string once = ScrambleString("HashVer", false, 5);
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(once.data()), once.size()), "e1ccded9e7d0c7");
  // The key byte depends on the length: a prefix is scrambled differently.
  EXPECT_NE(ScrambleString("Hash", false, 5), once.substr(0, 4));
}

}  // namespace
}  // namespace kiv
