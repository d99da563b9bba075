/*
 * Checks the stream layer through what it does: the memory stream's reads, seeks, writes and
 * resizing, the little-endian field readers and writers on TStream, the strings written with a
 * two-byte length in front, the file stream, and loading or copying between streams. Most tests
 * build a TMemoryStream from literal bytes, act on it, and compare Contents with the expected
 * bytes, so each check sees the whole buffer and not only the position. File tests work inside a
 * temporary folder made for each test. The field tests pass member-function pointers through one
 * loop, so a single table covers all eight typed readers and writers.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "foundation/uMisc_Stream.h"
#include "support/LimitedStream.h"
#include "support/TempDir.h"

namespace kiv {
namespace {

// Copies every byte the stream holds, whatever its position, so checks can compare content that
// holds zero bytes.
std::string Contents(const TMemoryStream& stream) {
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

// Read clips the count to what remains: 6 bytes, reading 4 answers 4, then asking for 8 with 2
// left answers 2, then 0.
TEST(TMemoryStreamTest, ReadsAtMostWhatRemainsAndAnswersTheCount) {
  TMemoryStream stream("abcdef", 6);
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(stream.Read(buffer, 8), 2u);
  EXPECT_EQ(stream.Read(buffer, 8), 0u);
  EXPECT_EQ(stream.Position(), 6);
  // ReadBuffer needs the full count; at the end even one byte cannot be had, and it throws instead
  // of answering a short count.
  EXPECT_THROW(stream.ReadBuffer(buffer, 1), EStreamError);
}

// Seeking past the end does not grow the stream and a read there finds nothing; only the later
// write grows it, and the 3 skipped bytes become zeros, giving size 4.
TEST(TMemoryStreamTest, SeekPastTheEndThenWriteFillsTheGapWithZeros) {
  TMemoryStream stream;
  EXPECT_EQ(stream.Seek(3, TSeekOrigin::Begin), 3);
  char buffer[1];
  EXPECT_EQ(stream.Read(buffer, 1), 0u);
  EXPECT_EQ(stream.Write("x", 1), 1u);
  EXPECT_EQ(Contents(stream), std::string("\0\0\0x", 4));
  // From the end, size 4 minus 1 gives 3; from there, Current minus 2 gives 1.
  EXPECT_EQ(stream.Seek(-1, TSeekOrigin::End), 3);
  EXPECT_EQ(stream.Seek(-2, TSeekOrigin::Current), 1);
  // A target before the start is refused and the position kept.
  EXPECT_EQ(stream.Seek(-2, TSeekOrigin::Current), -1);
  EXPECT_EQ(stream.Position(), 1);
  EXPECT_EQ(stream.Remaining(), 3);
  // So is one past the largest position (a size field read from a file).
  EXPECT_EQ(stream.Seek(INT64_MAX, TSeekOrigin::Current), -1);
  EXPECT_EQ(stream.Position(), 1);
  // From Begin the same offset is the target itself and is accepted; the refusal above came from
  // adding it to position 1.
  EXPECT_EQ(stream.Seek(INT64_MAX, TSeekOrigin::Begin), INT64_MAX);
}

// A write inside the content replaces bytes without moving the end; a write that crosses the end
// replaces what is there and adds the rest.
TEST(TMemoryStreamTest, WritesOverwriteInPlaceAndGrowTheStreamAtItsEnd) {
  TMemoryStream stream;
  ASSERT_EQ(stream.Write("abcd", 4), 4u);
  ASSERT_EQ(stream.Seek(1, TSeekOrigin::Begin), 1);
  ASSERT_EQ(stream.Write("XY", 2), 2u);
  EXPECT_EQ(Contents(stream), "aXYd");
  // Over the end: the last byte replaced, the rest added.
  ASSERT_EQ(stream.Write("ZW", 2), 2u);
  ASSERT_EQ(stream.Write("!", 1), 1u);
  EXPECT_EQ(Contents(stream), "aXYZW!");
  // Each write moved the position by its byte count: 1 + 2 + 2 + 1 = 6.
  EXPECT_EQ(stream.Position(), 6);
  // Cut below the position: the next write fills the gap with zeros again.
  ASSERT_TRUE(stream.SetSize(2));
  ASSERT_EQ(stream.Write("q", 1), 1u);
  // Size 2 with the position still at 6: bytes 2 to 5 become zeros and "q" lands at index 6, 7
  // bytes in all.
  EXPECT_EQ(Contents(stream), std::string("aX\0\0\0\0q", 7));
  // Rewind moves only the position; the content stays, so writing 6 bytes replaces the first six
  // of seven and keeps the final "q".
  stream.Rewind();
  ASSERT_EQ(stream.Write("Hello!", 6), 6u);
  EXPECT_EQ(Contents(stream), "Hello!q");
  ASSERT_EQ(stream.Write("??", 2), 2u);
  EXPECT_EQ(Contents(stream), "Hello!??");
}

// Seek accepts a position of 2^40 because it allocates nothing; a write there would need that much
// memory, so Write answers 0 and the stream stays empty instead of throwing or stopping the
// program.
TEST(TMemoryStreamTest, AWriteFarPastTheEndFailsInsteadOfAborting) {
  TMemoryStream stream;
  stream.Seek(int64_t{1} << 40, TSeekOrigin::Begin);
  EXPECT_EQ(stream.Write("x", 1), 0u);
  EXPECT_FALSE(stream.SetSize(int64_t{1} << 40));
  // One byte over kMaxSize is refused even though it is far smaller than 2^40, so kMaxSize is the
  // bound itself.
  EXPECT_FALSE(stream.SetSize(int64_t{TMemoryStream::kMaxSize} + 1));
  EXPECT_EQ(stream.Size(), 0);
}

// Writes that append, overwrite, straddle the end, or copy the stream's own
// bytes (which may move while it grows) all leave the same content.
TEST(TMemoryStreamTest, WritesAtEveryPlaceKeepTheContent) {
  struct TCase {
    const char* name;
    int64_t position;
    std::string bytes;
    std::string expected;
  };
  // On the 6 bytes "abcdef": position 6 appends, position 1 overwrites, position 4 with three
  // bytes replaces "ef" and adds one, and an empty write changes nothing.
  const TCase cases[] = {
      {"append", 6, "gh", "abcdefgh"},
      {"overwrite", 1, "XY", "aXYdef"},
      {"straddle the end", 4, "XYZ", "abcdXYZ"},
      {"empty write", 6, "", "abcdef"},
  };
  for (const TCase& c : cases) {
    TMemoryStream stream("abcdef", 6);
    stream.SetPosition(c.position);
    EXPECT_EQ(stream.Write(c.bytes.data(), c.bytes.size()), c.bytes.size()) << c.name;
    EXPECT_EQ(Contents(stream), c.expected) << c.name;
    // The position always ends at the start position plus the bytes written, also for the write
    // that crosses the end.
    EXPECT_EQ(stream.Position(), c.position + static_cast<int64_t>(c.bytes.size())) << c.name;
  }
  // Its own bytes, appended many times over while the memory grows, and
  // written across its end.
  TMemoryStream stream("ab", 2);
  std::string expected = "ab";
  // Each round seeks to the end, which answers the size, and writes Memory() of that length onto
  // the end, so the content doubles: 2 bytes become 2 × 2^12 = 8192. The source points into the
  // buffer that is growing, so Write has to cope with that memory moving.
  for (int i = 0; i < 12; ++i) {
    const size_t size = static_cast<size_t>(stream.Seek(0, TSeekOrigin::End));
    ASSERT_EQ(stream.Write(stream.Memory(), size), size);
    expected += expected;
  }
  EXPECT_TRUE(Contents(stream) == expected);
  // At the last byte, writing the first 4 bytes "abab" replaces that byte with "a" and adds "bab",
  // so the stream grows by 3.
  stream.SetPosition(stream.Size() - 1);
  ASSERT_EQ(stream.Write(stream.Memory(), 4), 4u);
  EXPECT_TRUE(Contents(stream) == expected.substr(0, expected.size() - 1) + "abab");
}

// Extending after a cut adds a zero and does not bring back the old "c"; a negative size is
// refused.
TEST(TMemoryStreamTest, SetSizeCutsAndExtendsWithZeros) {
  TMemoryStream stream("abcd", 4);
  ASSERT_TRUE(stream.SetSize(2));
  ASSERT_TRUE(stream.SetSize(3));
  EXPECT_EQ(Contents(stream), std::string("ab\0", 3));
  EXPECT_FALSE(stream.SetSize(-1));
}

// Each width is stored least significant byte first: 0x0302 becomes 02 03 and int32 -2 becomes FE
// FF FF FF, 1 + 2 + 4 + 4 + 8 = 19 bytes.
TEST(TStreamFieldsTest, IntegersAreLittleEndian) {
  TMemoryStream stream;
  ASSERT_TRUE(stream.WriteU8(0x01));
  ASSERT_TRUE(stream.WriteU16(0x0302));
  ASSERT_TRUE(stream.WriteU32(0x07060504));
  ASSERT_TRUE(stream.WriteI32(-2));
  ASSERT_TRUE(stream.WriteU64(0x0F0E0D0C0B0A0908ull));
  EXPECT_EQ(Contents(stream), std::string("\x01\x02\x03\x04\x05\x06\x07\xFE\xFF\xFF\xFF"
                                          "\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F",
                                          19));
  stream.Rewind();
  uint8_t u8;
  uint16_t u16;
  uint32_t u32;
  int32_t i32;
  uint64_t u64;
  // The && chain stops at the first read that fails, so one ASSERT covers all five reads in order.
  ASSERT_TRUE(stream.ReadU8(u8) && stream.ReadU16(u16) && stream.ReadU32(u32) && stream.ReadI32(i32) &&
              stream.ReadU64(u64));
  EXPECT_EQ(u8, 0x01);
  EXPECT_EQ(u16, 0x0302);
  EXPECT_EQ(u32, 0x07060504u);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(u64, 0x0F0E0D0C0B0A0908ull);
}

// With 3 bytes, ReadU32 puts 34 12 56 in the low bytes, giving 0x00561234 over the earlier
// all-ones value, and reports false; the next ReadU16 finds nothing and still zeroes its target.
TEST(TStreamFieldsTest, AShortReadReportsFalseAndLeavesTheMissingBytesZero) {
  TMemoryStream stream("\x34\x12\x56", 3);
  uint32_t value = 0xFFFFFFFF;
  EXPECT_FALSE(stream.ReadU32(value));
  EXPECT_EQ(value, 0x00561234u);
  uint16_t none = 0xFFFF;
  EXPECT_FALSE(stream.ReadU16(none));
  EXPECT_EQ(none, 0);
}

// Byte i of this value, counted from the low end, is 0xF1 + i, so each stored byte shows the
// offset it came from.
constexpr uint64_t kFieldValue = 0xF8F7F6F5F4F3F2F1ull;

// The low bytes of kFieldValue written as a T.
template <typename T, bool (TStream::*Write)(T)>
bool WriteField(TStream& stream) {
  return (stream.*Write)(static_cast<T>(kFieldValue));
}

// A T read into a value of all ones first, answered widened without sign.
template <typename T, bool (TStream::*Read)(T&)>
bool ReadField(TStream& stream, uint64_t& value) {
  // Starting from all ones makes stale bits visible: a short read that failed to zero the missing
  // bytes would leave 0xFF in the high ones.
  T field = static_cast<T>(~uint64_t{0});
  const bool ok = (stream.*Read)(field);
  // Widening through the unsigned type keeps signed fields from being sign-extended, so int8 0xF1
  // compares as 0xF1.
  value = static_cast<std::make_unsigned_t<T>>(field);
  return ok;
}

// Every width and signedness, whole and cut short at each byte: the value's
// bytes least significant first, and a short read keeps the bytes that were
// there with the missing high ones zero.
TEST(TStreamFieldsTest, EveryWidthReadsWhatItWroteAndAShortReadKeepsItsLowBytes) {
  struct Case {
    size_t width;
    bool (*write)(TStream&);
    bool (*read)(TStream&, uint64_t&);
  } cases[] = {
      {1, WriteField<uint8_t, &TStream::WriteU8>, ReadField<uint8_t, &TStream::ReadU8>},
      {1, WriteField<int8_t, &TStream::WriteI8>, ReadField<int8_t, &TStream::ReadI8>},
      {2, WriteField<uint16_t, &TStream::WriteU16>, ReadField<uint16_t, &TStream::ReadU16>},
      {2, WriteField<int16_t, &TStream::WriteI16>, ReadField<int16_t, &TStream::ReadI16>},
      {4, WriteField<uint32_t, &TStream::WriteU32>, ReadField<uint32_t, &TStream::ReadU32>},
      {4, WriteField<int32_t, &TStream::WriteI32>, ReadField<int32_t, &TStream::ReadI32>},
      {8, WriteField<uint64_t, &TStream::WriteU64>, ReadField<uint64_t, &TStream::ReadU64>},
      {8, WriteField<int64_t, &TStream::WriteI64>, ReadField<int64_t, &TStream::ReadI64>},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    ASSERT_TRUE(c.write(stream)) << c.width;
    ASSERT_EQ(stream.Size(), static_cast<int64_t>(c.width));
    // The stored bytes are the value's lowest c.width bytes, lowest first.
    for (size_t i = 0; i < c.width; ++i) EXPECT_EQ(stream.Memory()[i], 0xF1 + i) << c.width << " " << i;
    // A stream cut to `have` bytes must fail unless it holds the whole field, and must still give
    // exactly those `have` low bytes.
    for (size_t have = 0; have <= c.width; ++have) {
      TMemoryStream cut(stream.Memory(), have);
      uint64_t value = 0;
      EXPECT_EQ(c.read(cut, value), have == c.width) << c.width << " " << have;
      // For have = 8 the mask would need a 64-bit shift, which C++ leaves undefined, so the whole
      // value is taken instead; have = 3 masks to 0xF3F2F1.
      const uint64_t kept = have == 8 ? kFieldValue : kFieldValue & ((uint64_t{1} << (8 * have)) - 1);
      EXPECT_EQ(value, kept) << c.width << " " << have;
    }
  }
}

TEST(TStreamFieldsTest, AShortWriteReportsFalse) {
  test::TLimitedStream stream(3);
  // The two bytes fit within the stream's limit of 3; the next four do not, and the typed writer
  // answers false.
  EXPECT_TRUE(stream.WriteU16(1));
  EXPECT_FALSE(stream.WriteU32(2));
}

// The length goes first as two little-endian bytes, so empty text is 00 00; reading it replaces
// "old" with the empty string.
TEST(WordStringTest, EmptyTextIsTwoZeroBytes) {
  TMemoryStream stream;
  ASSERT_TRUE(WriteWordStringToStream(&stream, ""));
  EXPECT_EQ(Contents(stream), std::string(2, '\0'));
  stream.Rewind();
  std::string text = "old";
  ASSERT_TRUE(ReadWordStringFromStream(&stream, text));
  EXPECT_EQ(text, "");
}

// Bytes i * 7 + 1 wrap modulo 256 and include zeros, so only the length prefix ends the text;
// 65535 is the largest length the two bytes hold.
TEST(WordStringTest, RoundTripsTextsUpTo65535Bytes) {
  for (size_t length : {size_t{1}, size_t{300}, size_t{65535}}) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(i * 7 + 1);
    TMemoryStream stream;
    ASSERT_TRUE(WriteWordStringToStream(&stream, text));
    ASSERT_EQ(stream.Size(), static_cast<int64_t>(length + 2));
    EXPECT_EQ(stream.Memory()[0], length & 0xFF);
    EXPECT_EQ(stream.Memory()[1], length >> 8);
    stream.Rewind();
    std::string back;
    ASSERT_TRUE(ReadWordStringFromStream(&stream, back));
    EXPECT_EQ(back, text);
  }
}

// 65536 does not fit in two bytes; the writer refuses before writing the prefix, so the stream
// stays at size 0.
TEST(WordStringTest, ATextTooLongForItsLengthFieldIsRefusedAndNothingWritten) {
  TMemoryStream stream;
  EXPECT_FALSE(WriteWordStringToStream(&stream, std::string(65536, 'a')));
  EXPECT_EQ(stream.Size(), 0);
}

// Cases: no bytes, one length byte, and a length of 5 with only 3 body bytes.
TEST(WordStringTest, ShortLengthOrBodyIsAFailure) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"\x05", ""},
      {std::string("\x05\x00"
                   "abc",
                   5),
       "abc"},
  };
  for (const auto& c : cases) {
    TMemoryStream stream(c.bytes.data(), c.bytes.size());
    std::string text = "old";
    EXPECT_FALSE(ReadWordStringFromStream(&stream, text));
    // A failed read still changes the text: empty when the length is short, the partial body "abc"
    // when the body is short.
    EXPECT_EQ(text, c.text);
  }
}

// A null stream is refused both ways and the text is not touched.
TEST(WordStringTest, AbsentStreamLeavesTheTextAlone) {
  std::string text = "keep";
  EXPECT_FALSE(ReadWordStringFromStream(nullptr, text));
  EXPECT_EQ(text, "keep");
  EXPECT_FALSE(WriteWordStringToStream(nullptr, text));
}

// 4 magic bytes + 2 length bytes + 4 bytes of "name" = 10; the inner block closes the created file
// before it is opened again.
TEST(TFileStreamTest, CreateWriteReopenAndRead) {
  test::TTempDir dir;
  const auto path = dir.Path() / "data.bin";
  {
    auto file = TFileStream::Open(path, TFileMode::Create);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->WriteU32(0xDEADBEEF));
    ASSERT_TRUE(WriteWordStringToStream(file.get(), "name"));
    EXPECT_EQ(file->Size(), 10);
  }
  auto file = TFileStream::Open(path, TFileMode::Read);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 10);
  uint32_t magic;
  std::string name;
  ASSERT_TRUE(file->ReadU32(magic));
  ASSERT_TRUE(ReadWordStringFromStream(file.get(), name));
  EXPECT_EQ(magic, 0xDEADBEEFu);
  EXPECT_EQ(name, "name");
  // Nothing follows byte 10, so one more ReadU32 fails.
  EXPECT_FALSE(file->ReadU32(magic));
  // A read-only stream takes no bytes.
  EXPECT_EQ(file->Write("x", 1), 0u);
}

// Reading 3 moves to 3, writing "ab" replaces "34", and the next read gives "567". Seeking 2 past
// the end reaches 12, "z" makes the size 13, and SetSize(12) cuts it off, leaving the two zero gap
// bytes; reset closes the file before it is read from disk.
TEST(TFileStreamTest, MixedReadsWritesAndSeeksStayInStep) {
  test::TTempDir dir;
  const auto path = dir.Write("mixed.bin", "0123456789");
  auto file = TFileStream::Open(path, TFileMode::ReadWrite);
  ASSERT_TRUE(file);
  char buffer[3];
  ASSERT_EQ(file->Read(buffer, 3), 3u);
  ASSERT_EQ(file->Write("ab", 2), 2u);
  ASSERT_EQ(file->Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "567");
  file->Seek(2, TSeekOrigin::End);
  ASSERT_EQ(file->Write("z", 1), 1u);
  EXPECT_EQ(file->Size(), 13);
  ASSERT_TRUE(file->SetSize(12));
  file.reset();
  EXPECT_EQ(dir.Read("mixed.bin"), std::string("012ab56789\0\0", 12));
}

// Read and ReadWrite both need a file that exists, and a folder does not open as a file.
TEST(TFileStreamTest, MissingFileOrFolderDoesNotOpen) {
  test::TTempDir dir;
  EXPECT_FALSE(TFileStream::Open(dir.Path() / "none.bin", TFileMode::Read));
  EXPECT_FALSE(TFileStream::Open(dir.Path() / "none.bin", TFileMode::ReadWrite));
  EXPECT_FALSE(TFileStream::Open(dir.Path(), TFileMode::Read));
}

// A failed LoadFromFile keeps the old content.
TEST(TMemoryStreamTest, FileRoundTripAndCopyFrom) {
  test::TTempDir dir;
  TMemoryStream out("payload", 7);
  ASSERT_TRUE(out.SaveToFile(dir.Path() / "p.bin"));
  TMemoryStream in;
  ASSERT_TRUE(in.LoadFromFile(dir.Path() / "p.bin"));
  EXPECT_EQ(Contents(in), "payload");
  EXPECT_FALSE(in.LoadFromFile(dir.Path() / "missing.bin"));
  EXPECT_EQ(Contents(in), "payload");

  TMemoryStream copy;
  in.Seek(3, TSeekOrigin::Begin);
  // From position 3 of "payload" the first copy takes "lo"; 10 is then asked with only "ad" left,
  // and a count of 0 copies the whole source from its start: "lo" + "ad" + "payload".
  EXPECT_EQ(copy.CopyFrom(in, 2), 2);
  EXPECT_EQ(copy.CopyFrom(in, 10), 2);  // only two bytes were left
  EXPECT_EQ(copy.CopyFrom(in, 0), 7);   // 0: all of the source from its start
  EXPECT_EQ(Contents(copy), "loadpayload");
}

// A stream that claims more bytes than any memory stream may hold.
class THugeClaimStream : public TMemoryStream {
 public:
  // Only the size is claimed; the stream itself holds no bytes.
  int64_t Size() const override { return int64_t{1} << 40; }
};

// LoadFromStream refuses on the claimed size alone and leaves "keep" in place, so a failed load
// does not clear its target first.
TEST(TMemoryStreamTest, LoadingASourceTooLargeFailsAndKeepsTheContent) {
  TMemoryStream stream("keep", 4);
  THugeClaimStream huge;
  EXPECT_FALSE(stream.LoadFromStream(huge));
  EXPECT_EQ(Contents(stream), "keep");
}

}  // namespace
}  // namespace kiv
