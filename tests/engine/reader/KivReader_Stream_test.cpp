#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reader/KivReaderLib.h"
#include "engine/support/ReaderFixture.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {
namespace {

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
    ASSERT_TRUE(reader.Seek("@@b", 2, 0));
    ASSERT_EQ(reader.ReadStatement(), "\\B1");
  }
  static std::string Bytes(const TMemoryStream& stream) {
    return std::string(stream.Bytes().begin(), stream.Bytes().end());
  }
};

int32_t I32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

std::string FieldAt(const std::string& bytes, size_t at) {
  return bytes.substr(at + 1, static_cast<unsigned char>(bytes[at]));
}

TEST_F(KivReaderStreamTest, PositionRecordLayout) {
  TKivReader reader;
  Prepare(reader);
  reader.SetRulesEnabled(false);
  TMemoryStream stream;
  ASSERT_TRUE(reader.SaveToStream(stream));
  const std::string bytes = Bytes(stream);
  using P = TKivReaderPosition;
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
  const std::string lineWord = std::string{static_cast<char>(line.size()), 0} + line;
  EXPECT_EQ(bytes.substr(at, 2 + line.size()), lineWord);
  at += 2 + line.size();
  EXPECT_EQ(I32At(bytes, at), 2);
  auto word = [](const std::string& text) { return std::string{static_cast<char>(text.size()), 0} + text; };
  const std::string kind2{2, 0, 0, 0}, kind0(4, '\0');
  EXPECT_EQ(bytes.substr(at + 4), word("xyz") + word("Q") + kind2 + word("b") + word("B") + kind0);
}

TEST_F(KivReaderStreamTest, LongNamesAreCutToTheirFields) {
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

  for (size_t cut = 0; cut < good.size(); ++cut) {
    TMemoryStream part(good.data(), cut);
    ASSERT_FALSE(target.LoadFromStream(part)) << cut;
    ASSERT_TRUE(unchanged()) << cut;
  }
  // A length byte larger than its field, in each text field of the record.
  for (size_t field : {0, 128, 265, 393}) {
    std::string bad = good;
    bad[field] = static_cast<char>(128);
    TMemoryStream part(bad.data(), bad.size());
    EXPECT_FALSE(target.LoadFromStream(part)) << field;
    EXPECT_TRUE(unchanged()) << field;
  }
  // A rule count that the stream cannot hold, and a negative one.
  const size_t countAt = TKivReaderPosition::kRecordSize + 2 + 9;
  for (int32_t count : {-1, 3, 0x7FFFFFFF}) {
    std::string bad = good;
    for (int i = 0; i < 4; ++i) bad[countAt + static_cast<size_t>(i)] = static_cast<char>(count >> (8 * i));
    TMemoryStream part(bad.data(), bad.size());
    EXPECT_FALSE(target.LoadFromStream(part)) << count;
    EXPECT_TRUE(unchanged()) << count;
  }
}

TEST_F(KivReaderStreamTest, LineTooLongForItsLengthFailsToSave) {
  files_.Add("long.s", "@@l\n\\" + std::string(70000, 'x') + "\n");
  TKivReader reader;
  ASSERT_TRUE(reader.LoadScript("long.s", false));
  ASSERT_TRUE(reader.Seek("@@l", 1, 0));
  TMemoryStream stream;
  EXPECT_FALSE(reader.SaveToStream(stream));
}

}  // namespace
}  // namespace kiv
