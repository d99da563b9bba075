// The reader on test scripts that the build packed with kivpack: Shift-JIS
// text with CR LF, an include beside the including file, include-once,
// comments and a text line turned into a statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FilePackBuilder.h"
#include "KivBuildPaths.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "engine/support/ReaderFixture.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/PackLib.h"
#include "platform/codepage.h"

namespace kiv {
namespace {

// Reads a pack the build made (a folder below the build folder) as the
// game's "GameData\", through the reader's default source, the data-file
// layer.
class TBuiltPackFixture : public test::TReaderFixture {
 protected:
  void MountBuiltPack(const char* folder, std::vector<const char*> files = {"data0.pack", "data0.hash"}) {
    const std::filesystem::path built = std::filesystem::path(KIV_BUILD_DIR) / folder;
    const std::filesystem::path gameData = std::filesystem::current_path() / "GameData";
    std::filesystem::create_directories(gameData);
    for (const char* name : files) std::filesystem::copy_file(built / name, gameData / name);
    SetScriptFileSource(nullptr);
    ASSERT_TRUE(MountDataPacks("GameData\\"));
  }
  void TearDown() override {
    UnmountDataPacks();
    TReaderFixture::TearDown();
  }
};

class KivReaderPackTest : public TBuiltPackFixture {
 protected:
  void SetUp() override {
    TBuiltPackFixture::SetUp();
    MountBuiltPack("fixtures/scripts");
  }
};

// A reader that lives on, as a game's thread reader does, reads each main
// file into the room the one before left. Whatever the order of sizes, of
// compressed and plain entries and of loads with includes, it holds the
// same lines as a new reader loading the same file.
class KivReaderKeptRoomTest : public test::TReaderFixture {};

TEST_F(KivReaderKeptRoomTest, EachLoadHoldsTheSameLinesAsANewReader) {
  auto many = [](int count, const char* mark) {
    std::string text = "@@start\r\n";
    for (int i = 0; i < count; ++i)
      text += (i % 7 == 0 ? "@@l" : "\\msg,") + std::to_string(i) + mark + (i % 3 ? " // note" : "") + "\r\n";
    return text;
  };
  struct TFile {
    const char* name;
    std::string text;
    bool compress;
  };
  const std::vector<TFile> files = {
      {"big.s", many(20000, "big"), true},
      {"small.s", "@@start\r\n\\wait\r\n", true},
      {"with.s", "@@start\r\n/* a\r\n b */\\x\r\n@@@small.s\r\n\\after\r\n", true},
      {"plain.s", many(3000, "plain"), false},
  };
  std::filesystem::create_directories("GameData");
  tools::TFilePackBuilder builder(30);
  ASSERT_TRUE(builder.Begin("GameData/data0.pack"));
  for (const TFile& file : files) {
    tools::TFilePackEntryFlags flags;
    flags.Compress = file.compress;
    ASSERT_TRUE(builder.Add(file.name, file.text.data(), file.text.size(), flags));
  }
  ASSERT_TRUE(builder.Finish(nullptr));
  SetScriptFileSource(nullptr);
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  // Every load reads its pack entry (small files would otherwise come from
  // the memory cache after their first read).
  FileMemoryCache.reset();

  TKivReader kept;
  for (const char* name : {"big.s", "small.s", "big.s", "with.s", "big.s", "plain.s", "small.s", "big.s"}) {
    SCOPED_TRACE(name);
    TKivReader fresh;
    ASSERT_TRUE(fresh.JumpTo(name, "@@start"));
    ASSERT_TRUE(kept.JumpTo(name, "@@start"));
    EXPECT_EQ(ReadAll(kept), ReadAll(fresh));
    EXPECT_EQ(kept.LabelFileLine("@@l14"), fresh.LabelFileLine("@@l14"));
  }
  EXPECT_TRUE(ErrorLogLines().empty());
  UnmountDataPacks();
}

std::string Sjis(const char* utf8) {
  return platform::Utf8ToSjis(utf8);
}

TEST_F(KivReaderPackTest, PackedStartUpScript) {
  TKivReader reader;
  reader.SetTextLinePrefix("\\text ");
  ASSERT_TRUE(reader.LoadScript("StartUp.s", false));
  EXPECT_TRUE(ErrorLogLines().empty());
  EXPECT_EQ(reader.LabelFile("@@inner"), "lib\\inner.s");
  EXPECT_EQ(reader.LabelFile("@@common"), "lib\\common.s");
  EXPECT_EQ(reader.LabelFileLine("@@top"), 1);
  ASSERT_TRUE(reader.Seek("@@top", 0, 0));
  EXPECT_EQ(ReadAll(reader), (std::vector<std::string>{
                                 "@@top",
                                 "@@common",
                                 "@@inner",
                                 Sjis("\\m \"タ{ア\\x}\""),
                                 Sjis("\\n {ア\\y}"),
                                 "\\ret",
                                 Sjis("\\msg,\"表示テスト//そのまま\""),
                                 "\\wait",
                                 "\\call,\"@@common\"",
                                 Sjis("\\text タイトル画面"),
                                 "@@!quiet",
                                 Sjis("\\sys,\"ー\""),
                             }));
}

// The bundled demo: the engine starts every game with \go to "@@top" of
// "StartUp.s", so the demo's first statements stand under that label; the
// title and the first scene follow under labels of their own, and the
// music starts before the title call.
class DemoScriptTest : public TBuiltPackFixture {};

TEST_F(DemoScriptTest, StartsAtTheTopLabel) {
  ASSERT_NO_FATAL_FAILURE(MountBuiltPack("demo/GameData"));
  TKivReader reader;
  ASSERT_TRUE(reader.LoadScript("StartUp.s", false));
  ASSERT_TRUE(reader.Seek("@@top", 0, 0));
  const std::vector<std::string> lines = ReadAll(reader);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "@@top");
  const auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  const std::ptrdiff_t end = std::ptrdiff_t(lines.size());
  EXPECT_LT(at("\\l,\"sound\\music.ogg\""), at("\\l,\"sound\\voice.ogg\""));
  EXPECT_LT(at("\\l,\"sound\\voice.ogg\""), at("@@title"));
  EXPECT_LT(at("@@title"), at("@@scene1"));
  EXPECT_LT(at("@@scene1"), end);
  EXPECT_LT(at(Sjis("\\opc,\"はじめから\"")), at("@@scene1"));
  EXPECT_TRUE(ErrorLogLines().empty());
}

// The story's labels in the order it is played, every label that a jump or
// a call names defined, and every picture, sound, voice and transition file
// that the script names found in the demo's packs (a misspelt name would
// only show as a warning in the middle of a play).
TEST_F(DemoScriptTest, NamesOnlyLabelsAndFilesItHas) {
  ASSERT_NO_FATAL_FAILURE(MountBuiltPack("demo/GameData", {"data0.pack", "data0.hash", "data1.pack", "data1.hash"}));
  TKivReader reader;
  ASSERT_TRUE(reader.LoadScript("StartUp.s", false));
  ASSERT_TRUE(reader.Seek("@@top", 0, 0));
  const std::vector<std::string> lines = ReadAll(reader);
  const auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  const std::ptrdiff_t end = std::ptrdiff_t(lines.size());
  const char* story[] = {"@@top", "@@title", "@@scene1", "@@choice", "@@scene2", "@@ending"};
  for (size_t i = 0; i + 1 < std::size(story); ++i) EXPECT_LT(at(story[i]), at(story[i + 1])) << story[i];
  EXPECT_LT(at("@@ending"), end);
  size_t files = 0;
  for (const std::string& line : lines) {
    for (const char* jump : {"\\jmp,", "\\sub,"})
      if (line.rfind(jump, 0) == 0) {
        const std::string label = line.substr(5, line.find(',', 5) - 5);
        EXPECT_LT(at(label), end) << line;
      }
    for (const char* load : {"\\l,\"", "\\wf,\"", "\\fdi,0,1000,\"", "\\fdi,1,1000,\""})
      if (line.rfind(load, 0) == 0) {
        const size_t first = std::string(load).size();
        const std::string name = line.substr(first, line.find('"', first) - first);
        EXPECT_NE(OpenDataFileStream(name), nullptr) << line;
        ++files;
      }
  }
  EXPECT_GT(files, 20u);
}

}  // namespace
}  // namespace kiv
