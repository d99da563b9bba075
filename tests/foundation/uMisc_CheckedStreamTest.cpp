/*
 * Checks a stream container. WriteCheckedStream writes a 12-byte header (a 4-byte magic, a
 * checksum and the byte count), then every byte of the source. ReadCheckedStream checks that
 * header and returns a new stream holding the data. Wrap builds a rewound container and Contents
 * copies out its buffer so raw bytes can be compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/uMisc_CheckedStream.h"
#include "support/LimitedStream.h"

namespace kiv {
namespace {

// The rewind is needed because ReadCheckedStream starts at the container's current position, which
// after writing sits past the data.
TMemoryStream Wrap(const std::string& data) {
  TMemoryStream source(data.data(), data.size());
  TMemoryStream container;
  EXPECT_TRUE(WriteCheckedStream(&source, &container));
  container.Rewind();
  return container;
}

std::string Contents(const TMemoryStream& stream) {
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

TEST(CheckedStreamTest, RoundTripWritesTheHeaderAndAnswersARewoundCopy) {
  const std::string data = "abcdefgh+7 tail";  // one whole word, 7 bytes of tail
  TMemoryStream source(data.data(), data.size());
  source.Seek(5, TSeekOrigin::Begin);  // writing starts from the first byte anyway
  TMemoryStream container;
  container.WriteU8(0x77);  // the container goes at the destination's position
  ASSERT_TRUE(WriteCheckedStream(&source, &container));
  const std::string bytes = Contents(container);
  // Offset 1 skips the 0x77 byte. The checksum and the size 0x0F = 15 follow the magic, least
  // significant byte first.
  EXPECT_EQ(bytes.substr(1, 12), std::string("\x4E\x4D\x32\xFD"
                                             "\x04\x04\x04\x0C"
                                             "\x0F\x00\x00\x00",
                                             12));
  EXPECT_EQ(bytes.substr(13), data);

  // This skips the leading 0x77 so the read begins at the magic.
  container.Seek(1, TSeekOrigin::Begin);
  auto back = ReadCheckedStream(&container);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Position(), 0);
  EXPECT_EQ(Contents(*back), data);
}

TEST(CheckedStreamTest, EmptySourceHasChecksumAndSizeZero) {
  TMemoryStream container = Wrap("");
  EXPECT_EQ(Contents(container), std::string("\x4E\x4D\x32\xFD", 4) + std::string(8, '\0'));
  auto back = ReadCheckedStream(&container);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Size(), 0);
}

TEST(CheckedStreamTest, AChangedByteInAWholeWordIsRejectedButTheTailIsNotCovered) {
  const std::string data = "0123456789abcdefXYZ";  // two whole words and a 3-byte tail
  for (size_t i = 0; i < data.size(); ++i) {
    TMemoryStream container = Wrap(data);
    // The header is 12 bytes, so this flips data byte i. Bytes 0..15 are the two 8-byte words the
    // checksum covers, and bytes 16..18 are the tail it ignores.
    container.Memory()[12 + i] ^= 0x01;
    auto back = ReadCheckedStream(&container);
    if (i < 16)
      EXPECT_FALSE(back) << i;
    else
      EXPECT_TRUE(back) << i;
  }
}

TEST(CheckedStreamTest, WrongMagicStopsAfterTheMagic) {
  TMemoryStream container = Wrap("abcdefgh");
  container.Memory()[0] ^= 0xFF;
  EXPECT_FALSE(ReadCheckedStream(&container));
  // The read stops right after the 4 magic bytes and consumes neither checksum nor size.
  EXPECT_EQ(container.Position(), 4);
}

TEST(CheckedStreamTest, TruncatedOrOversizedContainersAreRejected) {
  const TMemoryStream whole = Wrap("abcdefghijklmnop");
  const std::string bytes = Contents(whole);
  // Cut inside the magic, the checksum, the size and the data.
  for (size_t cut : {2, 6, 10, 12, 20, 27}) {
    TMemoryStream container(bytes.data(), cut);
    EXPECT_FALSE(ReadCheckedStream(&container)) << cut;
  }
  // A size field larger than the bytes that follow, up to the largest u32.
  for (uint32_t size : {17u, 0x10000000u, 0xFFFFFFFFu}) {
    TMemoryStream container(bytes.data(), bytes.size());
    container.Seek(8, TSeekOrigin::Begin);
    container.WriteU32(size);
    container.Rewind();
    EXPECT_FALSE(ReadCheckedStream(&container)) << size;
    // Position 12 shows the size was refused without consuming any data byte.
    EXPECT_EQ(container.Position(), 12);
  }
}

TEST(CheckedStreamTest, AbsentStreamsAndShortWritesFail) {
  TMemoryStream source("abcdefgh", 8);
  TMemoryStream dest;
  EXPECT_FALSE(WriteCheckedStream(nullptr, &dest));
  EXPECT_FALSE(WriteCheckedStream(&source, nullptr));
  EXPECT_FALSE(ReadCheckedStream(nullptr));
  // A container of these eight bytes takes 20, so each limit falls short, from none at all to one
  // byte less.
  for (size_t limit : {0, 3, 11, 19}) {
    test::TLimitedStream full(limit);
    EXPECT_FALSE(WriteCheckedStream(&source, &full)) << limit;
  }
}

}  // namespace
}  // namespace kiv
