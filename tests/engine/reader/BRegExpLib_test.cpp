// The regular-expression library beside the test programs (DLL/BREGEXP.so),
// called through its exports and through the engine's match state, and the
// binding of the optional text-replacement library.
#include "engine/reader/BRegExpLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/texts/EngineTexts.h"

namespace kiv {
namespace {

using Strings = std::vector<std::string>;

// Shift-JIS characters the tests need (trail bytes 0x5C "\" and 0x7C "|").
const std::string kSo = "\x83\x5C";      // ソ
const std::string kHyou = "\x95\x5C";    // 表
const std::string kPo = "\x83\x7C";      // ポ
const std::string kA = "\x82\xA0";       // あ
const std::string kI = "\x82\xA2";       // い
const std::string kKa = "\x82\xA9";      // か
const std::string kKataA = "\x83\x41";   // ア (trail byte "A")
const std::string kKataYa = "\x83\x61";  // ャ (trail byte "a")
const std::string kAa = "\x88\x9F";      // 亜
const std::string kAshi = "\x88\xA0";    // 唖
const std::string kHito = "\x90\x6C";    // 人 (inside 亜..唖 in Unicode order, not in Shift-JIS order)

class BRegExpLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadBregExpDLL("DLL\\BREGEXP.dll", &error)) << error;
    dll_ = BregExpDLL();
    std::memset(message_ + kBRegexpMessageSize, 'Z', sizeof message_ - kBRegexpMessageSize);
  }
  void TearDown() override {
    if (record_) dll_->BRegfree(record_);
    FreeBregExpDLL();
  }

  // A call of an export on `text_`, with a message buffer guarded beyond
  // its 80 bytes.
  int Call(TBRegexpCall* fn, const std::string& expression, const std::string& text) {
    text_ = text;
    return Checked(fn(expression.c_str(), text_.data(), text_.data() + text_.size(), &record_, message_));
  }
  int Split(const std::string& expression, const std::string& text, int limit) {
    text_ = text;
    return Checked(dll_->BSplit(expression.c_str(), text_.data(), text_.data() + text_.size(), limit,
                                &record_, message_));
  }
  int Checked(int answer) {
    EXPECT_TRUE(std::all_of(message_ + kBRegexpMessageSize, message_ + sizeof message_, [](char c) {
      return c == 'Z';
    })) << "message written past 80 bytes";
    EXPECT_LT(strnlen(message_, kBRegexpMessageSize), kBRegexpMessageSize);
    if (answer < 0) {
      EXPECT_NE(message_[0], '\0') << "a failure without a message";
    } else {
      EXPECT_EQ(message_[0], '\0') << message_;
    }
    std::memset(message_ + kBRegexpMessageSize, 'Z', sizeof message_ - kBRegexpMessageSize);
    return answer;
  }
  // Group k of the last match; "<unset>" for a group that took no part.
  std::string Group(int k) const {
    if (!record_->startp[k]) return "<unset>";
    EXPECT_GE(record_->startp[k], text_.data());
    EXPECT_LE(record_->endp[k], text_.data() + text_.size());
    return std::string(record_->startp[k], record_->endp[k]);
  }
  std::string Output() const { return std::string(record_->outp, record_->outendp); }
  Strings Pieces() const {
    Strings pieces;
    for (int k = 0; k < record_->splitctr; ++k)
      pieces.emplace_back(record_->splitp[2 * k], record_->splitp[2 * k + 1]);
    return pieces;
  }

  TBregExpDLL* dll_ = nullptr;
  TBRegexpRecord* record_ = nullptr;
  std::string text_;
  char message_[96] = "";
};

TEST_F(BRegExpLibTest, MatchesGiveGroupsAsPointersIntoTheText) {
  struct Case {
    std::string expression, text;
    int answer;
    Strings groups;  // 0..nparens
  };
  const Case cases[] = {
      {"m/(\\w+)@(\\w+)/", "mail to kiv@example now", 1, {"kiv@example", "kiv", "example"}},
      {"/b+/", "abbbc", 1, {"bbb"}},
      {"m#a/b#", "xa/by", 1, {"a/b"}},
      {"m{c(d)}", "abcde", 1, {"cd", "d"}},
      {"m/(a)|(b)/", "b", 1, {"b", "<unset>", "b"}},  // group 1 took no part
      {"m/(x)(y)?/", "x", 1, {"x", "x", "<unset>"}},
      {"m/z(q)/", "abc", 0, {"<unset>", "<unset>"}},
      {"m/ABC/i", "xabcx", 1, {"abc"}},
      {"m/^b$/m", "a\nb\nc", 1, {"b"}},
      {"m/a.c/s", "a\nc", 1, {"a\nc"}},
      {"m/a b c/x", "abc", 1, {"abc"}},
      {"m/^$/", "", 1, {""}},
      // "$" sees the CR LF the replacement chain puts after each line.
      {"m/end$/", "the end\r\n", 1, {"end"}},
      // Shift-JIS: "." takes a whole character, a match never starts on a
      // trail byte, and "\" / "|" trail bytes are no escape or alternation.
      {"m/." + kI + "/", kA + kI, 1, {kA + kI}},
      {"m/" + kSo + "/", "a" + kSo + "b", 1, {kSo}},
      {"m/" + kPo + "/", "ab", 0, {"<unset>"}},
      {"m/(" + kHyou + ")" + kPo + "/", kA + kHyou + kPo, 1, {kHyou + kPo, kHyou}},
      {"m/\\\\/", kSo + kHyou, 0, {"<unset>"}},  // no backslash in ソ表
      {"m/\\\\/", kSo + "\\", 1, {"\\"}},
      {"m/A/", kKataA, 0, {"<unset>"}},  // the trail byte of ア is not "A"
      {"m/[" + kA + "-" + kKa + "]+/", "x" + kI + kA + kKataA, 1, {kI + kA}},
      // A two-byte range follows Shift-JIS code order (亜 889F .. 唖 88A0).
      {"m/[" + kAa + "-" + kAshi + "]/", kHito + kAshi, 1, {kAshi}},
      {"m/[" + kAa + "-" + kAshi + "]/", kHito, 0, {"<unset>"}},
      // "i" folds ASCII letters only, never a trail byte.
      {"m/" + kKataA + "/i", kKataYa, 0, {"<unset>"}},
      {"m/a/i", kKataA, 0, {"<unset>"}},
      {"m/x" + kKataA + "/i", "X" + kKataA, 1, {"X" + kKataA}},
      {"m/\\x83/", "\x83", 1, {"\x83"}},  // a lone byte at the end is a character of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression + " on " + c.text);
    ASSERT_EQ(Call(dll_->BMatch, c.expression, c.text), c.answer);
    ASSERT_EQ(record_->nparens + 1, static_cast<int>(c.groups.size()));
    for (int k = 0; k <= record_->nparens; ++k) EXPECT_EQ(Group(k), c.groups[size_t(k)]) << "group " << k;
  }
}

TEST_F(BRegExpLibTest, Substitutions) {
  struct Case {
    std::string expression, text;
    int answer;
    std::string output;  // when the answer is above 0
  };
  const Case cases[] = {
      {"s/(\\w+) (\\w+)/$2 $1/", "hello world!", 1, "world hello!"},
      {"s/b/[$&]/g", "abcb", 2, "a[b]c[b]"},
      {"s/b/[$&]/", "abcb", 1, "a[b]cb"},
      {"s/(x)|(b)/<$1$2>/g", "abx", 2, "a<b><x>"},  // an unset group is empty
      {"s/z/y/", "abc", 0, ""},
      {"s/B/\\$1\\t\\//gi", "ab", 1, "a$1\t/"},
      {"s{a}{b}", "aa", 1, "ba"},
      // Empty matches advance one character.
      {"s/x*/-/g", "abc", 4, "-a-b-c-"},
      {"s/x*/-/g", "aaxb", 5, "-a-a--b-"},
      {"s/x*/-/g", kA + kI, 3, "-" + kA + "-" + kI + "-"},
      {"s/$/;/g", "a\r\n", 2, "a;\r\n;"},
      // Shift-JIS in the expression, the text and the output.
      {"s/" + kSo + "/x/", "a" + kSo + "b", 1, "axb"},
      {"s/a/" + kSo + "/g", "aba", 2, kSo + "b" + kSo},
      {"s/(.)" + kPo + "/$1$1/", kHyou + kPo + "z", 1, kHyou + kHyou + "z"},
      {"s/" + kKataA + "//gi", kKataYa + kKataA, 1, kKataYa},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression + " on " + c.text);
    ASSERT_EQ(Call(dll_->BSubst, c.expression, c.text), c.answer);
    if (c.answer > 0) {
      EXPECT_EQ(Output(), c.output);
    }
  }
}

TEST_F(BRegExpLibTest, SplitsWithLimitAndLeadingEmptyPieces) {
  struct Case {
    std::string expression, text;
    int limit;
    Strings pieces;
  };
  Strings manyEmpty(31, "");
  manyEmpty.push_back(std::string(9, ','));
  const Case cases[] = {
      {"/,/", "a,b,,c", 32, {"a", "b", "", "c"}},
      {"/,/", ",a", 32, {"", "a"}},
      {"m/,/", "a,b,", 32, {"a", "b", ""}},
      {"/,/", "a,b,,", 0, {"a", "b"}},  // without a limit, trailing empty pieces go
      {"/,/", "a,b,c", 2, {"a", "b,c"}},
      {"/,/", "abc", 32, {"abc"}},
      {"/,/", "", 32, {}},
      {"/\\s*/", "a b", 32, {"a", "b"}},
      {"//", "a" + kA + kSo, 32, {"a", kA, kSo}},  // an empty separator takes whole characters
      {"/" + kPo + "/", "x" + kPo + "y", 32, {"x", "y"}},
      {"/,/", std::string(40, ','), 32, manyEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression + " on " + c.text);
    ASSERT_EQ(Split(c.expression, c.text, c.limit), static_cast<int>(c.pieces.size()));
    EXPECT_EQ(Pieces(), c.pieces);
  }
}

TEST_F(BRegExpLibTest, Transliterates) {
  struct Case {
    std::string expression, text;
    int answer;
    std::string output;
  };
  const Case cases[] = {
      {"tr/a-c/A-C/", "abcd", 3, "ABCd"},
      {"tr/abc/x/", "cab", 3, "xxx"},
      {"tr/ab//d", "abcab", 4, "c"},
      {"tr/a//", "banana", 3, "banana"},
      {"tr/a-z//s", "aabbcc", 6, "abc"},
      {"y/" + kA + "/" + kKataA + "/", kA + kI + kA, 2, kKataA + kI + kKataA},
      {"tr/\\\\/" + kSo + "/", kSo + "\\", 1, kSo + kSo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression + " on " + c.text);
    ASSERT_EQ(Call(dll_->BTrans, c.expression, c.text), c.answer);
    EXPECT_EQ(Output(), c.output);
  }
}

TEST_F(BRegExpLibTest, ErrorsAnswerMinusOneWithAMessageWithin80Bytes) {
  const std::string longGroupName = "m/(?<" + std::string(200, 'n') + ">a)/";
  const struct {
    TBRegexpCall* fn;
    std::string expression;
  } cases[] = {
      {dll_->BMatch, "m/(/"},
      {dll_->BMatch, "m/abc"},
      {dll_->BMatch, "abc"},
      {dll_->BMatch, "m/a/q"},
      {dll_->BMatch, ""},
      {dll_->BMatch, longGroupName},
      {dll_->BMatch, "m/[" + kKa + "-" + kA + "]/"},  // a reversed two-byte range
      {dll_->BSubst, "s/a/b"},
      {dll_->BSubst, "m/a/"},
      {dll_->BTrans, "tr/z-a/x/"},
      {dll_->BTrans, "tr/a/b/g"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Call(c.fn, c.expression, "abc"), -1);
  }
  // No text.
  EXPECT_EQ(Checked(dll_->BMatch("m/a/", nullptr, nullptr, &record_, message_)), -1);
}

TEST_F(BRegExpLibTest, RunawayBacktrackingFailsInsteadOfHanging) {
  const std::string as(5000, 'a');
  EXPECT_LE(Call(dll_->BMatch, "m/(a+)+b/", as), 0);
  EXPECT_LE(Call(dll_->BMatch, "m/^(a|aa)+$/", as + "!"), 0);
  EXPECT_EQ(Call(dll_->BMatch, "m/^(\\w+\\s?)*$/", std::string(60, 'a') + "!"), -1);
  EXPECT_EQ(Call(dll_->BSubst, "s/^(\\w+\\s?)*$/x/", std::string(60, 'a') + "!"), -1);
}

TEST_F(BRegExpLibTest, RecordIsKeptForTheSameExpressionOnly) {
  ASSERT_EQ(Call(dll_->BMatch, "m/a/", "xa"), 1);
  TBRegexpRecord* first = record_;
  EXPECT_EQ(std::string(record_->parap, record_->paraendp), "m/a/");
  ASSERT_EQ(Call(dll_->BMatch, "m/a/", "ya"), 1);
  EXPECT_EQ(record_, first);
  EXPECT_EQ(Group(0), "a");
  // An expression that merely begins with the old one is compiled anew.
  EXPECT_EQ(Call(dll_->BMatch, "m/a/i", "A"), 1);
  EXPECT_EQ(std::string(record_->parap, record_->paraendp), "m/a/i");
  EXPECT_NE(std::string(dll_->BRegexpVersion()).find("PCRE2"), std::string::npos);
}

TEST_F(BRegExpLibTest, MatchStateAndLists) {
  TBRegExp& state = *BRegExp();
  EXPECT_EQ(state.Count(), 0);
  EXPECT_THROW(state.Item(0), ERegExpError);  // no strings now

  EXPECT_TRUE(state.Match("m/(a)(z)?/", "bab"));
  EXPECT_EQ(state.Count(), 3);
  EXPECT_EQ(state.Item(0), "a");
  EXPECT_EQ(state.Item(2), "");
  EXPECT_THROW(state.Item(3), ERegExpError);
  // m/a/i after m/a/ matches without regard to case.
  EXPECT_FALSE(state.Match("m/A/", "a"));
  EXPECT_TRUE(state.Match("m/A/i", "a"));

  EXPECT_EQ(state.Split("/:/", "x:y", 32), 2);
  EXPECT_EQ(state.Item(1), "y");
  EXPECT_EQ(state.Subst("s/y/z/", "xy"), 1);
  EXPECT_EQ(state.Output(), "xz");

  // Library messages fail the call; with raise-errors on they are raised.
  EXPECT_FALSE(state.Match("m/(/", "a"));
  EXPECT_FALSE(state.LastMessage().empty());
  EXPECT_EQ(state.Count(), 0);
  state.RaiseErrors = true;
  EXPECT_THROW(state.Match("m/(/", "a"), ERegExpError);
  EXPECT_THROW(state.Count(), ERegExpError);  // no count now
  state.RaiseErrors = false;

  EXPECT_EQ(MatchList("m/(\\d+)-(\\d+)/", "tel 12-34"), (Strings{"12-34", "12", "34"}));
  EXPECT_EQ(MatchList("m/q/", "abc"), Strings{});
  EXPECT_EQ(SplitList("/" + kPo + "/", "a" + kPo + "b", 32), (Strings{"a", "b"}));
  EXPECT_EQ(SubstText("s/b/B/g", "abb"), "aBB");
  EXPECT_EQ(SubstText("s/q/B/g", "abb"), "abb");
  EXPECT_EQ(SubstText("s/(/B/g", "abb"), "abb");
}

TEST(BRegExpLoad, FailuresNameThePathOrTheExport) {
  std::string error;
  EXPECT_FALSE(LoadBregExpDLL("DLL\\NoSuchLibrary.dll", &error));
  EXPECT_EQ(error, "Not Found BregExp.DLL \r\n(DLL\\NoSuchLibrary.dll)");
  EXPECT_EQ(BRegExp(), nullptr);
  // The tests' own library has none of the exports.
  EXPECT_FALSE(LoadBregExpDLL("DLL\\KivTestLib.dll", &error));
  char expected[128];
  std::snprintf(expected, sizeof expected, regexp_texts::kExportMissing, "BMatch");
  EXPECT_EQ(error, expected);

  ASSERT_TRUE(LoadBregExpDLL("DLL\\BREGEXP.dll", &error));
  EXPECT_NE(BregExpDLL()->FileName.find("BREGEXP.so"), std::string::npos);
  FreeBregExpDLL();
  EXPECT_EQ(BRegExp(), nullptr);
}

// Stands in for the optional library's export: upper-cases ASCII letters.
void UpperCase(char* buffer) {
  for (char* c = buffer; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
}

TEST(ScriptReplaceLibrary, IsOptionalAndPassesLongLinesOnUnchanged) {
  EXPECT_FALSE(LoadScriptReplaceDLL("DLL\\SCRREP.dll"));  // not shipped
  EXPECT_EQ(ScriptReplaceDLL(), nullptr);

  TScriptReplaceDLL dll;
  dll.SRReplace = UpperCase;
  EXPECT_EQ(dll.Replace("abc"), "ABC");
  const std::string fits(1023, 'a');
  EXPECT_EQ(dll.Replace(fits), std::string(1023, 'A'));
  const std::string tooLong(1024, 'a');
  EXPECT_EQ(dll.Replace(tooLong), tooLong);
}

}  // namespace
}  // namespace kiv
