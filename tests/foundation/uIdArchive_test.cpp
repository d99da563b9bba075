#include "foundation/uIdArchive.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/SjisLiteral.h"
#include "support/TempDir.h"

namespace kiv {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}
std::string TextOf(const TMemoryStream& stream) {
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}
void PutU32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void SetU32(Bytes& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// --- Test-side writer of ID archives ---------------------------------------
//
// Header (256 bytes): u32 compression flag (1: every entry byte-pair
// compressed), "QDA0", u32 entry count, 244 unused bytes. Then one 268-byte
// entry per item: u32 data position, u32 stored size, u32 data size, a
// zero-terminated 256-byte name. Then the data.

constexpr size_t kHeader = 256;
constexpr size_t kEntry = 268;

struct TEntry {
  std::string name;
  Bytes stored;       // the bytes written at the data position
  uint32_t dataSize;  // the plain size, or the expanded size
};

TEntry Plain(std::string name, const std::string& data) {
  return {std::move(name), BytesOf(data), static_cast<uint32_t>(data.size())};
}
TEntry Packed(std::string name, Bytes stored, uint32_t dataSize) {
  return {std::move(name), std::move(stored), dataSize};
}

// The field offsets of entry I, for damaging an archive after writing it.
size_t PositionField(size_t i) {
  return kHeader + i * kEntry;
}
size_t StoredSizeField(size_t i) {
  return kHeader + i * kEntry + 4;
}
size_t DataSizeField(size_t i) {
  return kHeader + i * kEntry + 8;
}

Bytes Archive(uint32_t flag, const std::vector<TEntry>& entries) {
  Bytes out;
  PutU32(out, flag);
  Append(out, BytesOf("QDA0"));
  PutU32(out, static_cast<uint32_t>(entries.size()));
  out.resize(kHeader, 0xCC);  // the unused part: never read
  size_t position = kHeader + entries.size() * kEntry;
  for (const TEntry& e : entries) {
    PutU32(out, static_cast<uint32_t>(position));
    PutU32(out, static_cast<uint32_t>(e.stored.size()));
    PutU32(out, e.dataSize);
    Bytes name(256, 0);
    std::copy(e.name.begin(), e.name.begin() + std::min<size_t>(e.name.size(), 256), name.begin());
    Append(out, name);
    position += e.stored.size();
  }
  for (const TEntry& e : entries) Append(out, e.stored);
  return out;
}

// --- Test-side writer of compressed blocks ----------------------------------
//
// A block: the pair table for codes 0..255 in run form, a u32 block length,
// the block bytes. In the table a count byte n above 127 skips n - 127
// literal codes and is followed by one entry (unless code 256 is reached);
// a count byte n up to 127 is followed by n + 1 entries. An entry is the
// code's left byte, then its right byte when the left byte is not the code.

using TPairs = std::map<int, std::pair<uint8_t, uint8_t>>;

Bytes PairTable(const TPairs& pairs) {
  Bytes out;
  int c = 0;
  while (c < 256) {
    if (!pairs.count(c)) {
      int run = 0;
      while (c + run < 256 && run < 127 && !pairs.count(c + run)) ++run;
      out.push_back(static_cast<uint8_t>(127 + run));
      c += run;
      if (c == 256) break;
    } else {
      out.push_back(0);
    }
    auto it = pairs.find(c);
    if (it == pairs.end()) {
      out.push_back(static_cast<uint8_t>(c));
    } else {
      out.push_back(it->second.first);
      out.push_back(it->second.second);
    }
    ++c;
  }
  return out;
}

Bytes Block(const TPairs& pairs, const Bytes& codes) {
  Bytes out = PairTable(pairs);
  PutU32(out, static_cast<uint32_t>(codes.size()));
  Append(out, codes);
  return out;
}

std::unique_ptr<TMemoryStream> Extract(const Bytes& archive, std::string_view id) {
  TMemoryStream stream(archive);
  return ExtractIdArchiveEntry(stream, id);
}

// The message of the EQDAError raised by Extract, or "(none)".
std::string ErrorOf(const Bytes& archive, std::string_view id) {
  try {
    Extract(archive, id);
  } catch (const EQDAError& e) {
    return e.what();
  }
  return "(none)";
}

const std::string kNotAnArchive = test::ToSjis("このデータは読み込めるアーカイブではありません");
std::string NotFound(const std::string& id) {
  return test::ToSjis("アーカイブ内には指定されたID '") + id + test::ToSjis("' を持つデータが見つかりません");
}

TEST(IdArchiveTest, WriterPutsTheFieldsAtTheirOffsets) {
  const Bytes a = Archive(1, {Plain("Ab", "xyz")});
  ASSERT_EQ(a.size(), kHeader + kEntry + 3);
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 12), (Bytes{1, 0, 0, 0, 'Q', 'D', 'A', '0', 1, 0, 0, 0}));
  EXPECT_EQ(Bytes(a.begin() + 256, a.begin() + 270),
            (Bytes{0x0C, 0x02, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 'A', 'b'}));
  EXPECT_EQ(a[270], 0);
  // The all-literal table: 127 literals, code 127, 127 literals, code 255.
  EXPECT_EQ(PairTable({}), (Bytes{254, 127, 254, 255}));
}

TEST(IdArchiveTest, FindsAnEntryByIdInAnyLetterCase) {
  const std::string wide = test::ToSjis("ＢＧ．ｂｍｐ");       // full-width capitals
  const std::string wideLower = test::ToSjis("ｂｇ．ｂｍｐ");  // and their lower case
  const std::string katakanaA = test::ToSjis("ア");            // 83 41: trail byte "A"
  const std::string longName(256, 'N');                        // fills the name field
  const Bytes archive = Archive(0, {Plain("title.BMP", "title"), Plain(wide, "wide"),
                                    Plain(katakanaA, "kana"), Plain(longName, "long")});
  struct TCase {
    std::string id;
    std::optional<std::string> data;
  };
  const TCase cases[] = {
      {"title.BMP", "title"},
      {"TITLE.bmp", "title"},
      {"Title.Bmp", "title"},
      {wideLower, "wide"},
      {wide, "wide"},
      {katakanaA, "kana"},
      {"\x83\x61", std::nullopt},  // the trail byte is not a letter
      {"title", std::nullopt},
      {"title.bmp ", std::nullopt},
      {"", std::nullopt},
      {std::string(256, 'n'), "long"},
      {std::string(255, 'n'), std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.id);
    if (c.data) {
      auto got = Extract(archive, c.id);
      ASSERT_TRUE(got);
      EXPECT_EQ(TextOf(*got), *c.data);
      EXPECT_EQ(got->Position(), 0);
    } else {
      EXPECT_EQ(ErrorOf(archive, c.id), NotFound(c.id));
    }
  }
}

TEST(IdArchiveTest, TheFirstOfEqualNamesWins) {
  const Bytes archive = Archive(0, {Plain("other", "-"), Plain("Pic", "first"), Plain("PIC", "second")});
  EXPECT_EQ(TextOf(*Extract(archive, "pic")), "first");
}

TEST(IdArchiveTest, DataPositionZeroCountsAsNotFound) {
  // Even when a later entry has the same name: the first one decides.
  Bytes archive = Archive(0, {Plain("pic", "first"), Plain("pic", "second")});
  SetU32(archive, PositionField(0), 0);
  EXPECT_EQ(ErrorOf(archive, "pic"), NotFound("pic"));
}

TEST(IdArchiveTest, PlainEntriesAreTheStoredBytes) {
  // Any flag but 1 means plain, even for bytes that look like a block.
  const Bytes lookalike = Block({}, BytesOf("abc"));
  const std::string raw(lookalike.begin(), lookalike.end());
  for (uint32_t flag : {0u, 2u, 0x100u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(flag);
    const Bytes archive = Archive(flag, {Plain("a", "hello"), Plain("empty", ""), Plain("raw", raw)});
    EXPECT_EQ(TextOf(*Extract(archive, "a")), "hello");
    EXPECT_EQ(Extract(archive, "empty")->Size(), 0);
    EXPECT_EQ(TextOf(*Extract(archive, "raw")), raw);
  }
}

TEST(IdArchiveTest, TheDataPositionIsWhereverTheEntrySays) {
  // The stored size of a plain entry is not used; positions may point
  // anywhere in the file, also into the table.
  Bytes archive = Archive(0, {Plain("a", "0123456789"), Plain("b", "xy")});
  SetU32(archive, PositionField(1), static_cast<uint32_t>(archive.size() - 10));
  SetU32(archive, StoredSizeField(1), 0xFFFFFFFF);
  SetU32(archive, DataSizeField(1), 4);
  EXPECT_EQ(TextOf(*Extract(archive, "b")), "2345");
  SetU32(archive, PositionField(1), 4);
  EXPECT_EQ(TextOf(*Extract(archive, "b")), "QDA0");
}

TEST(IdArchiveTest, ReadsFromTheStartOfTheStreamWhateverItsPosition) {
  TMemoryStream stream(Archive(0, {Plain("a", "hello")}));
  stream.Seek(100, TSeekOrigin::Begin);
  EXPECT_EQ(TextOf(*ExtractIdArchiveEntry(stream, "A")), "hello");
  stream.Seek(0, TSeekOrigin::End);
  EXPECT_EQ(TextOf(*ExtractIdArchiveEntry(stream, "A")), "hello");
}

TEST(IdArchiveTest, CompressedEntriesExpand) {
  // 0xF0 = "ab", 0xF1 = 0xF0 0xF0 (nested); the second block has a table of
  // its own in which 0xF0 is a literal again.
  Bytes twoBlocks = Block({{0xF0, {'a', 'b'}}, {0xF1, {0xF0, 0xF0}}}, {0xF1, 'c', 0xF0, 0xF1});
  Append(twoBlocks, Block({}, {0xF0, 'z'}));
  // Pair codes at both ends of the code range, in a run of three.
  const Bytes edges = Block({{0, {'x', 'y'}}, {1, {0, 0}}, {2, {1, '!'}}, {255, {2, 2}}}, {255, 0});
  // A block longer than a u16 length could state.
  const Bytes longRun = Block({}, Bytes(70000, 'q'));
  const Bytes archive = Archive(1, {Packed("two", twoBlocks, 13), Packed("edges", edges, 12),
                                    Packed("long", longRun, 70000), Packed("empty", {}, 0)});
  EXPECT_EQ(TextOf(*Extract(archive, "TWO")), "ababcababab\xF0z");
  EXPECT_EQ(TextOf(*Extract(archive, "edges")), "xyxy!xyxy!xy");
  EXPECT_EQ(TextOf(*Extract(archive, "long")), std::string(70000, 'q'));
  EXPECT_EQ(Extract(archive, "empty")->Size(), 0);
}

TEST(IdArchiveTest, NotAnArchive) {
  const Bytes good = Archive(0, {Plain("a", "hello")});
  for (size_t i = 4; i < 8; ++i) {
    SCOPED_TRACE(i);
    Bytes bad = good;
    bad[i] ^= 0x20;
    EXPECT_EQ(ErrorOf(bad, "a"), kNotAnArchive);
  }
  EXPECT_EQ(ErrorOf({}, "a"), kNotAnArchive);
  EXPECT_TRUE(IsIdArchive(good.data()));
  EXPECT_FALSE(IsIdArchive(nullptr));
}

TEST(IdArchiveTest, AnArchiveWithoutEntriesHasNoId) {
  EXPECT_EQ(ErrorOf(Archive(1, {}), "a"), NotFound("a"));
}

TEST(IdArchiveTest, TruncatedFilesFailAtEverySection) {
  const Bytes full = Archive(0, {Plain("a", "hello"), Plain("b", "world!")});
  const size_t tableEnd = kHeader + 2 * kEntry;
  const size_t aEnd = tableEnd + 5;
  ASSERT_EQ(full.size(), aEnd + 6);
  for (size_t cut : {size_t{0}, size_t{3}, size_t{4}, size_t{7}, size_t{8}, size_t{11}, size_t{12},
                     kHeader - 1, kHeader, kHeader + 12, kHeader + kEntry - 1, kHeader + kEntry, tableEnd - 1,
                     tableEnd, tableEnd + 2, aEnd, full.size() - 1}) {
    SCOPED_TRACE(cut);
    const Bytes cutFile(full.begin(), full.begin() + cut);
    EXPECT_EQ(ErrorOf(cutFile, "b"), kNotAnArchive);
    if (cut >= aEnd)
      EXPECT_EQ(TextOf(*Extract(cutFile, "a")), "hello");
    else
      EXPECT_EQ(ErrorOf(cutFile, "a"), kNotAnArchive);
  }
}

TEST(IdArchiveTest, FieldsBeyondTheFileFail) {
  const Bytes plain = Archive(0, {Plain("a", "hello")});
  const uint32_t end = static_cast<uint32_t>(plain.size());
  const Bytes packedBlock = Block({{0x80, {'h', 'i'}}}, {0x80, 0x80});
  const Bytes packed = Archive(1, {Packed("a", packedBlock, 4)});
  struct TCase {
    const char* what;
    const Bytes* base;
    size_t field;
    uint32_t value;
  };
  const TCase cases[] = {
      {"count one more", &plain, 8, 2},
      {"count huge", &plain, 8, 0xFFFFFFFF},
      {"count times entry size wraps 32 bits", &plain, 8, 0x00F4898E},
      {"position at the end", &plain, PositionField(0), end},
      {"position one byte late", &plain, PositionField(0), end - 4},
      {"position huge", &plain, PositionField(0), 0xFFFFFFFF},
      {"size one more", &plain, DataSizeField(0), 6},
      {"size huge", &plain, DataSizeField(0), 0xFFFFFFFF},
      {"stored size one more", &packed, StoredSizeField(0), static_cast<uint32_t>(packedBlock.size() + 1)},
      {"stored size huge", &packed, StoredSizeField(0), 0xFFFFFFFF},
      {"packed position huge", &packed, PositionField(0), 0xFFFFFFFF},
      {"expanded size above 64 MiB", &packed, DataSizeField(0), 0x4000001},
      {"expanded size huge", &packed, DataSizeField(0), 0xFFFFFFFF},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = *c.base;
    SetU32(bad, c.field, c.value);
    EXPECT_EQ(ErrorOf(bad, "a"), kNotAnArchive);
  }
  // An empty entry may sit at the very end; past it is beyond the file.
  Bytes empty = Archive(0, {Plain("a", "")});
  SetU32(empty, PositionField(0), static_cast<uint32_t>(empty.size()));
  EXPECT_EQ(Extract(empty, "a")->Size(), 0);
  SetU32(empty, PositionField(0), static_cast<uint32_t>(empty.size() + 1));
  EXPECT_EQ(ErrorOf(empty, "a"), kNotAnArchive);
}

TEST(IdArchiveTest, DamagedCompressedDataFails) {
  const Bytes literal = PairTable({});
  auto with = [](Bytes head, const Bytes& tail) {
    Append(head, tail);
    return head;
  };
  Bytes lengthCut = literal;
  Append(lengthCut, {3, 0});
  Bytes blockCut = literal;
  PutU32(blockCut, 10);
  Append(blockCut, BytesOf("abc"));
  // An expanded size that reads as the byte-pair magic ("1PC" 0xFF) must not
  // make the entry's first bytes count as a header with a smaller size.
  Bytes fakeHeader;
  PutU32(fakeHeader, 0);
  PutU32(fakeHeader, 3);
  Append(fakeHeader, Block({}, BytesOf("abc")));
  struct TCase {
    const char* what;
    Bytes stored;
    uint32_t size;
  };
  const TCase cases[] = {
      {"table cut short", {254}, 3},
      {"table past code 255", {255, 128, 255}, 3},
      {"length cut short", lengthCut, 3},
      {"block beyond the stored bytes", blockCut, 3},
      {"more bytes than the size", Block({}, BytesOf("abc")), 2},
      {"pair codes in a cycle", Block({{200, {201, 'x'}}, {201, {200, 'y'}}}, {200}), 1000},
      {"a second block cut short", with(Block({}, BytesOf("abc")), {254, 127}), 3},
      {"size reading as the magic", fakeHeader, 0xFF435031},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(Archive(1, {Packed("a", c.stored, c.size)}), "a"), kNotAnArchive);
  }
}

// Blocks that end short of the entry's size leave the rest of it zero, as
// in every byte-pair stream.
TEST(IdArchiveTest, ShortCompressedDataEndsInZeros) {
  const std::pair<Bytes, Bytes> cases[] = {
      {{}, {0, 0, 0}},
      {Block({}, BytesOf("abc")), {'a', 'b', 'c', 0}},
  };
  for (const auto& [stored, expected] : cases) {
    TMemoryStream source(stored);
    auto out = IdArchiveExpandStream(source, static_cast<uint32_t>(expected.size()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Bytes(), expected);
  }
}

TEST(IdArchiveTest, ExpandStreamReadsFromThePositionToTheEnd) {
  TMemoryStream source(BytesOf("skip"));
  source.Seek(0, TSeekOrigin::End);
  const Bytes block = Block({{0x90, {'o', 'k'}}}, {0x90, '!'});
  source.WriteBuffer(block.data(), block.size());
  source.Seek(4, TSeekOrigin::Begin);
  auto out = IdArchiveExpandStream(source, 3);
  ASSERT_TRUE(out);
  EXPECT_EQ(TextOf(*out), "ok!");
  EXPECT_EQ(out->Position(), 0);
}

TEST(IdArchiveTest, LoadsAnEntryFromAFile) {
  test::TTempDir dir;
  const Bytes bytes = Archive(0, {Plain("Logo", "BM..")});
  const std::string archive = dir.Write("pics.qda", std::string(bytes.begin(), bytes.end())).string();
  const std::string broken = dir.Write("broken.qda", "not an archive").string();
  EXPECT_EQ(TextOf(*LoadIdArchiveEntry(archive, "LOGO")), "BM..");
  try {
    LoadIdArchiveEntry(archive, "none");
    ADD_FAILURE() << "no error";
  } catch (const EQDAError& e) {
    EXPECT_EQ(e.what(), NotFound("none"));
  }
  try {
    LoadIdArchiveEntry(broken, "Logo");
    ADD_FAILURE() << "no error";
  } catch (const EQDAError& e) {
    EXPECT_EQ(e.what(), kNotAnArchive);
  }
  const std::string missing = (dir.Path() / "missing.qda").string();
  try {
    LoadIdArchiveEntry(missing, "Logo");
    ADD_FAILURE() << "no error";
  } catch (const EQDAError& e) {
    EXPECT_EQ(e.what(), missing + test::ToSjis("が、見つかりません"));
  }
}

}  // namespace
}  // namespace kiv
