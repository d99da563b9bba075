/*
 * Tests how a reader saves its place to a stream and loads it back. The stream holds a fixed
 * record of length-prefixed text fields and 32-bit numbers, then the current line with a two-byte
 * length, then the rule count and the rules. Prepare puts every saved reader at one known spot, so
 * the byte offsets the tests check follow from it. The tests cover the byte layout, names cut to
 * fit their fields, carrying on after a round trip, refusing broken streams without touching the
 * target reader, and handing a loaded position to another reader with TakeOver. A last test checks
 * that a line too long to save makes the save fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/reader/KivReaderLib.h"
#include "engine/support/ReaderFixture.h"
#include "foundation/uMisc_Stream.h"
#include "objects/input/KivLabelLog.h"

namespace kiv {
namespace {

// Each test gets main.s from SetUp. Prepare then leaves its reader on the line "\b1\b2\b3" at
// column 3, with the rule b to B applied to that line.
class KivReaderStreamTest : public test::TReaderFixture {
 protected:
  void SetUp() override {
    TReaderFixture::SetUp();
    files_.Add("main.s", "@@a\n\\a0\n@@b\nfirst\n\\b1\\b2\\b3\n\\b4\n");
  }
  // A reader inside label "@@b", after the statement "\b1".
  void Prepare(TKivReader& reader) {
    ASSERT_TRUE(reader.LoadScript("main.s", false));
    reader.AddRule("b", "B", kReplacePlain);
    reader.AddRule("xyz", "Q", kReplaceSubstitute);
    reader.SetTextLinePrefix("\\t ");
    reader.SetEmptyLinePrefix("\\e");
    // Offset 2 counts "@@b" as 0 and "first" as 1, so the reader stands on "\b1\b2\b3" at column
    // 0. Reading one statement moves the column to 3, the value the layout test expects at byte
    // 260.
    ASSERT_TRUE(reader.Seek("@@b", 2, 0));
    ASSERT_EQ(reader.ReadStatement(), "\\B1");
  }
  static std::string Bytes(const TMemoryStream& stream) {
    return std::string(stream.Bytes().begin(), stream.Bytes().end());
  }
};

// Reads a little-endian 32-bit number, so the bytes 02 00 00 00 at `at` give 2. The loop starts at
// the highest byte, so each shift moves the bytes already read up by eight bits.
int32_t I32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

// A text field is one length byte followed by the text; the rest of the field's room is not read
// here.
std::string FieldAt(const std::string& bytes, size_t at) {
  return bytes.substr(at + 1, static_cast<unsigned char>(bytes[at]));
}

TEST_F(KivReaderStreamTest, PositionRecordLayout) {
  TKivReader reader;
  Prepare(reader);
  // With the rules off, byte 264 is expected to read 0. The saved line text is still the one the
  // rules changed when it was read.
  reader.SetRulesEnabled(false);
  TMemoryStream stream;
  ASSERT_TRUE(reader.SaveToStream(stream));
  const std::string bytes = Bytes(stream);
  using P = TKivReaderPosition;
  // The fixed fields are the file name at 0 and the label at 128, each a length byte plus text in
  // 128 bytes. Then come the line offset at 256, the column at 260, byte 264, the text-line prefix
  // at 265 and the empty-line prefix at 393.
  ASSERT_GE(bytes.size(), P::kRecordSize);
  EXPECT_EQ(FieldAt(bytes, 0), "main.s");
  EXPECT_EQ(FieldAt(bytes, 128), "@@b");
  EXPECT_EQ(I32At(bytes, 256), 2);
  EXPECT_EQ(I32At(bytes, 260), 3);
  EXPECT_EQ(bytes[264], 0);
  EXPECT_EQ(FieldAt(bytes, 265), "\\t ");
  EXPECT_EQ(FieldAt(bytes, 393), "\\e");
  EXPECT_EQ(bytes.substr(393 + 3, 125), std::string(125, '\0'));  // the field's rest is zero
  // Then the current line text, the rule count and the rules.
  const std::string line = "\\B1\\B2\\B3";
  size_t at = P::kRecordSize;
  // The line length takes two bytes, low byte first, so the 9 bytes of "\B1\B2\B3" are preceded by
  // 09 00.
  const std::string lineWord = std::string{static_cast<char>(line.size()), 0} + line;
  EXPECT_EQ(bytes.substr(at, 2 + line.size()), lineWord);
  at += 2 + line.size();
  EXPECT_EQ(I32At(bytes, at), 2);
  auto word = [](const std::string& text) { return std::string{static_cast<char>(text.size()), 0} + text; };
  const std::string kind2{2, 0, 0, 0}, kind0(4, '\0');
  // The rules follow with "xyz" first, although it was added second. Each rule is two words, each
  // with a two-byte length, then a four-byte kind: 2 for kReplaceSubstitute and 0 for
  // kReplacePlain.
  EXPECT_EQ(bytes.substr(at + 4), word("xyz") + word("Q") + kind2 + word("b") + word("B") + kind0);
}

TEST_F(KivReaderStreamTest, LongNamesAreCutToTheirFields) {
  // The 142-byte name and the 202-byte label are both longer than the 127 bytes a field holds
  // after its length byte, so only their first 127 bytes are written.
  const std::string name = std::string(140, 'n') + ".s";
  files_.Add(name, "@@" + std::string(200, 'l') + "\n\\x\n");
  TKivReader reader;
  ASSERT_TRUE(reader.LoadScript(name, false));
  ASSERT_TRUE(reader.Seek("@@" + std::string(200, 'l'), 0, 0));
  TMemoryStream stream;
  ASSERT_TRUE(reader.SaveToStream(stream));
  const std::string bytes = Bytes(stream);
  EXPECT_EQ(FieldAt(bytes, 0), name.substr(0, 127));
  EXPECT_EQ(FieldAt(bytes, 128), ("@@" + std::string(200, 'l')).substr(0, 127));
}

TEST_F(KivReaderStreamTest, RoundTripContinuesWhereItStopped) {
  TKivReader saved;
  Prepare(saved);
  TMemoryStream stream;
  ASSERT_TRUE(saved.SaveToStream(stream));

  TKivReader loaded;
  // Rewind moves the read position back to the start of the record before loading.
  stream.Rewind();
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  EXPECT_EQ(loaded.CurrentFile(), "main.s");
  EXPECT_EQ(loaded.CurrentLabel(), "@@b");
  EXPECT_EQ(loaded.LineOffset(), 2);
  EXPECT_EQ(loaded.Column(), 3);
  EXPECT_EQ(loaded.Rules().Items(), saved.Rules().Items());
  EXPECT_EQ(loaded.TextLinePrefix(), "\\t ");
  EXPECT_EQ(loaded.EmptyLinePrefix(), "\\e");
  EXPECT_EQ(loaded.PositionText(), saved.PositionText());
  // The saved reader and the loaded one must yield the rest of the line and the next line
  // identically.
  for (const char* expected : {"\\B2", "\\B3", "\\B4"}) {
    EXPECT_EQ(saved.ReadStatement(), expected);
    EXPECT_EQ(loaded.ReadStatement(), expected);
  }
}

TEST_F(KivReaderStreamTest, BadStreamsAreRefusedBeforeAnythingChanges) {
  TKivReader saved;
  Prepare(saved);
  TMemoryStream stream;
  ASSERT_TRUE(saved.SaveToStream(stream));
  const std::string good = Bytes(stream);

  files_.Add("other.s", "@@o\n\\o\n");
  TKivReader target;
  ASSERT_TRUE(target.LoadScript("other.s", false));
  ASSERT_TRUE(target.Seek("@@o", 0, 0));
  target.AddRule("keep", "k", 0);
  auto unchanged = [&] {
    return target.CurrentFile() == "other.s" && target.CurrentLabel() == "@@o" &&
           target.Rules().Count() == 1 && target.CurrentLineText() == "@@o";
  };

  // Every prefix shorter than the whole stream, starting from the empty one, must be refused.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    TMemoryStream part(good.data(), cut);
    ASSERT_FALSE(target.LoadFromStream(part)) << cut;
    ASSERT_TRUE(unchanged()) << cut;
  }
  // A length byte larger than its field, in each text field of the record.
  for (size_t field : {0, 128, 265, 393}) {
    std::string bad = good;
    // A length of 128 is one more than the 127 text bytes a field can hold.
    bad[field] = static_cast<char>(128);
    TMemoryStream part(bad.data(), bad.size());
    EXPECT_FALSE(target.LoadFromStream(part)) << field;
    EXPECT_TRUE(unchanged()) << field;
  }
  // A rule count that the stream cannot hold, and a negative one.
  const size_t countAt = TKivReaderPosition::kRecordSize + 2 + 9;
  // The count follows the two-byte line length and the nine bytes of "\B1\B2\B3". The stream holds
  // 2 rules, so 3 and 0x7FFFFFFF ask for more than it has, and -1 is negative.
  for (int32_t count : {-1, 3, 0x7FFFFFFF}) {
    std::string bad = good;
    // Writes the count low byte first, the same order I32At reads.
    for (int i = 0; i < 4; ++i) bad[countAt + static_cast<size_t>(i)] = static_cast<char>(count >> (8 * i));
    TMemoryStream part(bad.data(), bad.size());
    EXPECT_FALSE(target.LoadFromStream(part)) << count;
    EXPECT_TRUE(unchanged()) << count;
  }
}

// A reader that takes over what another one loaded stands where a reader
// that loaded the part itself would: the same line text (a loaded line, a
// line changed by the rules, a tiny script whose text is moved byte by
// byte, a line past the end), the same hook calls and the same statements
// after it. The reader it took from is left empty.
TEST_F(KivReaderStreamTest, TakingOverALoadedPartIsLoadingIt) {
  struct TCase {
    const char* name;
    std::string script;
    const char* label;
    int32_t lineOffset;
    int32_t column;
    bool rules;
  };
  const TCase cases[] = {
      {"a loaded line", "@@a\n\\a0\n@@b\nfirst\n\\b1\\b2\\b3\n\\b4\n", "@@b", 2, 3, false},
      {"a line the rules change", "@@a\n\\a0\n@@b\nfirst\n\\b1\\b2\\b3\n\\b4\n", "@@b", 2, 3, true},
      {"a tiny script", "@@t\n\\x\\y\n", "@@t", 1, 2, false},
      {"a label whose lines are not logged", "@@!q\n\\q1\n\\q2\n", "@@!q", 1, 0, false},
      {"past the end", "@@e\n\\e1\n", "@@e", 9, 0, false},
  };
  using TPassed = std::vector<std::pair<std::string, int32_t>>;
  // Each case saves from a fresh reader. It then compares a reader loaded straight from the stream
  // with one that takes the loaded state over from a third reader.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    files_.Add("take.s", c.script);
    TKivReader saved;
    ASSERT_TRUE(saved.LoadScript("take.s", true));
    if (c.rules) saved.AddRule("b", "B", kReplacePlain);
    ASSERT_TRUE(saved.Seek(c.label, c.lineOffset, c.column));
    TMemoryStream stream;
    ASSERT_TRUE(saved.SaveToStream(stream));

    TLabelLog log;
    TLabelLog* held = &log;
    // The hook gets its owner pointer back, so each reader records (label, offset) pairs into its
    // own list.
    auto record = [](void* owner, const std::string& key, int32_t offset) {
      static_cast<TPassed*>(owner)->emplace_back(key, offset);
    };
    TPassed loadedPassed, tookPassed;
    TKivReader loaded, staged, took;
    loaded.OnLabelPassed = {record, &loadedPassed, &held};
    took.OnLabelPassed = {record, &tookPassed, &held};
    // took already holds another script and a rule, so the comparisons show that TakeOver replaces
    // both rather than merging them.
    ASSERT_TRUE(took.LoadScript("main.s", true));
    took.AddRule("old", "rule", kReplacePlain);
    stream.Rewind();
    ASSERT_TRUE(loaded.LoadFromStream(stream));
    stream.Rewind();
    ASSERT_TRUE(staged.LoadFromStream(stream));
    took.TakeOver(staged);

    EXPECT_EQ(took.CurrentLineText(), loaded.CurrentLineText());
    EXPECT_EQ(took.CurrentLineIsRaw(), loaded.CurrentLineIsRaw());
    EXPECT_EQ(took.CurrentLine(), loaded.CurrentLine());
    EXPECT_EQ(took.Column(), loaded.Column());
    EXPECT_EQ(took.CurrentLabel(), loaded.CurrentLabel());
    EXPECT_EQ(took.LineCount(), loaded.LineCount());
    EXPECT_EQ(took.CurrentFile(), "take.s");
    EXPECT_EQ(took.Rules().Items(), loaded.Rules().Items());
    EXPECT_EQ(took.PositionText(), loaded.PositionText());
    EXPECT_EQ(took.FindLabel(c.label), loaded.FindLabel(c.label));
    EXPECT_NE(took.LoadSerial(), loaded.LoadSerial());
    EXPECT_EQ(tookPassed, loadedPassed);
    EXPECT_EQ(staged.LineCount(), 0);
    EXPECT_EQ(staged.Rules().Count(), 0);
    EXPECT_TRUE(staged.CurrentFile().empty());
    // Reads until both readers are at the end, so a reader that ends early fails on the mismatch.
    while (!loaded.AtEnd() || !took.AtEnd()) {
      const std::string expected = loaded.ReadStatement();
      ASSERT_EQ(took.ReadStatement(), expected);
      EXPECT_EQ(took.PreviousFile(), loaded.PreviousFile());
    }
    EXPECT_EQ(tookPassed, loadedPassed);
  }
}

TEST_F(KivReaderStreamTest, LineTooLongForItsLengthFailsToSave) {
  // The line is 70001 bytes, more than a two-byte length can hold, so SaveToStream must return
  // false.
  files_.Add("long.s", "@@l\n\\" + std::string(70000, 'x') + "\n");
  TKivReader reader;
  ASSERT_TRUE(reader.LoadScript("long.s", false));
  ASSERT_TRUE(reader.Seek("@@l", 1, 0));
  TMemoryStream stream;
  EXPECT_FALSE(reader.SaveToStream(stream));
}

}  // namespace
}  // namespace kiv
