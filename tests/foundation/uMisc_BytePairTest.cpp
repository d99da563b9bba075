#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/uMisc_BytePair.h"

namespace kiv {
namespace {

using Bytes = std::vector<uint8_t>;

std::unique_ptr<TMemoryStream> StreamOf(const Bytes& bytes) {
  return std::make_unique<TMemoryStream>(bytes);
}
Bytes BytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes Compress(const Bytes& bytes) {
  auto out = BytePairPackStream(StreamOf(bytes), false);
  EXPECT_TRUE(out);
  EXPECT_EQ(out->Position(), 0);
  return out->Bytes();
}

std::unique_ptr<TMemoryStream> Expand(const Bytes& bytes) {
  return BytePairPackStream(StreamOf(bytes), true);
}

void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}
void AppendU16(Bytes& out, uint32_t v) {
  Append(out, {uint8_t(v), uint8_t(v >> 8)});
}
void AppendU32(Bytes& out, uint32_t v) {
  Append(out, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

Bytes Header(uint32_t expandedSize) {
  Bytes header = {0x31, 0x50, 0x43, 0xFF, 1, 0, 0, 0};
  AppendU32(header, expandedSize);
  return header;
}

// The pair table of a block in which every code stands for itself: 127
// literals, the entry of code 127, 127 literals, the entry of code 255.
const Bytes kAllLiteralTable = {254, 127, 254, 255};

TEST(BytePairTest, EmptyInputIsTheHeaderAlone) {
  EXPECT_EQ(Compress({}), Header(0));
  auto back = Expand(Header(0));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Size(), 0);
}

TEST(BytePairTest, ABlockWithoutAPairSeenThreeTimesIsStoredPlain) {
  const Bytes data = BytesOf("abab-cdcd");
  Bytes expected = Header(9);
  Append(expected, kAllLiteralTable);
  AppendU16(expected, 9);
  Append(expected, data);
  EXPECT_EQ(Compress(data), expected);
  auto back = Expand(expected);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Bytes(), data);
}

// Worked by hand: "ab" and "cd" both occur three times; "ab" has the
// earlier pair slot (0xC21 before 0xCE3) and becomes code 255, then "cd"
// becomes 254. The neighbour counts after the two rounds leave no pair seen
// three times, so the block ends as FF FF FF FE FE FE. The table is a run of
// 127 literals, the entry of code 127, a run of 126 literals, the entry of
// code 254, then a run of one more pair code (255).
TEST(BytePairTest, EqualCountsTakeTheEarlierSlotAndNeighbourCountsFollow) {
  const Bytes data = BytesOf("abababcdcdcd");
  Bytes expected = Header(12);
  Append(expected, {254, 127, 253, 'c', 'd', 0, 'a', 'b'});
  AppendU16(expected, 6);
  Append(expected, {255, 255, 255, 254, 254, 254});
  EXPECT_EQ(Compress(data), expected);
  auto back = Expand(expected);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Bytes(), data);
}

TEST(BytePairTest, ABlockEndsAtTheByteThatMakes200DistinctValues) {
  Bytes data;
  for (int i = 0; i < 250; ++i) data.push_back(static_cast<uint8_t>(i));
  Bytes expected = Header(250);
  Append(expected, kAllLiteralTable);
  AppendU16(expected, 200);
  Append(expected, Bytes(data.begin(), data.begin() + 200));
  Append(expected, kAllLiteralTable);
  AppendU16(expected, 50);
  Append(expected, Bytes(data.begin() + 200, data.end()));
  EXPECT_EQ(Compress(data), expected);
}

TEST(BytePairTest, EqualBytesCompressThroughNestedPairs) {
  const Bytes data(8192, 'x');
  const Bytes packed = Compress(data);
  EXPECT_LT(packed.size(), 48u);
  auto back = Expand(packed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Bytes(), data);
}

TEST(BytePairTest, OldFormWithoutHeaderAndWithWordLengths) {
  // Expanded size 5, then one block: code 255 stands for "ab"; block length
  // as u32; the block FF 'c' FF.
  Bytes old;
  AppendU32(old, 5);
  Append(old, {254, 127, 254, 'a', 'b'});
  AppendU32(old, 3);
  Append(old, {255, 'c', 255});
  auto back = Expand(old);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Bytes(), BytesOf("abcab"));
  EXPECT_EQ(back->Position(), 0);
}

// A block whose pairs are all different except one pair repeated between
// fresh neighbours: replacing it brings in more new pairs than the pair table
// has slots left.
Bytes PairTableFiller(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<bool> used(199 * 199, false);
  Bytes bytes = {5};
  uint8_t prev = 5;
  while (bytes.size() < size) {
    if (bytes.size() % 20 == 0 && !used[prev * 199] && bytes.size() + 2 <= size) {
      used[prev * 199] = true;
      Append(bytes, {0, 1});
      prev = 1;
      continue;
    }
    auto next = static_cast<uint8_t>(2 + random() % 197);
    while (used[prev * 199 + next]) next = static_cast<uint8_t>(next == 198 ? 2 : next + 1);
    used[prev * 199 + next] = true;
    bytes.push_back(next);
    prev = next;
  }
  return bytes;
}

TEST(BytePairTest, RoundTripsVariedData) {
  std::mt19937 random(42);
  std::vector<std::pair<std::string, Bytes>> cases;
  for (size_t size : {1, 2, 3, 7, 100, 8191, 8192, 8193, 30000}) {
    Bytes noise(size), text, image;
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    static const char* words[] = {"the ", "engine ", "reads ", "scripts ", "\x82\xa0", "\r\n", "label "};
    while (text.size() < size) Append(text, BytesOf(words[random() % 7]));
    text.resize(size);
    for (size_t i = 0; i < size; ++i)
      image.push_back(static_cast<uint8_t>(i % 4 == 3 ? 255 : (i / 64) & 0xF0));
    cases.push_back({"noise " + std::to_string(size), noise});
    cases.push_back({"text " + std::to_string(size), text});
    cases.push_back({"image " + std::to_string(size), image});
  }
  cases.push_back({"pair table filler", PairTableFiller(2 * 8192, 1)});
  for (const auto& [name, data] : cases) {
    auto back = Expand(Compress(data));
    ASSERT_TRUE(back) << name;
    EXPECT_EQ(back->Bytes(), data) << name;
  }
}

TEST(BytePairTest, SourceIsReadFromItsFirstByte) {
  auto source = StreamOf(BytesOf("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
  source->Seek(0, TSeekOrigin::End);
  auto packed = BytePairPackStream(std::move(source), false);
  ASSERT_TRUE(packed);
  packed->Seek(0, TSeekOrigin::End);
  auto back = BytePairPackStream(std::move(packed), true);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Size(), 32);
  EXPECT_FALSE(BytePairPackStream(nullptr, true));
  EXPECT_FALSE(BytePairPackStream(nullptr, false));
}

// Blocks that end short of the stated size give a stream of that size
// whose missing tail is zeros.
TEST(BytePairTest, ShortStreamsAreFilledWithZeros) {
  struct Case {
    const char* name;
    Bytes bytes;
    Bytes expected;
  };
  std::vector<Case> cases;
  {
    Bytes b = Header(6);
    Append(b, kAllLiteralTable);
    AppendU16(b, 3);
    Append(b, {'a', 'b', 'c'});
    cases.push_back({"one short block", b, {'a', 'b', 'c', 0, 0, 0}});
  }
  cases.push_back({"header alone", Header(5), Bytes(5, 0)});
  {
    Bytes b = {4, 0, 0, 0};  // the old form: u32 block lengths
    Append(b, kAllLiteralTable);
    Append(b, {1, 0, 0, 0, 'z'});
    cases.push_back({"old form", b, {'z', 0, 0, 0}});
  }
  const Bytes good = Compress(BytesOf("abcabcabcabcabcabc-xyzxyzxyzxyz"));
  cases.push_back({"cut after the header", Bytes(good.begin(), good.begin() + 12), Bytes(31, 0)});
  for (const Case& c : cases) {
    auto back = Expand(c.bytes);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(back->Bytes(), c.expected) << c.name;
  }
  // The stated size stays bounded by the cap.
  EXPECT_FALSE(Expand(Header(0x4000001)));
}

TEST(BytePairTest, MalformedStreamsExpandToNothing) {
  const Bytes good = Compress(BytesOf("abcabcabcabcabcabc-xyzxyzxyzxyz"));
  auto tableOnly = Header(3);
  Append(tableOnly, kAllLiteralTable);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"shorter than a size", {1, 0}},     {"header cut short", Bytes(good.begin(), good.begin() + 8)},
      {"above 64 MiB", Header(0x4000001)}, {"table cut short", Bytes(good.begin(), good.begin() + 14)},
      {"no block length", tableOnly},
  };
  // Each cut of the good stream inside its block is a failure too.
  for (size_t cut = 13; cut < good.size(); ++cut)
    cases.push_back({"cut", Bytes(good.begin(), good.begin() + cut)});
  {
    Bytes b = Header(3);
    Append(b, {200, 200});  // literal runs past code 255
    cases.push_back({"table past code 255", b});
  }
  {
    Bytes b = Header(3);
    Append(b, {254, 127, 254, 255});
    AppendU16(b, 10);  // block longer than the source
    Append(b, {'a', 'b', 'c'});
    cases.push_back({"block past the source", b});
  }
  {
    Bytes b = Header(2);
    Append(b, kAllLiteralTable);
    AppendU16(b, 3);  // writes more than the expanded size
    Append(b, {'a', 'b', 'c'});
    cases.push_back({"write past the expanded size", b});
  }
  // Codes 254 and 255 stand for each other: an endless descent that only
  // the stack bound stops.
  const Bytes cycleTable = {253, 126, 254, 255, 'x', 0, 254, 'y'};
  // Code 255 is "a" followed by itself: endless output.
  const Bytes selfTable = {253, 126, 254, 254, 0, 'a', 255};
  for (const Bytes* table : {&cycleTable, &selfTable}) {
    Bytes b = Header(1000);
    Append(b, *table);
    AppendU16(b, 1);
    b.push_back(255);
    cases.push_back({"endless pair code", b});
    // The same table with a plain block byte is well-formed.
    Bytes control = Header(1);
    Append(control, *table);
    AppendU16(control, 1);
    control.push_back('q');
    auto back = Expand(control);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Bytes(), BytesOf("q"));
  }
  for (const auto& c : cases) EXPECT_FALSE(Expand(c.bytes)) << c.name << " " << c.bytes.size();
}

}  // namespace
}  // namespace kiv
