// The lines a logged error gets after it: the thread's name, the script
// file under a loose data folder with its line, and the reader's position.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/reader/KivReaderLib.h"
#include "engine/support/CalcTestSupport.h"
#include "engine/support/ScriptThreadFixture.h"
#include "foundation/ErrorLogLib.h"

namespace kiv::test {
namespace {

using TStrings = std::vector<std::string>;

class ScriptPosition : public TScriptThreadTest {
 protected:
  // The four lines after the first error line.
  TStrings ReportAfterError() {
    const TStrings lines = ErrorLogLines();
    auto error = std::find_if(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.rfind("[ERROR]", 0) == 0; });
    if (lines.end() - error < 5) return {};
    return TStrings(error + 1, error + 5);
  }
  TStrings Expected(const std::string& filePosition) {
    return {"", Sjis("[スレッド名]:GameThread"), Sjis("[ファイル上の位置]:") + filePosition,
            Sjis("[現在の詳細な位置]:") + thread->Parts().Reader->PositionText()};
  }
};

TEST_F(ScriptPosition, NamesTheLooseCopyOfTheScriptAndTheLine) {
  folder.Write("GameData/Data3/thread/pos.s", "loose copy");
  Load("pos.s");
  Step();
  EXPECT_EQ(ReportAfterError(), Expected("GameData\\Data3\\thread\\pos.s (3" + Sjis("行") + ")"));
}

TEST_F(ScriptPosition, WithoutALooseCopyTheFilePositionIsEmpty) {
  Load("pos.s");
  Step();
  EXPECT_EQ(ReportAfterError(), Expected(" (" + Sjis("行") + ")"));
}

TEST_F(ScriptPosition, AnErrorInAnIncludedFileIsPlacedAtTheCallInTheScriptFile) {
  folder.Write("GameData/Data0/thread/main_inc.s", "older copy");
  folder.Write("GameData/Data5/thread/main_inc.s", "newer copy");
  Load("main_inc.s");
  Step();
  ASSERT_EQ(thread->Parts().Reader->CurrentLabel(), "@@part");
  // The routine's entry block holds the place of "\sub,@@part": line 2.
  EXPECT_EQ(ReportAfterError(), Expected("GameData\\Data5\\thread\\main_inc.s (2" + Sjis("行") + ")"));
}

}  // namespace
}  // namespace kiv::test
