/*
 * Tests THashTable, a name-to-blob table whose keys ignore letter case. It loads files assembled
 * here byte by byte and also saves and reloads its own output. WriteHashFile builds the on-disk
 * form: a 16-byte version text, then four 4-byte little-endian fields (bucket count, entry count,
 * data size and packed size). After them comes a body of per-bucket name records and then the blob
 * data, wrapped in byte-pair blocks and scrambled with kHashFileSeed. Damaged and cut files check
 * that a refused load leaves the table empty, and that a wrong version or bucket count throws
 * EHashTableError.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataFormatConstants.h"
#include "foundation/uHashTable.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Sjis.h"
#include "support/TempDir.h"

namespace kiv {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low width bytes of v, least significant first.
void Put(Bytes& out, uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put(Bytes& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
}

struct TFixtureEntry {
  std::string name;  // as stored (lowered)
  // Start of the entry's blob in the data area. No size is stored; a blob runs to the next blob's
  // start.
  uint64_t offset;
};

struct TFixture {
  std::string version = "HashVer1.3";
  uint32_t buckets = 256;
  std::vector<TFixtureEntry> entries;
  Bytes data;
  // Overrides of the header fields, for broken files.
  int64_t entryCount = -1;
  int64_t dataSize = -1;
};

// Writes a hash-table file from the format description: each entry in the
// bucket of its name; the body as byte-pair blocks whose pair tables leave
// every code literal (stored bytes), then block-scrambled.
Bytes WriteHashFile(const TFixture& f) {
  // Only version texts containing "1.3" carry a 4-byte second hash after each record; "HashVer1.2"
  // leaves it out.
  const bool secondHashes = f.version.find("1.3") != std::string::npos;
  std::vector<std::vector<const TFixtureEntry*>> buckets(f.buckets);
  // Entries go to bucket StringHash(name) mod the bucket count, so the name must already be
  // lowered to land where lookups search.
  for (const auto& e : f.entries) buckets[StringHash(e.name) % f.buckets].push_back(&e);
  Bytes body;
  for (const auto& bucket : buckets) {
    // Each bucket holds a 2-byte entry count, then per entry a 2-byte name length, the name, an
    // 8-byte offset and, for 1.3, the second hash.
    Put(body, bucket.size(), 2);
    for (const auto* e : bucket) {
      Put(body, e->name.size(), 2);
      Put(body, e->name);
      Put(body, e->offset, 8);
      if (secondHashes) Put(body, THashTable::SecondHash(e->name), 4);
    }
  }
  body.insert(body.end(), f.data.begin(), f.data.end());

  // A constant stream header, followed by the body's length in 4 bytes.
  Bytes packed = {0x31, 0x50, 0x43, 0xFF, 1, 0, 0, 0};
  Put(packed, body.size(), 4);
  // Blocks hold at most 60000 bytes, e.g. a 130000-byte body gives 60000, 60000 and 10000. Each
  // block is a constant 4-byte pair table, a 2-byte length, then the bytes as they are.
  for (size_t at = 0; at < body.size(); at += 60000) {
    const size_t n = std::min<size_t>(60000, body.size() - at);
    packed.insert(packed.end(), {254, 127, 254, 255});
    Put(packed, n, 2);
    packed.insert(packed.end(), body.begin() + at, body.begin() + at + n);
  }
  // Uses the seed the loader uses. Passing true instead undoes the scrambling, as
  // EmptyTableSavesOnlyBucketSizes does.
  ScrambleBuffer(packed.data(), packed.size(), false, kHashFileSeed);

  // The version field is zeroed first, so a shorter text is zero-padded; the four header fields
  // follow it.
  Bytes file(16, 0);
  std::memcpy(file.data(), f.version.data(), f.version.size());
  Put(file, f.buckets, 4);
  Put(file, f.entryCount >= 0 ? f.entryCount : f.entries.size(), 4);
  Put(file, f.dataSize >= 0 ? f.dataSize : f.data.size(), 4);
  Put(file, packed.size(), 4);
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

// Three names with 2-byte blobs back to back, and one empty blob at the end.
TFixture ThreeNames() {
  TFixture f;
  // Offsets 0, 2 and 4 give each named blob two bytes. "empty" starts at 6, the end of the data,
  // so its blob is empty.
  f.entries = {{"cg\\bg01.png", 0}, {"script\\start.s", 2}, {"voice\\v001.ogg", 4}, {"empty", 6}};
  // Holds 1, 2 and 3 as little-endian 16-bit values.
  f.data = {1, 0, 2, 0, 3, 0};
  return f;
}

bool Load(THashTable& table, const Bytes& file) {
  TMemoryStream stream(file.data(), file.size());
  return table.LoadFromStream(&stream);
}

Bytes Save(const THashTable& table) {
  TMemoryStream stream;
  EXPECT_TRUE(table.SaveToStream(&stream));
  return stream.Bytes();
}

// Starts at 0xFFFF so that a failed read also shows up in the returned value.
uint16_t ReadU16(THashTable& table, const std::string& name) {
  uint16_t value = 0xFFFF;
  EXPECT_TRUE(table.Read(name, &value, 2)) << name;
  return value;
}

TEST(THashTableTest, SecondHashWeighsEachByteByItsPosition) {
  EXPECT_EQ(THashTable::SecondHash(""), 0u);
  // Each byte is weighed by 230 minus its position: 'a' (97) times 230, then 'b' (98) times 229.
  EXPECT_EQ(THashTable::SecondHash("a"), 97u * 230u);
  EXPECT_EQ(THashTable::SecondHash("ab"), 97u * 230u + 98u * 229u);
}

TEST(THashTableTest, Version12And13FilesAnswerTheSameLookups) {
  // Both versions, with any letter case in the version text, must load into the same lookups.
  for (const char* version : {"HashVer1.2", "HashVer1.3", "HASHVER1.3", "hashver1.2"}) {
    TFixture f = ThreeNames();
    f.version = version;
    THashTable table(256);
    ASSERT_TRUE(Load(table, WriteHashFile(f))) << version;
    EXPECT_EQ(table.Count(), 4);
    EXPECT_EQ(ReadU16(table, "cg\\bg01.png"), 1);
    EXPECT_EQ(ReadU16(table, "SCRIPT\\Start.s"), 2);
    EXPECT_EQ(ReadU16(table, "voice\\V001.OGG"), 3);
    // Blob sizes run to the next blob; the last to the end of the data.
    EXPECT_EQ(table.Find("voice\\v001.ogg")->size(), 2u);
    EXPECT_EQ(table.Find("empty")->size(), 0u);
    EXPECT_FALSE(table.Find("missing.png"));
    uint16_t value;
    // A read fails when the blob is shorter than asked. Asking for zero bytes of the empty blob,
    // with no destination, succeeds.
    EXPECT_FALSE(table.Read("empty", &value, 2));  // shorter than asked
    EXPECT_TRUE(table.Read("empty", nullptr, 0));
  }
}

TEST(THashTableTest, SaveThenLoadGivesTheSameLookups) {
  THashTable table(512);
  for (int i = 0; i < 300; ++i) {
    const std::string name = "Folder\\File" + std::to_string(i) + ".PNG";
    const auto value = static_cast<uint16_t>(i * 3);
    ASSERT_TRUE(table.Add(name, &value, 2));
  }
  const Bytes file = Save(table);
  // A saved table carries "HashVer1.3", zero-padded to 16 bytes.
  EXPECT_EQ(std::string(file.begin(), file.begin() + 16), std::string("HashVer1.3\0\0\0\0\0\0", 16));
  THashTable back(512);
  ASSERT_TRUE(Load(back, file));
  EXPECT_EQ(back.Count(), 300);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(ReadU16(back, "folder\\file" + std::to_string(i) + ".png"), i * 3);
}

TEST(THashTableTest, NamesDifferingInLetterCaseAreOneKey) {
  THashTable table(256);
  const uint32_t first = 1, second = 2;
  ASSERT_TRUE(table.Add("System\\Etc\\Game.DAT", &first, 4));
  ASSERT_TRUE(table.Add("system\\etc\\game.dat", &second, 4));
  EXPECT_EQ(table.Count(), 1);
  uint32_t value = 0;
  ASSERT_TRUE(table.Read("SYSTEM\\ETC\\GAME.DAT", &value, 4));
  // The second Add overwrote the first, so the later value wins.
  EXPECT_EQ(value, 2u);
  // Two-byte characters are not letters: a katakana whose second byte is "A"
  // stays a different name from the one with "a".
  ASSERT_TRUE(table.Add("\x83\x41", &first, 4));
  EXPECT_FALSE(table.Find("\x83\x61"));
}

TEST(THashTableTest, OverwritingKeepsCountsAndOffsets) {
  THashTable table(256);
  const uint16_t a = 10, b = 20, a2 = 11;
  ASSERT_TRUE(table.Add("a", &a, 2));
  ASSERT_TRUE(table.Add("b", &b, 2));
  const uint8_t* before = table.Find("a")->data();
  ASSERT_TRUE(table.Add("A", &a2, 2));
  EXPECT_EQ(table.Count(), 2);
  // A same-size overwrite reuses the blob in place: the data size stays 4 and the pointer is
  // unchanged.
  EXPECT_EQ(table.DataSize(), 4);
  EXPECT_EQ(table.Find("a")->data(), before);
  EXPECT_EQ(ReadU16(table, "a"), 11);
  EXPECT_EQ(ReadU16(table, "b"), 20);
}

TEST(THashTableTest, GrowingABlobLeavesItsNeighboursWhole) {
  THashTable table(256);
  const uint16_t a = 10, b = 20;
  ASSERT_TRUE(table.Add("a", &a, 2));
  ASSERT_TRUE(table.Add("b", &b, 2));
  ASSERT_TRUE(table.Find("a"));  // now among the recent lookups
  const uint8_t bigger[6] = {1, 2, 3, 4, 5, 6};
  // A 6-byte value replaces a 2-byte one. b's bytes must survive, and all 6 new bytes of a must
  // read back.
  ASSERT_TRUE(table.Add("a", bigger, 6));
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(ReadU16(table, "b"), 20);
  uint8_t read[6] = {};
  ASSERT_TRUE(table.Read("a", read, 6));
  EXPECT_EQ(std::memcmp(read, bigger, 6), 0);
  // The same after a save and a load.
  THashTable back(256);
  ASSERT_TRUE(Load(back, Save(table)));
  EXPECT_EQ(ReadU16(back, "b"), 20);
  ASSERT_TRUE(back.Read("a", read, 6));
  EXPECT_EQ(std::memcmp(read, bigger, 6), 0);
}

TEST(THashTableTest, EmptyBlobsStayEmptyAndApartFromTheirNeighbours) {
  // Saved by this table: an empty blob added before a full one.
  THashTable table(256);
  const uint16_t y = 0x2222, x = 0x3333;
  ASSERT_TRUE(table.Add("x", nullptr, 0));
  ASSERT_TRUE(table.Add("y", &y, 2));
  THashTable back(256);
  ASSERT_TRUE(Load(back, Save(table)));
  ASSERT_TRUE(back.Find("x"));
  EXPECT_EQ(back.Find("x")->size(), 0u);
  // Giving the reloaded empty blob two bytes must not land on y's data.
  ASSERT_TRUE(back.Add("x", &x, 2));
  EXPECT_EQ(ReadU16(back, "y"), 0x2222);
  EXPECT_EQ(ReadU16(back, "x"), 0x3333);

  // Written elsewhere: two entries starting at the same offset. Neither
  // write may land on the other's bytes.
  TFixture f;
  // p and q share offset 0. After p is given 7, q must still read 1.
  f.entries = {{"p", 0}, {"q", 0}};
  f.data = {1, 0};
  THashTable shared(256);
  ASSERT_TRUE(Load(shared, WriteHashFile(f)));
  const uint16_t p = 7;
  ASSERT_TRUE(shared.Add("p", &p, 2));
  EXPECT_EQ(ReadU16(shared, "q"), 1);
  EXPECT_EQ(ReadU16(shared, "p"), 7);
}

TEST(THashTableTest, EmptyTableSavesOnlyBucketSizes) {
  THashTable table(256);
  const Bytes file = Save(table);
  ASSERT_GE(file.size(), 32u);
  Bytes fields(file.begin() + 16, file.begin() + 28);
  EXPECT_EQ(fields, Bytes({0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // 256 buckets, 0 entries, 0 data
  Bytes body(file.begin() + 32, file.end());
  // Unscrambling and expanding the body shows it holds only the 256 two-byte bucket counts, all
  // zero.
  ScrambleBuffer(body.data(), body.size(), true, kHashFileSeed);
  auto expanded = BytePairPackStream(std::make_unique<TMemoryStream>(body), true);
  ASSERT_TRUE(expanded);
  EXPECT_EQ(expanded->Bytes(), Bytes(512, 0));
  THashTable back(256);
  ASSERT_TRUE(Load(back, file));
  EXPECT_EQ(back.Count(), 0);
}

TEST(THashTableTest, WrongVersionOrBucketCountRaises) {
  TFixture wrongVersion = ThreeNames();
  wrongVersion.version = "HashVer1.4";
  THashTable table(256);
  // The load throws rather than returning false. The message is compared as Shift-JIS bytes.
  try {
    Load(table, WriteHashFile(wrongVersion));
    FAIL() << "no exception";
  } catch (const EHashTableError& e) {
    // "ファイルヘッダが異なります"
    EXPECT_STREQ(e.what(),
                 "\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x77\x83\x62\x83\x5F\x82\xAA\x88\xD9\x82\xC8\x82\xE8"
                 "\x82\xDC\x82\xB7");
  }
  THashTable big(512);
  try {
    Load(big, WriteHashFile(ThreeNames()));
    FAIL() << "no exception";
  } catch (const EHashTableError& e) {
    // "ハッシュテーブルの大きさが異なります"
    EXPECT_STREQ(e.what(),
                 "\x83\x6E\x83\x62\x83\x56\x83\x85\x83\x65\x81\x5B\x83\x75\x83\x8B\x82\xCC\x91\xE5\x82\xAB"
                 "\x82\xB3\x82\xAA\x88\xD9\x82\xC8\x82\xE8\x82\xDC\x82\xB7");
  }
  // The throwing load leaves the table empty.
  EXPECT_EQ(big.Count(), 0);
}

TEST(THashTableTest, InconsistentOrShortFilesAreRefused) {
  std::vector<std::pair<std::string, Bytes>> cases;
  {
    TFixture f = ThreeNames();
    // Offset 7 lies past the 6 data bytes.
    f.entries[1].offset = 7;  // past the data
    cases.push_back({"offset past the data", WriteHashFile(f)});
  }
  {
    TFixture f = ThreeNames();
    f.entryCount = 3;
    cases.push_back({"fewer entries in the header", WriteHashFile(f)});
  }
  {
    TFixture f = ThreeNames();
    f.entryCount = 5;
    cases.push_back({"more entries in the header", WriteHashFile(f)});
  }
  {
    TFixture f = ThreeNames();
    f.dataSize = 100;
    cases.push_back({"data size past the body", WriteHashFile(f)});
  }
  const Bytes good = WriteHashFile(ThreeNames());
  // The cuts fall inside the 32-byte header (0, 20 and 31) and inside the packed body (40).
  for (size_t cut : {0, 20, 31, 40})
    cases.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut)});
  {
    Bytes bad = good;
    bad[40] ^= 0x55;  // the body no longer unscrambles into a byte-pair stream
    cases.push_back({"damaged body", bad});
  }
  for (const auto& [name, file] : cases) {
    THashTable table(256);
    const uint16_t keep = 1;
    // Each table first holds an entry, so the test shows that a refused load clears old contents
    // instead of keeping them.
    table.Add("old", &keep, 2);
    EXPECT_FALSE(Load(table, file)) << name;
    EXPECT_EQ(table.Count(), 0) << name;
    EXPECT_FALSE(table.Find("cg\\bg01.png")) << name;
  }
  THashTable table(256);
  // A null stream gives false for both load and save.
  EXPECT_FALSE(table.LoadFromStream(nullptr));
  EXPECT_FALSE(table.SaveToStream(nullptr));
}

TEST(THashTableTest, AFullTableRefusesNewNamesButOverwrites) {
  THashTable table(512);
  const uint8_t one = 1;
  // Fills the table to kMaxEntries; then a new name is refused, while an existing one, "77", can
  // still be overwritten.
  for (int i = 0; i < THashTable::kMaxEntries; ++i) ASSERT_TRUE(table.Add(std::to_string(i), &one, 1));
  EXPECT_FALSE(table.Add("one more", &one, 1));
  const uint8_t two = 2;
  EXPECT_TRUE(table.Add("77", &two, 1));
  EXPECT_EQ(table.Count(), THashTable::kMaxEntries);
  EXPECT_EQ((*table.Find("77"))[0], 2);
}

TEST(THashTableTest, LoadFromFile) {
  test::TTempDir dir;
  const Bytes file = WriteHashFile(ThreeNames());
  const auto path = dir.Write("data.hash", std::string(file.begin(), file.end()));
  THashTable table(256);
  ASSERT_TRUE(table.LoadFromFile(path));
  EXPECT_EQ(ReadU16(table, "script\\start.s"), 2);
  // A missing file gives false rather than throwing.
  EXPECT_FALSE(table.LoadFromFile(dir.Path() / "missing.hash"));
}

}  // namespace
}  // namespace kiv
