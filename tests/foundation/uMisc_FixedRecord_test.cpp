#include "foundation/uMisc_FixedRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/uMisc_Stream.h"

namespace kiv {
namespace {

using TBytes = std::vector<uint8_t>;

TBytes Slice(const TBytes& bytes, size_t offset, size_t size) {
  return TBytes(bytes.begin() + static_cast<ptrdiff_t>(offset),
                bytes.begin() + static_cast<ptrdiff_t>(offset + size));
}

// Each kind writes its bytes at an odd offset, leaves the bytes around it
// alone and reads back what it wrote.
TEST(FixedRecord, EveryFieldKindWritesItsBytesAndReadsThemBack) {
  struct TCase {
    const char* name;
    TRecordField field;
    std::function<void(TRecordWriter&)> put;
    TBytes bytes;
    std::function<bool(const TRecordReader&)> readsBack;
  };
  static constexpr TRecordU8 kU8{3};
  static constexpr TRecordI32 kI32{5};
  static constexpr TRecordU32 kU32{9};
  static constexpr TRecordF32 kF32{13};
  static constexpr TRecordText kText{17, 6};
  static constexpr TRecordZero kZero{23, 3};
  static constexpr TRecordArray<TRecordI32> kInts{TRecordI32{27}, 3};
  static constexpr TRecordArray<TRecordText> kTexts{TRecordText{41, 4}, 2};
  const std::vector<TCase> cases = {
      {"u8",
       kU8,
       [](TRecordWriter& w) { w.Put(kU8, 0xAB); },
       {0xAB},
       [](const TRecordReader& r) { return r.Get(kU8) == 0xAB; }},
      {"i32",
       kI32,
       [](TRecordWriter& w) { w.Put(kI32, -2); },
       {0xFE, 0xFF, 0xFF, 0xFF},
       [](const TRecordReader& r) { return r.Get(kI32) == -2; }},
      {"u32",
       kU32,
       [](TRecordWriter& w) { w.Put(kU32, 0x11223344u); },
       {0x44, 0x33, 0x22, 0x11},
       [](const TRecordReader& r) { return r.Get(kU32) == 0x11223344u; }},
      {"f32",
       kF32,
       [](TRecordWriter& w) { w.Put(kF32, 1.5f); },
       {0x00, 0x00, 0xC0, 0x3F},
       [](const TRecordReader& r) { return r.Get(kF32) == 1.5f; }},
      {"short text, zero-padded",
       kText,
       [](TRecordWriter& w) { w.Put(kText, "ab"); },
       {2, 'a', 'b', 0, 0, 0},
       [](const TRecordReader& r) { return r.Get(kText) == "ab" && r.Fits(kText); }},
      {"text filling its field",
       kText,
       [](TRecordWriter& w) { w.Put(kText, "abcde"); },
       {5, 'a', 'b', 'c', 'd', 'e'},
       [](const TRecordReader& r) { return r.Get(kText) == "abcde"; }},
      {"two-byte characters",
       kText,
       [](TRecordWriter& w) { w.Put(kText, "\x82\xA0\x82\xA2"); },
       {4, 0x82, 0xA0, 0x82, 0xA2, 0},
       [](const TRecordReader& r) { return r.Get(kText) == "\x82\xA0\x82\xA2"; }},
      {"empty text",
       kText,
       [](TRecordWriter& w) { w.Put(kText, ""); },
       {0, 0, 0, 0, 0, 0},
       [](const TRecordReader& r) { return r.Get(kText).empty(); }},
      {"reserved",
       kZero,
       [](TRecordWriter& w) { w.Put(kZero); },
       {0, 0, 0},
       [](const TRecordReader&) { return true; }},
      {"i32 array element",
       kInts[1],
       [](TRecordWriter& w) { w.Put(kInts[1], 0x01020304); },
       {4, 3, 2, 1},
       [](const TRecordReader& r) { return r.Get(kInts[1]) == 0x01020304; }},
      {"text array element",
       kTexts[1],
       [](TRecordWriter& w) { w.Put(kTexts[1], "xyz"); },
       {3, 'x', 'y', 'z'},
       [](const TRecordReader& r) { return r.Get(kTexts[1]) == "xyz"; }},
  };
  for (const TCase& c : cases) {
    TBytes bytes(64, 0xEE);
    TRecordWriter writer(bytes);
    c.put(writer);
    EXPECT_EQ(Slice(bytes, c.field.Offset, c.field.Size), c.bytes) << c.name;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i >= c.field.Offset && i < c.field.End()) continue;
      ASSERT_EQ(bytes[i], 0xEE) << c.name << " touched byte " << i;
    }
    EXPECT_TRUE(c.readsBack(TRecordReader(bytes))) << c.name;
  }
}

// A text longer than its field keeps its whole characters that fit: a
// two-byte character that would not fit whole is left out.
// A field list binds each field to its member: writing puts every member
// at its field's offset, reading fills every member back, arrays of texts
// among them.
TEST(FixedRecord, AFieldListWritesAndReadsEveryMember) {
  struct TValues {
    uint8_t Flag = 0;
    int32_t Count = 0;
    std::array<std::string, 2> Names;
    float Scale = 0;
  };
  static constexpr auto kFields =
      RecordFields(BindField(TRecordU8{0}, &TValues::Flag), BindField(TRecordI32{1}, &TValues::Count),
                   BindField(TRecordArray<TRecordText>{TRecordText{5, 4}, 2}, &TValues::Names),
                   BindField(TRecordF32{13}, &TValues::Scale));
  const TValues written{7, -3, {"ab", "xyz"}, 0.5f};
  TFixedRecord record(17);
  record.PutFields(written, kFields);
  const TBytes bytes(record.Bytes().begin(), record.Bytes().end());
  EXPECT_EQ(bytes, (TBytes{7, 0xFD, 0xFF, 0xFF, 0xFF, 2, 'a', 'b', 0, 3, 'x', 'y', 'z', 0, 0, 0, 0x3F}));

  TValues read;
  record.GetFields(read, kFields);
  EXPECT_EQ(read.Flag, 7);
  EXPECT_EQ(read.Count, -3);
  EXPECT_EQ(read.Names, written.Names);
  EXPECT_EQ(read.Scale, 0.5f);
}

// Fields apart in the record bound to one array member and a function that
// brings a value read into range: the list writes the values as they are,
// reads them through the function, and tells when a text's length byte ran
// past its field (the text is read all the same).
TEST(FixedRecord, AFieldListTakesScatteredArraysRangesAndTellsLongLengths) {
  struct TValues {
    std::array<int32_t, 2> Apart{};
    uint8_t Level = 0;
    std::string Name;
  };
  static constexpr auto kFields = RecordFields(
      BindField(std::array<TRecordI32, 2>{TRecordI32{5}, TRecordI32{0}}, &TValues::Apart),
      BindField(
          TRecordU8{4}, &TValues::Level, +[](uint8_t level) { return std::min<uint8_t>(level, 9); }),
      BindField(TRecordText{9, 4}, &TValues::Name));
  TFixedRecord record(13);
  record.PutFields(TValues{{1, 2}, 200, "ab"}, kFields);
  EXPECT_EQ(TBytes(record.Bytes().begin(), record.Bytes().end()),
            (TBytes{2, 0, 0, 0, 200, 1, 0, 0, 0, 2, 'a', 'b', 0}));

  struct TCase {
    TBytes name;  // the text field's four bytes
    std::string read;
    bool fits;
  };
  const std::vector<TCase> cases = {
      {{3, 'a', 'b', 'c'}, "abc", true},
      {{0, 'a', 'b', 'c'}, "", true},
      {{4, 'a', 'b', 'c'}, "abc", false},  // past the field: as far as it goes
      {{255, 'a', 'b', 'c'}, "abc", false},
  };
  for (const TCase& c : cases) {
    TBytes bytes(record.Bytes().begin(), record.Bytes().end());
    std::copy(c.name.begin(), c.name.end(), bytes.begin() + 9);
    TValues read;
    EXPECT_EQ(GetFields(TRecordReader(bytes), read, kFields), c.fits) << c.read;
    EXPECT_EQ(read.Name, c.read);
    EXPECT_EQ(read.Apart, (std::array<int32_t, 2>{1, 2}));
    EXPECT_EQ(read.Level, 9);
  }
}

TEST(FixedRecord, LongTextIsCutAtACharacterBoundary) {
  static constexpr TRecordText kField{0, 5};  // up to 4 bytes
  struct TCase {
    std::string text;
    std::string kept;
  };
  const std::vector<TCase> cases = {
      {"abcdef", "abcd"},
      {"abc\x82\xA0", "abc"},              // the last character would be cut in half
      {"a\x82\xA0\x82\xA2", "a\x82\xA0"},  // the same after a two-byte character
      {"\x82\xA0\x82\xA2\x82\xA4", "\x82\xA0\x82\xA2"},
      {"ab\x82\xA0x", "ab\x82\xA0"},
      {"abc\x82", "abc\x82"},  // a lone lead byte at the text's end is a character of its own
  };
  for (const TCase& c : cases) {
    TFixedRecord record(kField.Size);
    record.Put(kField, c.text);
    EXPECT_EQ(record.Get(kField), c.kept) << c.text;
    EXPECT_EQ(record.Bytes()[0], c.kept.size()) << c.text;
    for (size_t i = 1 + c.kept.size(); i < kField.Size; ++i)
      EXPECT_EQ(record.Bytes()[i], 0) << c.text << " " << i;
    EXPECT_EQ(FitRecordText(c.text, kField.MaxLength()), c.kept) << c.text;
  }
}

// A length byte beyond its field reads as the whole field, and Fits tells.
TEST(FixedRecord, LengthBytePastItsFieldIsClamped) {
  static constexpr TRecordText kField{1, 4};  // up to 3 bytes
  struct TCase {
    uint8_t length;
    std::string text;
    bool fits;
  };
  const std::vector<TCase> cases = {
      {2, "ab", true},
      {3, "abc", true},
      {4, "abc", false},
      {255, "abc", false},
  };
  for (const TCase& c : cases) {
    const TBytes bytes = {'x', c.length, 'a', 'b', 'c', 'y'};
    const TRecordReader reader(bytes);
    EXPECT_EQ(reader.Get(kField), c.text) << int(c.length);
    EXPECT_EQ(reader.Fits(kField), c.fits) << int(c.length);
  }
}

// A record takes exactly its stated size: a shorter stream or buffer is
// refused and the record keeps what it held.
TEST(FixedRecord, ShortRecordIsRefused) {
  static constexpr TRecordI32 kValue{4};
  TFixedRecord record(8);
  record.Put(kValue, 77);
  const TBytes held(record.Bytes().begin(), record.Bytes().end());

  const TBytes stored = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (size_t size : {size_t{0}, size_t{5}, size_t{7}}) {
    TMemoryStream stream(stored.data(), size);
    EXPECT_FALSE(record.ReadFrom(stream)) << size;
    EXPECT_FALSE(record.Assign(std::span<const uint8_t>(stored.data(), size))) << size;
    EXPECT_EQ(TBytes(record.Bytes().begin(), record.Bytes().end()), held) << size;
  }
  EXPECT_FALSE(record.Assign(stored));  // longer than stated

  TMemoryStream stream(stored.data(), stored.size());
  ASSERT_TRUE(record.ReadFrom(stream));
  EXPECT_EQ(stream.Position(), 8);
  EXPECT_EQ(record.Get(kValue), 0x08070605);
  TMemoryStream out;
  ASSERT_TRUE(record.WriteTo(out));
  EXPECT_EQ(out.Size(), 8);
}

// A field that lies outside the bytes it is used on is a fault of the
// layout: it raises, it neither reads nor writes.
TEST(FixedRecord, FieldOutsideTheRecordRaises) {
  TBytes bytes(6, 0);
  TRecordWriter writer(bytes);
  const TRecordReader reader(bytes);
  EXPECT_THROW(writer.Put(TRecordI32{3}, 1), std::out_of_range);
  EXPECT_THROW(reader.Get(TRecordI32{3}), std::out_of_range);
  EXPECT_THROW(writer.Put(TRecordText{4, 4}, "a"), std::out_of_range);
  EXPECT_THROW(reader.Get(TRecordU8{6}), std::out_of_range);
  EXPECT_NO_THROW(writer.Put(TRecordI32{2}, 1));
  EXPECT_EQ(bytes, (TBytes{0, 0, 1, 0, 0, 0}));
  const TRecordArray<TRecordU8> array{TRecordU8{0}, 2};
  EXPECT_THROW(array[2], std::out_of_range);
}

// A layout is accepted only when its fields follow each other from 0 to
// the record's end.
TEST(FixedRecord, LayoutMustCoverTheRecordInOrder) {
  static_assert(RecordLayoutTiles(9, {TRecordU8{0}, TRecordI32{1}, TRecordText{5, 4}}));
  struct TCase {
    const char* name;
    std::vector<TRecordField> fields;
    size_t size;
    bool tiles;
  };
  const std::vector<TCase> cases = {
      {"in order", {TRecordU8{0}, TRecordI32{1}, TRecordZero{5, 3}}, 8, true},
      {"gap", {TRecordU8{0}, TRecordI32{2}}, 6, false},
      {"overlap", {TRecordI32{0}, TRecordI32{3}}, 7, false},
      {"out of order", {TRecordI32{4}, TRecordI32{0}}, 8, false},
      {"short of the end", {TRecordI32{0}}, 5, false},
      {"past the end", {TRecordI32{0}, TRecordI32{4}}, 6, false},
      {"array", {TRecordArray<TRecordI32>{TRecordI32{0}, 2}, TRecordU8{8}}, 9, true},
  };
  for (const TCase& c : cases) EXPECT_EQ(RecordLayoutTiles(c.size, c.fields), c.tiles) << c.name;
}

}  // namespace
}  // namespace kiv
