/*
 * Checks the Shift-JIS to UTF-8 converter SjisToUtf8 and its inverse Utf8ToSjis on fixed byte
 * strings. One table of pairs must convert exactly in both directions. The other cases go one way
 * only: bad Shift-JIS input becomes U+FFFD, and UTF-8 that has no Shift-JIS form becomes '?'. A
 * long input checks that the output stays correct after thousands of characters.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv::platform {
namespace {

// The fields are std::string so that cases with an embedded NUL or high bytes keep their full
// length, as the "a\0b" entries built with an explicit size need; name labels the failure message.
struct TCodeCase {
  const char* name;
  std::string sjis;
  std::string utf8;
};

// Pairs that convert into each other both ways.
const TCodeCase kRoundTrips[] = {
    {"ascii with backslash", "GameData\\System\\config.txt", "GameData\\System\\config.txt"},
    {"empty", "", ""},
    {"embedded nul", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"hiragana", "\x82\xA0\x82\xA2", "あい"},
    {"half-width katakana", "\xB1\xB2\xB3\xDE", "ｱｲｳﾞ"},
    {"trail byte 0x5C: so", "\x83\x5C", "ソ"},
    {"trail byte 0x5C: hyou", "\x95\x5C", "表"},
    {"trail byte 0x5C: nou", "\x94\x5C", "能"},
    {"0x5C stays a backslash", "\\", "\\"},
    {"0x7E stays a tilde", "~", "~"},
    {"NEC row 13 circled one", "\x87\x40", "①"},
    {"NEC row 13 numero", "\x87\x82", "№"},
    {"IBM extension small roman one", "\xFA\x40", "ⅰ"},
    {"IBM extension kanji", "\xFA\x5C", "纊"},
    {"wave dash as full-width tilde", "\x81\x60", "～"},
    {"full-width minus", "\x81\x7C", "－"},
    {"user-defined area", "\xF0\x40", "\xEE\x80\x80"},
    {"mixed", "\x95\x5C\\a.txt", "表\\a.txt"},
};

// Both directions are checked for every pair, so each entry must map one to one; a code that two
// inputs share cannot go in this table.
TEST(CodePage, ConvertsBothWays) {
  for (const auto& c : kRoundTrips) {
    EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.name;
    EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis) << c.name;
  }
}

TEST(CodePage, InvalidShiftJisBecomesReplacement) {
  const std::string fffd = "\xEF\xBF\xBD";
  // Each bad byte, or a lead byte with no valid trail, gives one replacement character (the bytes
  // EF BF BD), and decoding goes on from the next byte. For example, "\x81\x20x" gives a
  // replacement followed by " x".
  const TCodeCase cases[] = {
      {"0x80",
       "a\x80"
       "b",
       "a" + fffd + "b"},
      {"0xA0", "\xA0", fffd},
      {"0xFD..0xFF", "\xFD\xFE\xFF", fffd + fffd + fffd},
      {"lone lead byte at the end", "ab\x82", "ab" + fffd},
      {"lead byte before a control byte", "\x81\x20x", fffd + " x"},
      // An unassigned two-byte code stays one character: its 0x5C trail byte
      // must not come out as a backslash.
      {"unassigned code with 0x5C trail",
       "\x85\x5C"
       "a",
       fffd + "a"},
      {"valid after invalid", "\xFF\x82\xA0", fffd + "あ"},
  };
  for (const auto& c : cases) EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.name;
}

TEST(CodePage, CharactersWithoutShiftJisFormBecomeQuestionMarks) {
  const TCodeCase cases[] = {
      {"emoji", "a?b", "a😀b"},
      {"broken bar", "?", "¦"},
      {"hangul", "??", "한글"},
      {"malformed utf-8 byte", "?x", "\xC3x"},
      {"truncated sequence at the end", "a?", "a\xE3\x81"},
      {"byte above 0xF4", "?", "\xF8"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis) << c.name;
}

// Worked case: "\xEE\xEF" and "\xFA\x40" both decode to ⅰ, and encoding ⅰ gives only "\xFA\x40".
TEST(CodePage, DuplicateCodesConvertToTheIbmForm) {
  // NEC-selected IBM extensions (0xED.., 0xEE..) read as the same characters
  // as the IBM extensions and are written back in the IBM form.
  EXPECT_EQ(SjisToUtf8("\xEE\xEF"), "ⅰ");
  EXPECT_EQ(Utf8ToSjis("ⅰ"), "\xFA\x40");
  EXPECT_EQ(SjisToUtf8("\xED\x40"), "纊");
  EXPECT_EQ(Utf8ToSjis("∵"), "\x81\xE6");
}

// The loop builds 3000 three-byte Shift-JIS units (9000 bytes) against four-byte UTF-8 units
// (12000 bytes).
TEST(CodePage, LongTextSurvivesBufferBoundaries) {
  std::string sjis, utf8;
  for (int i = 0; i < 3000; ++i) {
    sjis +=
        "\x95\x5C"
        "a";
    utf8 += "表a";
  }
  // The final 0xFF must give one replacement at the very end, so the reverse check drops that byte
  // from the expected output.
  sjis += "\xFF";
  EXPECT_EQ(SjisToUtf8(sjis), utf8 + "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToSjis(utf8), sjis.substr(0, sjis.size() - 1));
}

}  // namespace
}  // namespace kiv::platform
