/*
 * Checks text helpers that work on Shift-JIS bytes: splitting on a delimiter with groups, quotes,
 * comments and padding; reading a boolean; converting half-width characters to full-width ones and
 * back by fixed tables; packing a four-character code; and a hex form that puts the low nibble
 * first. Expected values are written as literals or as UTF-8 that ToSjis converts, so two-byte
 * characters and lone lead bytes can be placed exactly.
 */
#include "foundation/uMisc_Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ExactText.h"
#include "support/SjisLiteral.h"

namespace kiv {
namespace {

using test::TExactText;
using test::ToSjis;
using Items = std::vector<std::string>;

TEST(SplitText, Cases) {
  const std::string so = "\x83\x5C";  // ソ: its second byte is the code of "\"
  struct Case {
    const char* what;
    std::string delimiter, text;
    bool skipBlanks, stopAtComment;
    int32_t minCount;
    Items items;
  };
  // A delimiter splits only at depth zero: inside (), [], {} or double quotes it stays in the
  // item. A closing bracket with no opener makes the depth negative, which is why ")a,b(,c" splits
  // only after the "(". Comments and CR LF end text even inside quotes, and minCount pads with
  // empty items.
  for (const Case& c : std::vector<Case>{
           {"plain", ",", "a,b,c", false, false, 0, {"a", "b", "c"}},
           {"groups keep their commas",
            ",",
            "f(a,b),[x,y],{p,q},\"s,t\"",
            false,
            false,
            0,
            {"f(a,b)", "[x,y]", "{p,q}", "\"s,t\""}},
           {"inner blanks kept", ",", " a b , c", false, false, 0, {" a b ", " c"}},
           {"blanks dropped, inside quotes too", ",", " a b ,\" c \"", true, false, 0, {"ab", "\"c\""}},
           {"comment ends the text", ",", "a,b//c,d", false, true, 0, {"a", "b"}},
           {"comment inside quotes", ",", "a,\"b//c\"", false, true, 0, {"a", "\"b"}},
           {"blank before comment dropped", ",", "a, b //c", true, true, 0, {"a", "b"}},
           {"slashes without the option", ",", "a//b", false, false, 0, {"a//b"}},
           {"CR LF ends an item", ",", "a\r\nb,c\r\n", false, false, 0, {"a", "b", "c"}},
           {"CR LF inside quotes", ",", "\"a\r\nb\"", false, false, 0, {"\"a", "b\""}},
           {"lone CR and LF stay", ",", "a\rb\nc", false, false, 0, {"a\rb\nc"}},
           {"empty text", ",", "", false, false, 0, {}},
           {"empty text padded", ",", "", false, false, 3, {"", "", ""}},
           {"padding after items", ",", "a", false, false, 3, {"a", "", ""}},
           {"trailing delimiter", ",", "a,b,", false, false, 0, {"a", "b", ""}},
           {"empty items kept", ",", ",,a", false, false, 0, {"", "", "a"}},
           {"two-byte delimiter",
            ToSjis("、"),
            ToSjis("あ、い、"),
            false,
            false,
            0,
            {ToSjis("あ"), ToSjis("い"), ""}},
           {"delimiter byte inside a two-byte character",
            "\\",
            "a\\" + so + "\\b",
            false,
            false,
            0,
            {"a", so, "b"}},
           {"only the first character of the delimiter", ",;", "a,b;c", false, false, 0, {"a", "b;c"}},
           {"depth below zero", ",", ")a,b(,c", false, false, 0, {")a,b(", "c"}},
           {"lone lead byte at the end", ",", "a,\x83", false, false, 0, {"a", "\x83"}},
       }) {
    TExactText text(c.text);
    // Only the delimiter's first character counts, and a byte that is the second byte of a
    // two-byte character never matches it, as the ソ case shows.
    EXPECT_EQ(SplitText(c.delimiter, text, c.skipBlanks, c.stopAtComment, c.minCount), c.items) << c.what;
  }
}

TEST(ParseBoolText, Cases) {
  struct Case {
    std::string text;
    bool fallback, result;
  };
  // Only "true" or "false" in any case are read; every other text, the empty one and one with a
  // trailing space included, answers the fallback.
  for (const Case& c : std::vector<Case>{{"TRUE", false, true},
                                         {"tRuE", false, true},
                                         {"false", true, false},
                                         {"FaLsE", true, false},
                                         {"", true, true},
                                         {"", false, false},
                                         {"yes", true, true},
                                         {"TRUE ", false, false},
                                         {"1", false, false}})
    EXPECT_EQ(ParseBoolText(c.text, c.fallback), c.result) << c.text;
}

// The 150-character tables, written as UTF-8 and converted by the C library.
const char kHalf[] =
    " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝｧｨｩｪｫｯｬｭｮ"
    "1234567890-^\\!\"#$%&()=~|@[`{;:]+*},./<>?_'";
const char kFull[] =
    "　ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹ"
    "Ｚ"
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンァィゥェォッ"
    "ャュョ"
    "１２３４５６７８９０－＾￥！”＃＄％＆（）＝～｜＠［‘｛；：］＋＊｝、．／＜＞？＿’";
const char kVoicedHalf[] = "ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ";
const char kVoicedFull[] = "ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポ";

// Each of the 150 single-byte characters becomes one two-byte character, hence 300 bytes. A voiced
// half-width kana is a kana followed by its mark and maps to one full-width character, and back
// again.
TEST(WidthConversion, WholeTablesBothWays) {
  const std::string half = ToSjis(kHalf);
  const std::string full = ToSjis(kFull);
  ASSERT_EQ(half.size(), 150u);
  ASSERT_EQ(full.size(), 300u);
  EXPECT_EQ(HalfToFullWidth(half), full);
  EXPECT_EQ(FullToHalfWidth(full), half);
  EXPECT_EQ(HalfToFullWidth(ToSjis(kVoicedHalf)), ToSjis(kVoicedFull));
  EXPECT_EQ(FullToHalfWidth(ToSjis(kVoicedFull)), ToSjis(kVoicedHalf));
}

TEST(WidthConversion, HalfToFullCases) {
  const std::string fullSpace = ToSjis("　");
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {ToSjis("ｶﾞ"), ToSjis("ガ")},
           {ToSjis("ﾊﾟﾊﾞﾊ"), ToSjis("パバハ")},
           {ToSjis("ｱﾞ"), ToSjis("ア") + fullSpace},  // ア takes no voiced mark
           {ToSjis("ﾞ"), fullSpace},                  // a lone mark
           {"7,\\\"`'", ToSjis("７、￥”‘’")},
           {"\r\n\t", fullSpace + fullSpace + fullSpace},
           {ToSjis("ｰ｡"), fullSpace + fullSpace},  // half-width signs outside the table
           {ToSjis("漢ア"), ToSjis("漢ア")},       // two-byte characters stay
           {"a\x83", ToSjis("ａ") + "\x83"},       // lone lead byte at the end
           {"", ""},
       }) {
    TExactText in(c.in);
    EXPECT_EQ(HalfToFullWidth(in), c.out);
  }
}

// The mirror of the table: two-byte characters outside it become one space each, while single
// bytes, half-width kana included, are copied.
TEST(WidthConversion, FullToHalfCases) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {ToSjis("ガ"), ToSjis("ｶﾞ")},
           {ToSjis("Ｑ"), "Q"},
           {ToSjis("漢あヴ"), "   "},  // everything outside the table is one space
           {ToSjis("、，"), ", "},     // only "、" is in the table
           {"a" + ToSjis("ｱ") + "\r\n", "a" + ToSjis("ｱ") + "\r\n"},  // single bytes stay
           {"\x83", " "},                                             // a lone lead byte
           {"", ""},
       }) {
    TExactText in(c.in);
    EXPECT_EQ(FullToHalfWidth(in), c.out);
  }
}

// The first byte goes lowest, so "abcd" packs to 0x64636261; bytes after the fourth are dropped,
// and each byte is masked to 7 bits, so 0xE1 gives 0x61.
TEST(PackFourCharCode, Cases) {
  EXPECT_EQ(PackFourCharCode(""), 0);
  EXPECT_EQ(PackFourCharCode("ab"), 0x6261);
  EXPECT_EQ(PackFourCharCode("abcd"), 0x64636261);
  EXPECT_EQ(PackFourCharCode("abcdef"), 0x64636261);
  EXPECT_EQ(PackFourCharCode("\xE1\xFF"), 0x7F61);  // each byte masked to 7 bits
}

// Each byte becomes two digits, low nibble first, so 0xA5 is "5A"; when decoding, a character that
// is no hex digit counts as 0.
TEST(NibbleHex, LowNibbleFirst) {
  EXPECT_EQ(NibbleHexEncode("\xA5"), "5A");
  EXPECT_EQ(NibbleHexEncode("\x01\xF0"), "100F");
  EXPECT_EQ(NibbleHexDecode("5A"), "\xA5");
  EXPECT_EQ(NibbleHexDecode("5a"), "\xA5");
  EXPECT_EQ(NibbleHexDecode("5z"), "\x05");  // not a digit: high nibble 0
  EXPECT_EQ(NibbleHexDecode("z5"), "\x50");
  EXPECT_EQ(NibbleHexDecode("5A1"), "\xA5");  // odd last character ignored
  EXPECT_EQ(NibbleHexDecode(""), "");
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Converting all 256 byte values one way and back gives them again, so the encoding loses
  // nothing.
  EXPECT_EQ(NibbleHexConvert(NibbleHexConvert(all, false), true), all);
}

TEST(IsNegative, Sign) {
  EXPECT_TRUE(IsNegative(-1));
  EXPECT_TRUE(IsNegative(INT32_MIN));
  EXPECT_FALSE(IsNegative(0));
}

}  // namespace
}  // namespace kiv
