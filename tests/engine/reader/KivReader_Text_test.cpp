/*
 * Tests the text helpers the reader uses on Shift-JIS script text. These split text into lines on
 * CR LF, LF or CR, find a line's end and whether it may hold a comment, strip comments and tabs
 * while carrying block state from line to line, find where a statement ends, and trim. Many cases
 * put a two-byte character whose second byte is an ASCII sign next to a mark. This checks that
 * each helper takes the byte after a lead byte as part of the character and never reads it as a
 * sign.
 */
#include "engine/reader/KivReader_Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/support/ExactText.h"

namespace kiv::KivReader_Text_test {
namespace {

// Shift-JIS characters whose second byte is an ASCII sign.
const std::string kHyo = "\x95\x5c";  // 表: second byte "\"
const std::string kBar = "\x81\x5b";  // ー: second byte "["
const std::string kTa = "\x83\x5e";   // タ: second byte "^"
const std::string kA = "\x83\x41";    // ア: second byte "A"
const std::string kBo = "\x83\x7b";   // ボ: second byte "{"
const std::string kMa = "\x83\x7d";   // マ: second byte "}"

// A break at the very end adds no empty line, but LF followed by CR counts as two breaks, which
// gives the empty line in "a\n\rb". The eight-byte cases put breaks at offsets 7, 8 and 15, so a
// CR LF that straddles a step or ends one is still found.
TEST(ForEachScriptLine, EveryLineBreakKind) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  for (const Case& c : std::vector<Case>{
           {"", {}},
           {"a", {"a"}},
           {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
           {"a\r\n", {"a"}},
           {"a\r\n\r\n", {"a", ""}},
           {"\n\n", {"", ""}},
           {"a\n\rb", {"a", "", "b"}},
           // Line breaks on both sides of the eight-byte steps of the scan.
           {"0123456\r\n89", {"0123456", "89"}},
           {"0123456\r", {"0123456"}},
           {"01234567\n\r\n", {"01234567", ""}},
           {"0123456789abcde\r\nx\ry", {"0123456789abcde", "x", "y"}},
           {"0123456789abcdefghij", {"0123456789abcdefghij"}},
           {"\r\r\n\n\r\r\n\n\r\n", {"", "", "", "", "", "", ""}},
       }) {
    std::vector<std::string> lines;
    ForEachScriptLine(c.text, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, c.lines) << c.text;
    // CountScriptLines must agree with the number of lines ForEachScriptLine hands out.
    EXPECT_EQ(CountScriptLines(c.text).Lines, c.lines.size()) << c.text;
  }
}

// The result is the offset of the line break, or the text's size when there is none. mayHold is
// set when a slash, star or tab lies between `from` and that end; marks after the break or before
// `from` don't count.
TEST(FindScriptLineEnd, TellsWhetherTheLineMayHoldAComment) {
  struct Case {
    const char* what;
    std::string text;
    size_t from, end;
    bool mayHold;
  };
  for (const Case& c : std::vector<Case>{
           {"plain", "\\a 1\nb/", 0, 4, false},
           {"mark after the break, same eight bytes", "abc\n*/", 0, 3, false},
           {"mark after the break, later bytes", "0123456789\r\n/", 0, 10, false},
           {"mark in the first eight bytes", "a/bcdefghij\n", 0, 11, true},
           {"tab just before the break", "0123456789abcde\t\n", 0, 16, true},
           {"star in the last bytes", "0123456789*", 0, 11, true},
           {"from inside the text", "a/\nbcdefghijklm\n", 3, 15, false},
           {"Shift-JIS second bytes are no marks", kHyo + kBar + kTa + kA + kBo + "x\r", 0, 11, false},
       }) {
    bool mayHold = false;
    EXPECT_EQ(FindScriptLineEnd(c.text, c.from, mayHold), c.end) << c.what;
    EXPECT_EQ(mayHold, c.mayHold) << c.what;
  }
}

TEST(StripScriptComments, SingleLines) {
  struct Case {
    const char* what;
    std::string line, stripped;
  };
  // Comments and tabs are cut, with tabs dropped even inside quotes. In "\x95//c" the lead byte
  // takes the first slash as its second byte, so the single slash left starts no comment.
  for (const Case& c : std::vector<Case>{
           {"line comment", "\\a 1 // note", "\\a 1 "},
           {"slashes inside quotes kept", "\\m \"http://x\" // c", "\\m \"http://x\" "},
           {"tab dropped, inside quotes too", "\t\\m \"a\tb\"", "\\m \"ab\""},
           {"block comment inside a line", "\\a /* x */1", "\\a 1"},
           {"block marks inside quotes kept", "\"/*\" x \"*/\"", "\"/*\" x \"*/\""},
           {"closing mark alone dropped", "a*/b", "ab"},
           {"single slash kept", "a/b", "a/b"},
           {"slash at the end kept", "a/", "a/"},
           {"two-byte characters kept", kHyo + kBar + kTa + kA + "//" + kHyo, kHyo + kBar + kTa + kA},
           {"quote state starts fresh", "\"a // b", "\"a // b"},
           {"lone lead byte at the end", "ab\x95", "ab\x95"},
           {"lead byte takes the next byte, whatever it is", "\x95//c", "\x95//c"},
           {"lead byte takes a tab with it", "\x95\tz", "\x95\tz"},
           {"no tab or comment mark: kept whole", "\\m \"" + kHyo + "\",{1}\x95", "\\m \"" + kHyo + "\",{1}\x95"},
       }) {
    // inBlock starts false in every case and must stay false, since no case opens a block without
    // closing it.
    bool inBlock = false;
    EXPECT_EQ(StripScriptComments(test::TExactText(c.line), inBlock), c.stripped) << c.what;
    EXPECT_FALSE(inBlock) << c.what;
  }
}

TEST(StripScriptComments, BlockCommentOverSeveralLines) {
  bool inBlock = false;
  EXPECT_EQ(StripScriptComments("\\a /* start " + kHyo, inBlock), "\\a ");
  EXPECT_TRUE(inBlock);
  EXPECT_EQ(StripScriptComments("\\b \"quoted\" " + kHyo + " // inside", inBlock), "");
  EXPECT_TRUE(inBlock);
  // A line without any tab or comment mark is inside the comment too.
  EXPECT_EQ(StripScriptComments("\\b \"plain\" " + kHyo, inBlock), "");
  EXPECT_TRUE(inBlock);
  EXPECT_EQ(StripScriptComments("end */\\c", inBlock), "\\c");
  EXPECT_FALSE(inBlock);
}

// The result is the offset of the backslash that begins the next statement, or the text's size.
// Quotes and braces hide backslashes, and a quote inside braces opens nothing. Text before the
// first backslash stays with the first statement, so "ab\c\d" ends at 4, not 2.
TEST(FindStatementEnd, Cases) {
  struct Case {
    const char* what;
    std::string text;
    size_t from, end;
  };
  for (const Case& c : std::vector<Case>{
           {"two statements", "\\a 1\\b 2", 0, 4},
           {"the second one", "\\a 1\\b 2", 4, 8},
           {"text before the first backslash", "ab\\c\\d", 0, 4},
           {"backslash inside quotes", "\\m \"a\\b\"\\c", 0, 8},
           {"backslash inside braces", "\\m {a\\b}\\c", 0, 8},
           {"quote inside braces does not open a string", "\\m {\"}\\c", 0, 6},
           {"second byte is a backslash", "\\m " + kHyo + "\\c", 0, 5},
           {"second byte is a brace", "\\m " + kBo + "\\c", 0, 5},
           {"second byte closes nothing", "\\m {" + kMa + "\\c}\\d", 0, 9},
           {"lone lead byte at the end", "\\m a\x95", 0, 5},
           {"lead byte before the end", "\\m \x95\\\\c", 0, 5},
           {"no backslash", "abc", 0, 3},
           {"empty rest", "\\a", 2, 2},
       }) {
    // In "second byte closes nothing", the } that is マ's second byte does not close the brace at
    // 3. The backslash at 6 is therefore still inside the braces, and the end is the backslash at
    // 9.
    EXPECT_EQ(FindStatementEnd(test::TExactText(c.text), c.from), c.end) << c.what;
  }
}

// Only the ends are trimmed: spaces and control bytes such as \x01 and CR go, while the inner
// space stays. ア's second byte 0x41 is kept as part of the character.
TEST(TrimScriptText, DropsControlBytesAndBlanks) {
  EXPECT_EQ(TrimScriptText(" \x01\\a b\r "), "\\a b");
  EXPECT_EQ(TrimScriptText("   "), "");
  EXPECT_EQ(TrimScriptText(kA + " "), kA);
}

}  // namespace
}  // namespace kiv::KivReader_Text_test
