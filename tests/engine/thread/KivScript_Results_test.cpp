// The result variables the engine writes for statements and queries, and the
// bracket stripping of stored names.
#include <gtest/gtest.h>

#include "engine/support/ControlThreadFixture.h"
#include "engine/thread/KivScriptLib.h"

namespace kiv::test {
namespace {

TEST(StripBracketedText, DropsGroupsAndKeepsTwoByteCharacters) {
  struct TCase {
    const char* text;
    const char* want;
  } cases[] = {
      {"[ruby]Name", "Name"},
      {"a[b[c]d]e", "ae"},
      {"a]b[c]d", "ac"},  // below depth 0 nothing is kept until it is back at 0
      {"]x[y", "y"},
      {"", ""},
      // 0x83 0x5B is one character: its trail byte is not a "[".
      {"\x83\x5B"
       "a[x]",
       "\x83\x5B"
       "a"},
      // A lead byte at the end stands alone.
      {"ab\x83", "ab\x83"},
  };
  for (const TCase& c : cases) EXPECT_EQ(StripBracketedText(c.text), c.want) << c.text;
}

class ResultVariablesTest : public TControlThreadTest {};

TEST_F(ResultVariablesTest, ClearResultsEmptiesEveryElement) {
  thread->Results().SetIntVariable("ResultInt", 0, 7);
  thread->Results().SetIntVariable("ResultInt", 3, 9);
  thread->Results().SetStrVariable("ResultStr", 2, "x");
  thread->Results().SetObjVariable("ResultObj", 1, "obj");
  ASSERT_EQ(Int("ResultInt", 3), 9);
  ASSERT_EQ(Str("ResultStr", 2), "x");
  thread->Results().ClearResults();
  EXPECT_EQ(Int("ResultInt", 0), 0);
  EXPECT_EQ(Int("ResultInt", 3), 0);
  EXPECT_EQ(Str("ResultStr", 2), "");
}

}  // namespace
}  // namespace kiv::test
