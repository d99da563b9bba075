// The statement cache keeps a line once it comes round again, and frees a
// line it forgets only once no statement from it can still be running.
#include "engine/thread/KivStatementCache.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/reader/KivReaderLib.h"
#include "engine/support/ReaderFixture.h"

namespace kiv::test {
namespace {

class StatementCache : public TReaderFixture {
 protected:
  // The next statement as the thread reads it; null when there is none.
  const TParsedStatement* Read(bool running) {
    if (!reader_.BeginStatement()) return nullptr;
    const size_t depth = running ? 1 : 0;
    const TParsedStatement& statement =
        cache_.Current(reader_, depth, [this]() -> TParsedStatement& { return scratch_; });
    reader_.EndStatement(statement.Stop, statement.IsLabel, statement.LabelIndex);
    return &statement;
  }

  TKivReader reader_;
  TStatementCache cache_;
  TParsedStatement scratch_;
};

TEST_F(StatementCache, ALineForgottenWhileItsStatementRunsStaysUntilNoneRuns) {
  files_.Add("main.s", "@@top\n\\a 1\\b 2\n@@other\n\\c\n");
  ASSERT_TRUE(reader_.LoadScript("main.s", false));
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(reader_.Seek("@@top", 1, 0));
    ASSERT_NE(Read(false), nullptr);
  }
  // Kept now: the same statement comes back.
  ASSERT_TRUE(reader_.Seek("@@top", 1, 0));
  const TParsedStatement* running = Read(false);
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->Text, "\\a 1");
  EXPECT_NE(running->After, nullptr);

  // While it runs, a statement it runs in turn reads its line again as a
  // rule changed it: the line is learnt anew, and the running statement
  // stays whole.
  reader_.AddRule("1", "9", 0);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(reader_.Seek("@@top", 1, 0));
    const TParsedStatement* nested = Read(true);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->Text, "\\a 9");
  }
  EXPECT_EQ(running->Text, "\\a 1");
  EXPECT_EQ(running->Args[0], "\\a 1");

  // Once none runs, the next line learnt frees it; what is kept still
  // reads as the line does now.
  ASSERT_TRUE(reader_.Seek("@@other", 1, 0));
  EXPECT_EQ(Read(false)->Text, "\\c");
  ASSERT_TRUE(reader_.Seek("@@top", 1, 0));
  EXPECT_EQ(Read(false)->Text, "\\a 9");
  EXPECT_EQ(Read(false)->Text, "\\b 2");
}

}  // namespace
}  // namespace kiv::test
