/*
 * Checks SjisScan, which walks Shift-JIS text from a position and passes only one-byte characters
 * to a visitor. It skips both bytes of a two-byte character, so a trail byte equal to a sign is
 * never seen, and it returns the position where the visitor answers true, or the text size.
 * TSjisNesting's three step rules are then fed those characters, and the resulting brace depth,
 * bracket depth and quote state are compared to worked answers.
 */
#include "foundation/uMisc_SjisScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ExactText.h"

namespace kiv {
namespace {

using test::TExactText;

// Two-byte characters whose second byte is the code of a sign that gives a
// script text its structure.
const std::string kQuoteTrail = "\x83\x22";  // trail byte '"'
const std::string kHyo = "\x95\x5c";         // 表: trail byte "\"
const std::string kBar = "\x81\x5b";         // ー: trail byte "["
const std::string kBo = "\x83\x7b";          // ボ: trail byte "{"
const std::string kCloseTrail = "\x83\x5d";  // trail byte "]"
const std::string kParenTrail = "\x83\x28";  // trail byte "("
// At the end of the text a lead byte has no trail byte; the cases expect it to be skipped and not
// passed to the visitor.
const std::string kLone = "\x83";            // a lead byte standing alone

TEST(SjisScan, SeesOnlyOneByteCharacters) {
  struct Case {
    const char* what;
    std::string text;
    size_t from;
    std::vector<size_t> seen;  // positions passed to the visitor
  };
  // Two lead bytes pair up as one character and the third stands alone, so nothing is seen; a
  // start at or past the end visits nothing and still returns the size.
  for (const Case& c : std::vector<Case>{
           {"empty text", "", 0, {}},
           {"plain bytes", "a\"[", 0, {0, 1, 2}},
           {"trail bytes that look like signs", kQuoteTrail + kHyo + kBar + kBo + "x", 0, {8}},
           {"lone lead byte at the end", "a" + kLone, 0, {0}},
           {"lead byte pair then a lone one", kLone + kLone + kLone, 0, {}},
           {"lone lead byte after a sign", "{" + kLone, 0, {0}},
           {"from the middle", "ab" + kBo + "c", 1, {1, 4}},
           {"from the end", "ab", 2, {}},
           {"from past the end", "ab", 5, {}},
       }) {
    const TExactText text(c.text);
    std::vector<size_t> seen;
    // The visitor never stops the scan, so the returned position must be the text size.
    const size_t end = SjisScan(text, c.from, [&](char, size_t pos) {
      seen.push_back(pos);
      return false;
    });
    EXPECT_EQ(seen, c.seen) << c.what;
    EXPECT_EQ(end, c.text.size()) << c.what;
  }
}

TEST(SjisScan, StopsAtTheFirstCharacterAsked) {
  struct Case {
    std::string text;
    char sign;
    size_t at;
  };
  // A lone lead byte is never passed to the visitor, so the scan runs to the size, 3.
  for (const Case& c : std::vector<Case>{
           {"ab\"c\"", '"', 2},
           {kQuoteTrail + "\"", '"', 2},
           {kHyo + "\\", '\\', 2},
           {kBar + "[", '[', 2},
           {kBo + "{", '{', 2},
           {"ab" + kLone, '\x83', 3},  // a lead byte is never a sign
           {"abc", '"', 3},
       }) {
    const TExactText text(c.text);
    EXPECT_EQ(SjisScan(text, 0, [&](char ch, size_t) { return ch == c.sign; }), c.at) << c.text;
  }
}

// Chooses which TSjisNesting step each case feeds.
enum class TRule { Statement, Expression, List };

TEST(SjisNesting, EachRuleCountsItsSigns) {
  struct Case {
    const char* what;
    TRule rule;
    std::string text;
    int32_t braces, brackets;
    bool inQuote;
  };
  using R = TRule;
  // Under Statement, braces count even inside a string, quotes and brackets are ignored inside
  // braces, and once Braces goes negative nothing else counts: "\"([\"(" skips "([" within the
  // quotes and counts only the last "(", giving 1. Under Expression, braces are plain characters.
  // Under List, all three bracket kinds share Brackets and quotes hide nothing.
  for (const Case& c : std::vector<Case>{
           // Statements and argument lists.
           {"balanced", R::Statement, "f(a[1]),{x,\"y\"}", 0, 0, false},
           {"open string", R::Statement, "\"a,(", 0, 0, true},
           {"brackets in a string do not count", R::Statement, "\"([\"(", 0, 1, false},
           {"quotes in braces do not count", R::Statement, "{\"", 1, 0, false},
           {"brackets in braces do not count", R::Statement, "{[(", 1, 0, false},
           {"braces in a string count", R::Statement, "\"{", 1, 0, true},
           {"unbalanced closers", R::Statement, "a)),b}", -1, -2, false},
           {"nothing counts after a stray brace", R::Statement, "}\"(", -1, 0, false},
           {"nesting", R::Statement, "{{}}[(\"]\"", 0, 2, false},
           {"trail bytes", R::Statement, kQuoteTrail + kBar + kBo + kCloseTrail + kParenTrail, 0, 0, false},
           {"lone lead byte at the end", R::Statement, "(" + kLone, 0, 1, false},
           // Expressions.
           {"braces are plain", R::Expression, "{\"", 0, 0, true},
           {"brackets in a string do not count", R::Expression, "\"[(\"", 0, 0, false},
           {"closer before opener", R::Expression, ")\"", 0, -1, true},
           {"nesting", R::Expression, "[([\"]\"", 0, 3, false},
           {"trail bytes", R::Expression, "(" + kQuoteTrail + kCloseTrail, 0, 1, false},
           {"lone lead byte at the end", R::Expression, "\"" + kLone, 0, 0, true},
           // Lists cut by SplitText.
           {"every bracket in one depth", R::List, "{[(", 0, 3, false},
           {"brackets in a string count", R::List, "\"(\"", 0, 1, false},
           {"unbalanced closers", R::List, "})]", 0, -3, false},
           {"trail bytes", R::List, kBar + kBo + kQuoteTrail, 0, 0, false},
       }) {
    const TExactText text(c.text);
    TSjisNesting nesting;
    // Only one-byte characters reach the steps, so the trail-byte cases leave every count at zero.
    SjisScan(text, 0, [&](char ch, size_t) {
      switch (c.rule) {
        case TRule::Statement:
          nesting.StatementStep(ch);
          break;
        case TRule::Expression:
          nesting.ExpressionStep(ch);
          break;
        case TRule::List:
          nesting.ListStep(ch);
          break;
      }
      return false;
    });
    EXPECT_EQ(nesting.Braces, c.braces) << c.what;
    EXPECT_EQ(nesting.Brackets, c.brackets) << c.what;
    EXPECT_EQ(nesting.InQuote, c.inQuote) << c.what;
  }
}

}  // namespace
}  // namespace kiv
