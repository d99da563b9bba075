// The message log: the ring of 256 pages, the texts it keeps and shows, the
// speakers' voice groups, and its block in a saved game.
#include "objects/widgets/KivLogdataLib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "platform/codepage.h"

namespace kiv::KivLogdataLib_test {
namespace {

std::string Sjis(const char* Utf8) {
  return platform::Utf8ToSjis(Utf8);
}

// Every field is derived from Number so each slot can be recognised after wrapping; Number 256
// gives name256, v256.ogg, seek 256, silence level 257, volume 0 (256 % 256) and agc 258. The
// arguments to Add run text, name, voice, seek, silence level, volume, agc.
void AddPage(TKivLogData& Log, const std::string& Text, int32_t Number = 0) {
  Log.Add(Text, "name" + std::to_string(Number), "v" + std::to_string(Number) + ".ogg", Number, Number + 1,
          Number % 256, Number + 2);
}

// Ages count back from the newest page. After 257 pages, age 0 is page257, and age 255 is page2
// because page1 was overwritten.
TEST(KivLogDataTest, TheRingWrapsAtTwoHundredAndFiftySix) {
  TKivLogData log;
  for (int32_t i = 1; i <= 257; ++i) AddPage(log, "page" + std::to_string(i), i);
  EXPECT_EQ(log.Count(), 256);
  EXPECT_EQ(log.GetText(0), "page257");
  EXPECT_EQ(log.GetText(255), "page2");
  EXPECT_EQ(log.EntryIndex(0), 0);  // the 257th went into slot 0 again
  // Age 1 is page256, so its values match the AddPage trace: the volume wraps to 0.
  EXPECT_EQ(log.GetName(1), "name256");
  EXPECT_EQ(log.GetVoice(1), "v256.ogg");
  EXPECT_EQ(log.GetSeek(1), 256);
  EXPECT_EQ(log.GetSilenceLevel(1), 257);
  EXPECT_EQ(log.GetVolume(1), 0);
  EXPECT_EQ(log.GetAgc(1), 258);
  // Ages outside the ring read as nothing.
  for (int32_t n : {-1, 256, 1000}) {
    // EntryIndex gives -1 for any age outside 0..255. The getters then return an empty text and
    // zero numbers.
    EXPECT_EQ(log.EntryIndex(n), -1);
    EXPECT_EQ(log.GetText(n), "");
    EXPECT_EQ(log.GetVolume(n), 0);
  }
}

// The empty text is dropped, so the count stays at 2. Clear empties the entries but leaves the
// write index at 2, so the next page lands in slot 2.
TEST(KivLogDataTest, ClearKeepsTheWriteIndexAndEmptyTextsAreNotStored) {
  TKivLogData log;
  AddPage(log, "one");
  AddPage(log, "two");
  log.Add("", "nobody", "", 0, 0, 0, 0);
  EXPECT_EQ(log.Count(), 2);
  log.Clear();
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(log.GetText(0), "");
  AddPage(log, "three");
  EXPECT_EQ(log.Count(), 1);
  EXPECT_EQ(log.EntryIndex(0), 2);
}

// Only a run of line-break tags (n, np, nn, nnp) at the very end is cut. A c tag, or text after
// the tags, stops the cut.
TEST(KivLogDataTest, TrailingLineBreakTagsAreCut) {
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {
      {"Hello[n][np,50]", "Hello"},
      {"Hello[n]x", "Hello[n]x"},
      {"Hello[c,$FFFFFFFF]", "Hello[c,$FFFFFFFF]"},
      {"[n]", ""},
      {"a[nn,3][nnp]", "a"},
      {"a[c,1][n]", "a[c,1]"},
      {"]", "]"},
      // Read by whole characters: the trail byte of "ー" is 0x5B ("["),
      // of "‐" 0x5D ("]").
      {"xーn]", "xーn]"},
      {"[n]‐", "[n]‐"},
      {"ー[n]", "ー"},
  };
  // Each case gets a fresh log so the count of 1 shows the text was stored, even when nothing of
  // it is left.
  for (const auto& c : cases) {
    TKivLogData log;
    log.Add(Sjis(c.given), "", "", 0, 0, 255, 0);
    EXPECT_EQ(log.Count(), 1) << c.given;
    EXPECT_EQ(log.GetText(0), Sjis(c.stored)) << c.given;
  }
}

// rb keeps its base text, and lim keeps as many characters as its number says (none for a
// non-number). pc and PR keep their argument, c keeps nothing, and an unclosed tag drops the rest.
// The last case checks that trail bytes are not taken for brackets.
TEST(KivLogDataTest, PlainTextKeepsWhatTheTagsShow) {
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"A[rb,漢字,かんじ]B[lim,2,あいうえ]", "A漢字Bあい"},
      {"[pc,Title]", "Title"},
      {"[PR,Right]", "Right"},
      {"[c,$FF0000FF]red", "red"},
      {"[lim,x,abc]", ""},
      {"[rb,only]x", "x"},
      {"unclosed[c,1", "unclosed"},
      {"[]empty[ ]tags", "emptytags"},
      {"表示", "表示"},
      {"[rb,ー,ばー]ー[c,ー]ー", "ーーー"},
  };
  for (const auto& c : cases) {
    TKivLogData log;
    log.Add(Sjis(c.text), "", "", 0, 0, 255, 0);
    EXPECT_EQ(log.GetPlainText(0), Sjis(c.plain)) << c.text;
  }
}

// SystemSettings is global, so each test's changes to ActorNames are undone in TearDown and do not
// leak into other tests.
class VoiceGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = SystemSettings.ActorNames; }
  void TearDown() override { SystemSettings.ActorNames = saved_; }

 private:
  decltype(TSystemData::ActorNames) saved_;
};

// Groups are searched from index 0 up, and names match without regard to case. ALICE finds group 3
// before group 5, carol gets 31 until group 7 holds a star, and a star in group 0 then wins over
// the named match in group 3.
TEST_F(VoiceGroupTest, TheFirstGroupThatNamesTheSpeakerOrAStar) {
  for (auto& list : SystemSettings.ActorNames) list.clear();
  EXPECT_EQ(FindVoiceGroup("anyone"), 31);
  SystemSettings.ActorNames[3] = {"Bob", "Alice"};
  SystemSettings.ActorNames[5] = {"alice"};
  EXPECT_EQ(FindVoiceGroup("ALICE"), 3);
  EXPECT_EQ(FindVoiceGroup("carol"), 31);
  SystemSettings.ActorNames[7] = {"*"};
  EXPECT_EQ(FindVoiceGroup("carol"), 7);
  SystemSettings.ActorNames[0] = {"*"};
  EXPECT_EQ(FindVoiceGroup("alice"), 0);
}

// 300 pages overwrite the 44 oldest. A Remaining of 0 shows that the load reads exactly the saved
// block, no more and no less.
TEST(KivLogDataStreamTest, SaveAndLoadRoundTrip) {
  TKivLogData log;
  for (int32_t i = 0; i < 300; ++i) AddPage(log, "page" + std::to_string(i), i);
  TMemoryStream stream;
  log.SaveToStream(&stream);
  stream.Rewind();
  TKivLogData loaded;
  ASSERT_TRUE(loaded.LoadFromStream(&stream));
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_EQ(loaded.Count(), 256);
  EXPECT_EQ(loaded.WriteIndex(), log.WriteIndex());
  for (int32_t n = 0; n < 256; ++n) {
    EXPECT_EQ(loaded.GetText(n), log.GetText(n));
    EXPECT_EQ(loaded.GetName(n), log.GetName(n));
    EXPECT_EQ(loaded.GetVoice(n), log.GetVoice(n));
    EXPECT_EQ(loaded.GetSeek(n), log.GetSeek(n));
    EXPECT_EQ(loaded.GetSilenceLevel(n), log.GetSilenceLevel(n));
    EXPECT_EQ(loaded.GetVolume(n), log.GetVolume(n));
    EXPECT_EQ(loaded.GetAgc(n), log.GetAgc(n));
  }
}

// The layout is a u32 count, a u32 write index, and then for each slot the name, text and voice as
// word strings followed by four int32 fields.
TEST(KivLogDataStreamTest, TheBlockLaysOutEntriesInSlotOrder) {
  TKivLogData log;
  log.Add("T", "N", "V", 11, 22, 33, 44);
  TMemoryStream stream;
  log.SaveToStream(&stream);
  stream.Rewind();
  uint32_t count = 0, index = 0;
  ASSERT_TRUE(stream.ReadU32(count) && stream.ReadU32(index));
  EXPECT_EQ(count, 1u);
  // One Add moves the write index from 0 to 1.
  EXPECT_EQ(index, 1u);
  std::string name, text, voice;
  int32_t silence = 0, seek = 0, volume = 0, agc = 0;
  ASSERT_TRUE(ReadWordStringFromStream(&stream, name) && ReadWordStringFromStream(&stream, text) &&
              ReadWordStringFromStream(&stream, voice));
  ASSERT_TRUE(stream.ReadI32(silence) && stream.ReadI32(seek) && stream.ReadI32(volume) &&
              stream.ReadI32(agc));
  EXPECT_EQ(name + text + voice, "NTV");
  EXPECT_EQ(silence, 22);  // the stream holds the silence level before the start position
  EXPECT_EQ(seek, 11);
  EXPECT_EQ(volume, 33);
  EXPECT_EQ(agc, 44);
}

// A stream that passes everything on to a memory stream without being one.
class TForwardingStream final : public TStream {
 public:
  explicit TForwardingStream(TMemoryStream& to) : to_(to) {}
  size_t Read(void* buffer, size_t count) override { return to_.Read(buffer, count); }
  size_t Write(const void* buffer, size_t count) override { return to_.Write(buffer, count); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return to_.Seek(offset, origin); }
  int64_t Position() const override { return to_.Position(); }
  int64_t Size() const override { return to_.Size(); }
  bool SetSize(int64_t size) override { return to_.SetSize(size); }

 private:
  // This is a reference, so the memory stream must outlive the forwarder.
  TMemoryStream& to_;
};

TEST(KivLogDataStreamTest, SavedBytesFollowTheBlockLayoutForShortAndLongTexts) {
  // Texts on both sides of the length the save gathers (512 bytes), enough
  // entries to fill several gathered writes, negative numbers, and slots
  // never written: the bytes are those of the layout written field by field.
  struct TPage {
    std::string name, text, voice;
    int32_t seek, silence, volume, agc;
  };
  std::vector<TPage> pages;
  TKivLogData log;
  for (int32_t i = 0; i < 200; ++i) {
    // Lengths run from 1 to 700. For example, i = 14 gives 14 * 37 % 700 + 1 = 519, which is above
    // the 512-byte gather length.
    const size_t length = size_t(i * 37 % 700 + 1);
    TPage p{"n" + std::to_string(i), std::string(length, char('a' + i % 26)),
            i % 5 == 0 ? std::string(513 + size_t(i), 'v') : "v.ogg", -1000 * i, i, i % 256, -i};
    log.Add(p.text, p.name, p.voice, p.seek, p.silence, p.volume, p.agc);
    pages.push_back(p);
  }
  // Slots never written are expected as empty strings with volume 255 and zeros elsewhere.
  pages.resize(TKivLogData::kEntryCount, TPage{"", "", "", 0, 0, 255, 0});
  TMemoryStream expected;
  // 200 pages give both the count and the write index as 200, since the ring has not wrapped.
  expected.WriteU32(200);
  expected.WriteU32(200);
  for (const TPage& p : pages) {
    ASSERT_TRUE(WriteWordStringToStream(&expected, p.name) && WriteWordStringToStream(&expected, p.text) &&
                WriteWordStringToStream(&expected, p.voice));
    expected.WriteI32(p.silence);
    expected.WriteI32(p.seek);
    expected.WriteI32(p.volume);
    expected.WriteI32(p.agc);
  }
  TMemoryStream saved;
  log.SaveToStream(&saved);
  // The lambda copies the whole buffer so the two streams can be compared byte for byte.
  const auto bytes = [](const TMemoryStream& m) {
    return std::string(reinterpret_cast<const char*>(m.Memory()), size_t(m.Size()));
  };
  ASSERT_EQ(bytes(saved), bytes(expected));
  // Read in place from memory, and field by field through a stream that
  // is not a memory stream: both give the log back.
  saved.Rewind();
  TForwardingStream through(saved);
  // Both sources read the same memory. It is rewound before each pass, and Remaining on it shows
  // the whole block was consumed either way.
  for (TStream* source : {static_cast<TStream*>(&saved), static_cast<TStream*>(&through)}) {
    saved.Rewind();
    TKivLogData loaded;
    ASSERT_TRUE(loaded.LoadFromStream(source));
    EXPECT_EQ(saved.Remaining(), 0);
    TMemoryStream again;
    loaded.SaveToStream(&again);
    EXPECT_EQ(bytes(again), bytes(expected));
  }
}

TEST(KivLogDataStreamTest, OutOfRangeCountsIndexesAndShortStreamsAreRefusedWhole) {
  TKivLogData source;
  AddPage(source, "saved");
  TMemoryStream good;
  source.SaveToStream(&good);
  const std::string bytes(reinterpret_cast<const char*>(good.Memory()), size_t(good.Size()));

  // Count and Index are written little-endian over the first eight bytes, leaving the entries as
  // saved.
  auto patched = [&](uint32_t Count, uint32_t Index) {
    std::string b = bytes;
    for (int i = 0; i < 4; ++i) {
      b[size_t(i)] = char((Count >> (8 * i)) & 0xFF);
      b[size_t(4 + i)] = char((Index >> (8 * i)) & 0xFF);
    }
    return b;
  };
  const struct {
    const char* why;
    std::string stream;
  } cases[] = {
      {"300 entries", patched(300, 1)},
      {"write index 400", patched(1, 400)},
      {"write index 256", patched(1, 256)},
      {"a negative count", patched(0xFFFFFFFFu, 1)},
      {"cut in the last entry", bytes.substr(0, bytes.size() - 3)},
      {"only the count", bytes.substr(0, 4)},
  };
  for (const auto& c : cases) {
    TKivLogData log;
    AddPage(log, "kept", 7);
    TMemoryStream stream;
    stream.Write(c.stream.data(), c.stream.size());
    stream.Rewind();
    EXPECT_FALSE(log.LoadFromStream(&stream)) << c.why;
    // A refused load must leave the log exactly as it was: one entry, write index 1, and the kept
    // page with seek 7.
    EXPECT_EQ(log.Count(), 1) << c.why;
    EXPECT_EQ(log.WriteIndex(), 1) << c.why;
    EXPECT_EQ(log.GetText(0), "kept") << c.why;
    EXPECT_EQ(log.GetSeek(0), 7) << c.why;
  }
}

TEST(KivLogDataStreamTest, TextsTooLongForTheStreamAreCutAtACharacterBoundary) {
  // 32768 two-byte characters: a cut at 65535 bytes would split the last.
  std::string text;
  for (int i = 0; i < 32768; ++i) text += Sjis("あ");
  TKivLogData log;
  log.Add(text, "N", "V", 0, 0, 255, 0);
  AddPage(log, "after");
  TMemoryStream stream;
  log.SaveToStream(&stream);
  stream.Rewind();
  TKivLogData loaded;
  ASSERT_TRUE(loaded.LoadFromStream(&stream));
  // The long text is now age 1. A cut at 65535 bytes would fall inside the last two-byte
  // character, so the stored text stops at 65534 bytes, which is 32767 characters.
  EXPECT_EQ(loaded.GetText(1), text.substr(0, 65534));
  // The page saved after the cut text still reads back, so the cut length and the bytes written
  // agree.
  EXPECT_EQ(loaded.GetText(0), "after");
  EXPECT_EQ(loaded.GetName(1), "N");
}

}  // namespace
}  // namespace kiv::KivLogdataLib_test
