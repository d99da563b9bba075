// The reader on test scripts that the build packed with kivpack: Shift-JIS
// text with CR LF, an include beside the including file, include-once,
// comments and a text line turned into a statement.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/KivReaderLib.h"
#include "engine/KivReaderSource.h"
#include "engine/support/ReaderFixture.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uFilePack.h"
#include "foundation/uMisc_Stream.h"
#include "platform/codepage.h"

namespace kiv {
namespace {

// Each test reads its scripts only from the pack opened in SetUp; the source lambda captures this,
// so pack_ must stay alive as long as any reader can ask for a file.
class KivReaderPackTest : public test::TReaderFixture {
 protected:
  void SetUp() override {
    TReaderFixture::SetUp();
    // The pack is looked for under the build folder, so the test needs the build to have packed
    // the fixture scripts first.
    const std::filesystem::path pack = std::filesystem::path(KIV_BUILD_DIR) / "fixtures/scripts/data0.pack";
    pack_ = std::make_unique<THashFilePack>(pack.string(), true);
    // An ASSERT in SetUp ends the test here when the pack cannot be opened, so no test runs
    // against a broken pack.
    ASSERT_FALSE(pack_->Broken());
    // Scripts come straight from the one pack.
    SetScriptFileSource([this](std::string_view name, std::string& resolved, std::string* bytes) {
      // A name the pack lacks is answered as absent, and the name is otherwise passed through
      // unchanged as the resolved name.
      if (!pack_->Exists(name)) return false;
      resolved = std::string(name);
      // A null bytes pointer means the caller only asks whether the script exists and how its name
      // resolves.
      if (bytes == nullptr) return true;
      const std::unique_ptr<TMemoryStream> stream = pack_->Read(name);
      if (stream == nullptr) return false;
      bytes->assign(stream->Bytes().begin(), stream->Bytes().end());
      return true;
    });
  }

  std::unique_ptr<THashFilePack> pack_;
};

// Expected lines are written in UTF-8 here and turned into Shift-JIS, the bytes the packed scripts
// hold and the reader gives back.
std::string Sjis(const char* utf8) {
  return platform::Utf8ToSjis(utf8);
}

TEST_F(KivReaderPackTest, PackedStartUpScript) {
  TKivReader reader;
  // With this prefix, the plain text line of the script comes back as "\text タイトル画面" in the
  // expected list.
  reader.SetTextLinePrefix("\\text ");
  ASSERT_TRUE(reader.LoadScript("StartUp.s", false));
  EXPECT_TRUE(ErrorLogLines().empty());
  // A label defined in an included file reports that file's path inside the pack, with a backslash
  // separator.
  EXPECT_EQ(reader.LabelFile("@@inner"), "lib\\inner.s");
  EXPECT_EQ(reader.LabelFile("@@common"), "lib\\common.s");
  EXPECT_EQ(reader.LabelFileLine("@@top"), 1);
  ASSERT_TRUE(reader.Seek("@@top", 0, 0));
  // The "//" inside the quoted \msg argument stays in the line, so a comment is only taken outside
  // a string.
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

}  // namespace
}  // namespace kiv
