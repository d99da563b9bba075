// The text and pattern statements through the engine's own tables, on
// Shift-JIS texts whose trail bytes look like "\" (0x5C), "|" (0x7C) and
// letters, at the edges of their positions and counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reader/BRegExpLib.h"
#include "engine/support/ControlThreadFixture.h"
#include "engine/thread/KivScriptLib.h"

namespace kiv::test {
namespace {

// Each constant is one two-byte character whose second byte equals an ASCII character. Texts built
// from them show whether a search, cut or case change walks whole characters or lands inside one.
const std::string kSo = "\x83\x5C";          // ソ (trail byte "\")
const std::string kHyou = "\x95\x5C";        // 表 (trail byte "\")
const std::string kPo = "\x83\x7C";          // ポ (trail byte "|")
const std::string kKataA = "\x83\x41";       // ア (trail byte "A")
const std::string kSmallYa = "\x83\x61";     // ャ (trail byte "a")
const std::string kA = "\x82\xA0";           // あ
const std::string kFullA = "\x82\x60";       // Ａ
const std::string kFullB = "\x82\x61";       // Ｂ
const std::string kFullSmallA = "\x82\x81";  // ａ
const std::string kFullOne = "\x82\x50";     // １

// Declares the global strings t, u and v once per test. Run then fills them, runs one statement
// and checks that it logged nothing and cleared the results it did not write.
class TextStatements : public TControlThreadTest {
 protected:
  void SetUp() override {
    TControlThreadTest::SetUp();
    // A fatal failure in the base setup can leave the thread unusable, so the declaration is
    // skipped.
    if (HasFatalFailure()) return;
    thread->ExecuteLine("\\gvar,str,t,u,v");
  }
  // Runs the statement with t, u and v holding the texts.
  void Run(const std::string& statement, const std::string& t, const std::string& u = "",
           const std::string& v = "") {
    // All three are rewritten on every call, so a case never sees an earlier case's text;
    // arguments left out become empty.
    thread->Results().SetStrVariable("t", 0, t);
    thread->Results().SetStrVariable("u", 0, u);
    thread->Results().SetStrVariable("v", 0, v);
    thread->Results().SetIntVariable("ResultInt", 1, 99);  // results are cleared first
    thread->ExecuteLine(statement);
    EXPECT_TRUE(TakeErrors().empty()) << statement;
    // The 99 written above must now read 0. This proves the statement cleared the whole result
    // table before it wrote index 0.
    EXPECT_EQ(Int("ResultInt", 1), 0) << statement;
  }
};

TEST_F(TextStatements, TextResults) {
  // Four characters in six bytes, so character and byte positions part after the first character.
  // For example, \copy,t,2,1 takes character 2, 表, while \hcpy,t,2,1 takes byte 2, the lone 0x5C.
  const std::string jp = kSo + kHyou + "ab";
  const struct {
    const char* statement;
    std::string t, u, v;
    std::string result;
  } cases[] = {
      {"\\trim,t", " \t a b \r\n", "", "", "a b"},
      {"\\trim,t", "   ", "", "", ""},
      // Characters, 1-based.
      {"\\copy,t,2,1", jp, "", "", kHyou},
      {"\\cpy,t,1,2", jp, "", "", kSo + kHyou},
      {"\\copy,t,0,2", jp, "", "", kSo},  // positions 0 and 1
      {"\\copy,t,3,100", jp, "", "", "ab"},
      {"\\copy,t,1,0", jp, "", "", ""},
      {"\\copy,t,1,-1", jp, "", "", ""},
      {"\\copy,t,2147483647,2147483647", jp, "", "", ""},
      // Bytes, 1-based.
      {"\\hcpy,t,1,2", jp, "", "", kSo},
      {"\\hcpy,t,2,1", jp, "", "", "\x5C"},
      {"\\hcpy,t,0,2", jp, "", "", kSo},
      {"\\hcpy,t,-9,2", jp, "", "", kSo},
      {"\\hcpy,t,3,100", jp, "", "", kHyou + "ab"},
      {"\\hcpy,t,7,1", jp, "", "", ""},
      {"\\hcpy,t,1,0", jp, "", "", ""},
      {"\\hcpy,t,1,-3", jp, "", "", ""},
      {"\\hcpy,t,2147483647,2147483647", jp, "", "", ""},
      {"\\hcpy,t,5,2147483647", jp, "", "", "ab"},
      // Case: single-byte letters only when lowering; the code page's own
      // table when upper-casing, trail bytes never touched.
      {"\\lowc,t", "ABc" + kFullA + kKataA, "", "", "abc" + kFullA + kKataA},
      {"\\upc,t", "abC" + kFullSmallA + kSmallYa + "\xB1", "", "", "ABC" + kFullA + kSmallYa + "\xB1"},
      {"\\zenc,t", "1", "", "", kFullOne},
      {"\\hanc,t", kFullOne, "", "", "1"},
      // Replacing, case ignored, only at character boundaries.
      {"\\rep,t,u,v", "Abca", "a", "x", "xbcx"},
      {"\\rep,t,u,v", kFullA + kFullB + kFullSmallA + "b", kFullSmallA, "x", "x" + kFullB + "xb"},
      {"\\rep,t,u,v", kSo + "\\" + kHyou, "\\", "!", kSo + "!" + kHyou},
      {"\\rep,t,u,v", kKataA + "a", "a", "x", kKataA + "x"},
      {"\\rep,t,u,v", "abc", "", "x", "abc"},
  };
  // Each case compares only ResultStr index 0, and Run has already checked errors and the cleared
  // slot.
  for (const auto& c : cases) {
    Run(c.statement, c.t, c.u, c.v);
    EXPECT_EQ(Str("ResultStr"), c.result) << c.statement << " on " << c.t;
  }
}

// The needle is t and the text searched is u, and positions are 1-based. In ポ|, \pos finds "|" at
// character 2 while \hpos finds it at byte 3, because ポ fills bytes 1 and 2. Not found or empty
// gives 0.
TEST_F(TextStatements, NumberResults) {
  const struct {
    const char* statement;
    std::string t, u;
    int32_t result;
  } cases[] = {
      {"\\len,t", kSo + kHyou + "ab", "", 4},
      {"\\len,t", "", "", 0},
      {"\\hlen,t", kSo + kHyou + "ab", "", 6},
      {"\\pos,t,u", "B", "abc", 2},
      {"\\pos,t,u", "|", kPo + "|", 2},  // not inside ポ
      {"\\pos,t,u", "\\", kSo + kHyou + "\\", 3},
      {"\\pos,t,u", "b", kA + "b", 2},
      {"\\pos,t,u", "z", "abc", 0},
      {"\\pos,t,u", "", "abc", 0},
      {"\\hpos,t,u", "|", kPo + "|", 3},
      {"\\hpos,t,u", "B", kA + "b", 3},
      {"\\hpos,t,u", "A", kKataA, 0},  // the trail byte of ア is no "a"
      {"\\hpos,t,u", "", "abc", 0},
      {"\\hpos,t,u", "a", "", 0},
  };
  for (const auto& c : cases) {
    Run(c.statement, c.t, c.u);
    EXPECT_EQ(Int("ResultInt"), c.result) << c.statement << " on " << c.t << " / " << c.u;
  }
}

// ResultInt holds the piece count and each ResultStr index holds one piece. A trailing 1 trims
// spaces, "//" ends the text, and quotes and parentheses keep their commas.
TEST_F(TextStatements, DivideCutsAtTheDelimiter) {
  const struct {
    const char* statement;
    std::string t;
    std::vector<std::string> pieces;
  } cases[] = {
      {"\\div,\",\",t", "a,b,,c", {"a", "b", "", "c"}},
      {"\\div,\",\",t,0", "a, b", {"a", " b"}},
      {"\\div,\",\",t,1", "a, b", {"a", "b"}},
      {"\\div,\",\",t", "a,b//c,d", {"a", "b"}},
      {"\\div,\",\",t", "\"x,y\",(1,2)", {"\"x,y\"", "(1,2)"}},
      {"\\div,u,t", kA + kSo + kA, {kA + kSo + kA}},  // no delimiter: one piece
  };
  for (const auto& c : cases) {
    Run(c.statement, c.t);
    // This is an assert because the loop below reads as many pieces as this count claims.
    ASSERT_EQ(Int("ResultInt"), static_cast<int32_t>(c.pieces.size())) << c.statement << " on " << c.t;
    for (size_t i = 0; i < c.pieces.size(); ++i)
      EXPECT_EQ(Str("ResultStr", static_cast<int32_t>(i)), c.pieces[i]) << c.statement << " " << i;
  }
  // Twenty pieces: all counted, sixteen returned.
  std::string twenty;
  // Builds "0,1,…,19" with no leading comma.
  for (int i = 0; i < 20; ++i) twenty += (i ? "," : "") + std::to_string(i);
  Run("\\div,\",\",t", twenty);
  EXPECT_EQ(Int("ResultInt"), 20);
  // Index 15 is the sixteenth and last piece returned, even though ResultInt counts all twenty.
  EXPECT_EQ(Str("ResultStr", 15), "15");
}

// Arguments come in format and value pairs, each formatted on its own. In the long case, the huge
// width is capped to 1023 spaces plus "1", "%n" fails and adds nothing, and a lone "%" is kept as
// text.
TEST_F(TextStatements, FormatAppendsEachPairThatFits) {
  const struct {
    const char* statement;
    std::string result;
  } cases[] = {
      {"\\fmt,\"%.3d\",7,\"-%s\",\"x\"", "007-x"},
      {"\\fmt,\"%d\",\"abc\"", ""},
      {"\\fmt,\"%s\",5,\"[%d]\",5", "[5]"},  // the failed pair adds nothing, the next still runs
      {"\\fmt,,5,\"%d\",6", "6"},            // an empty format is skipped
      {"\\fmt,\"%999999999d\",1,\"%n\",2,\"%\",3", std::string(1023, ' ') + "1%"},
      {"\\fmt,\"a\"", "a"},  // a missing value is 0
      {"\\fmt,\"<%d>\"", "<0>"},
  };
  for (const auto& c : cases) {
    Run(c.statement, "");
    EXPECT_EQ(Str("ResultStr"), c.result) << c.statement;
  }
}

TEST_F(TextStatements, ResultTextsAreCutToWhatASavedGameHolds) {
  // The two-byte あ would straddle the limit, so the cut falls before it and only the a's remain.
  const std::string longText = std::string(kMaxSavedText - 1, 'a') + kA + "bbbb";
  Run("\\copy,t,1,2147483647", longText);
  EXPECT_EQ(Str("ResultStr"), std::string(kMaxSavedText - 1, 'a'));
  // Replacing 40000 a's with "xy" gives 80000 single-byte characters, which are cut to exactly
  // kMaxSavedText bytes.
  Run("\\rep,t,u,v", std::string(40000, 'a'), "a", "xy");
  EXPECT_EQ(Str("ResultStr").size(), kMaxSavedText);
}

class PatternStatements : public TextStatements {
 protected:
  void SetUp() override {
    TextStatements::SetUp();
    if (HasFatalFailure()) return;
    // Without the library, these cases would only see the empty fallback that the last test
    // checks.
    ASSERT_TRUE(LoadBregExpDLL("DLL\\BREGEXP.dll"));
  }
  void TearDown() override {
    // The library is freed before the base teardown, the reverse of the order in SetUp.
    FreeBregExpDLL();
    TextStatements::TearDown();
  }
};

TEST_F(PatternStatements, MatchAndSplitGiveTheMatchAndItsGroups) {
  // Both words return the whole match at index 0 and each group after it, so the count is 3 here.
  // The pattern may be written inline in braces or come from the variable u.
  for (const char* word : {"\\bmat", "\\bspl"}) {
    Run(std::string(word) + ",{m/(\\d+)-(\\d+)/},t", "tel 12-345");
    EXPECT_EQ(Int("ResultInt"), 3) << word;
    EXPECT_EQ(Str("ResultStr", 0), "12-345") << word;
    EXPECT_EQ(Str("ResultStr", 1), "12") << word;
    EXPECT_EQ(Str("ResultStr", 2), "345") << word;
    Run(std::string(word) + ",u,t", "abc", "m/z/");
    EXPECT_EQ(Int("ResultInt"), 0) << word;
    EXPECT_EQ(Str("ResultStr"), "") << word;
  }
}

TEST_F(PatternStatements, SubstituteGivesTheTextAfterwardsOrUnchanged) {
  for (const char* word : {"\\bsub", "\\btra"}) {
    Run(std::string(word) + ",{s/b+/X/g},t", "abbcb");
    EXPECT_EQ(Str("ResultStr"), "aXcX") << word;
    Run(std::string(word) + ",{s/z/X/},t", "abc");
    EXPECT_EQ(Str("ResultStr"), "abc") << word;
  }
}

// This fixture never loads the library, so matching counts 0 and substitution hands back its text
// unchanged.
TEST_F(TextStatements, PatternsWithoutTheLibraryGiveEmptyResults) {
  Run("\\bmat,{m/a/},t", "a");
  EXPECT_EQ(Int("ResultInt"), 0);
  Run("\\bsub,{s/a/b/},t", "a");
  EXPECT_EQ(Str("ResultStr"), "a");
}

}  // namespace
}  // namespace kiv::test
