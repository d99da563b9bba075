#include "foundation/uMisc_Sjis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ExactText.h"
#include "support/SjisLiteral.h"

namespace kiv {
namespace {

using test::TExactText;
using test::ToSjis;

// Sets the lowering mode for one test and puts the old one back.
class TLowerCaseModeScope {
 public:
  explicit TLowerCaseModeScope(bool mode) : saved_(SjisLowerCaseMode) { SjisLowerCaseMode = mode; }
  ~TLowerCaseModeScope() { SjisLowerCaseMode = saved_; }

 private:
  bool saved_;
};

const std::string kA = "\x83\x41";   // ア: its second byte is the code of "A"
const std::string kDi = "\x83\x61";  // ヂ: its second byte is the code of "a"

TEST(SjisLeadByte, FollowsTheRanges) {
  struct Case {
    unsigned char byte;
    bool lead;
  };
  for (const Case& c : std::vector<Case>{{0x00, false},
                                         {0x41, false},
                                         {0x7F, false},
                                         {0x80, false},
                                         {0x81, true},
                                         {0x9F, true},
                                         {0xA0, false},
                                         {0xDF, false},
                                         {0xE0, true},
                                         {0xFF, true}})
    EXPECT_EQ(IsSjisLeadByte(c.byte), c.lead) << std::hex << int(c.byte);
}

TEST(SjisLength, CountsCharactersAndALoneLeadByte) {
  struct Case {
    std::string text;
    int32_t length;
  };
  for (const Case& c : std::vector<Case>{{"", 0},
                                         {"abc", 3},
                                         {kA + "b" + kA, 3},
                                         {"a\x83", 2},     // lone lead byte at the end
                                         {"\xE0\xFF", 1},  // any byte follows a lead byte
                                         {"\x80\xA0\xDF", 3}}) {
    TExactText text(c.text);
    EXPECT_EQ(SjisLength(text), c.length) << c.text;
  }
}

TEST(SjisCopy, TakesWholeCharactersInsideTheText) {
  const std::string text = "a" + kA + "b";  // characters a, ア, b
  struct Case {
    std::string text;
    int32_t index, count;
    std::string result;
  };
  for (const Case& c : std::vector<Case>{
           {text, 2, 1, kA},
           {text, 1, 2, "a" + kA},
           {text, 3, 10, "b"},
           {text, 4, 1, ""},
           {text, 2, 0, ""},
           {text, 2, -3, ""},
           {text, 0, 2, "a"},  // positions 0 and 1: only position 1 exists
           {text, -5, 100, text},
           {text, 2, INT32_MAX, kA + "b"},
           {"a\x83", 2, 1, "\x83"},  // a lone lead byte is copied alone
           {"a\x83", 1, 5, "a\x83"},
           {"", 1, 1, ""},
       }) {
    TExactText exact(c.text);
    EXPECT_EQ(SjisCopy(exact, c.index, c.count), c.result) << c.index << "," << c.count;
  }
}

TEST(SjisPos, FindsOccurrencesOnCharacterBoundaries) {
  struct Case {
    std::string sub, text;
    int32_t pos;
  };
  for (const Case& c : std::vector<Case>{
           {"b", kA + "b", 2},  // character index, not byte index
           {kA, "xy" + kA, 3},
           {"A", kA, 0},         // the "A" inside ア is no character
           {"AA", kA + "A", 0},  // a match starting on a second byte is skipped
           {"A", kA + "A", 2},
           {"", "abc", 0},
           {"abcd", "abc", 0},
           {"\x83", "a\x83", 2},  // lone lead byte at the end
           {"c", "ab", 0},
       }) {
    TExactText sub(c.sub);
    TExactText text(c.text);
    EXPECT_EQ(SjisPos(sub, text), c.pos) << c.sub << " in " << c.text;
  }
}

TEST(SjisLowerCase, AsciiModeLowersOnlySingleByteLetters) {
  TLowerCaseModeScope mode(true);
  TExactText text(kA + "A" + ToSjis("Ａ") + "Z[\x83");
  EXPECT_EQ(SjisLowerCase(text), kA + "a" + ToSjis("Ａ") + "z[\x83");
  std::string inPlace = kA + "QA";
  SjisLowerCaseInPlace(inPlace);
  EXPECT_EQ(inPlace, kA + "qa");
}

TEST(SjisLowerCase, LocaleModeUsesTheCodePageTable) {
  TLowerCaseModeScope mode(false);
  TExactText text(kA + "A" + ToSjis("ＡΣЖ") + "\x84");
  EXPECT_EQ(SjisLowerCase(text), kA + "a" + ToSjis("ａσж") + "\x84");
}

// Appends the UTF-8 form of a code point below 0x10000.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Every capital the table knows, against its small letter, converted by the
// C library rather than by our table.
TEST(SjisLocaleCase, MatchesUnicodeCaseOfEveryLetterInTheTable) {
  struct Range {
    char32_t upperFirst, upperLast, lowerFirst;
  };
  std::string upper, lower;
  for (const Range& r : std::vector<Range>{{'A', 'Z', 'a'},
                                           {0xFF21, 0xFF3A, 0xFF41},  // full-width Latin
                                           {0x0391, 0x03A1, 0x03B1},  // Greek, before the gap
                                           {0x03A3, 0x03A9, 0x03C3},
                                           {0x0410, 0x0415, 0x0430},   // Cyrillic А..Е
                                           {0x0401, 0x0401, 0x0451},   // Ё
                                           {0x0416, 0x042F, 0x0436}})  // Ж..Я
    for (char32_t cp = r.upperFirst; cp <= r.upperLast; ++cp) {
      AppendUtf8(upper, cp);
      AppendUtf8(lower, r.lowerFirst + (cp - r.upperFirst));
    }
  const std::string sjisUpper = ToSjis(upper);
  const std::string sjisLower = ToSjis(lower);
  EXPECT_EQ(SjisLocaleLowerCase(sjisUpper), sjisLower);
  EXPECT_EQ(SjisLocaleUpperCase(sjisLower), sjisUpper);
  // Kana and kanji have no case in either direction.
  const std::string noCase = ToSjis("アャヂ漢字ひらがな①");
  EXPECT_EQ(SjisLocaleLowerCase(noCase), noCase);
  EXPECT_EQ(SjisLocaleUpperCase(noCase), noCase);
}

TEST(SjisCompareText, ComparesLoweredTexts) {
  TLowerCaseModeScope mode(true);
  struct Case {
    std::string a, b;
    int sign;
  };
  for (const Case& c : std::vector<Case>{
           {"", "", 0},
           {"ABC", "abc", 0},
           {"a", "b", -1},
           {"B", "a", 1},
           {"ab", "abc", -1},
           {"A", "_", 1},  // lowered "a" sorts after "_"
           {kA + "A", kA + "a", 0},
           {kA, kDi, -1},                     // second bytes are never folded
           {ToSjis("Ａ"), ToSjis("ａ"), -1},  // full-width letters differ in this mode
       }) {
    TExactText a(c.a);
    TExactText b(c.b);
    const int32_t result = SjisCompareText(a, b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(SjisSameText(a, b), c.sign == 0);
  }
}

TEST(SjisCompareText, LocaleModeFoldsTwoByteCapitals) {
  TLowerCaseModeScope mode(false);
  EXPECT_EQ(SjisCompareText(ToSjis("ＡΩЯ"), ToSjis("ａωя")), 0);
  EXPECT_NE(SjisCompareText(kA, kDi), 0);
}

TEST(StringHash, WeighsBytesByPositionModulo256) {
  EXPECT_EQ(StringHash(""), 0u);
  EXPECT_EQ(StringHash("a"), 97u);
  EXPECT_EQ(StringHash("ab"), 97u + 98u * 2);
  EXPECT_EQ(StringHash("\xFF"), 255u);  // bytes count unsigned
  // Position 256 weighs 0, position 257 weighs 1.
  const std::string base(255, 'x');
  EXPECT_EQ(StringHash(base + "a"), StringHash(base + "z"));
  EXPECT_EQ(StringHash(base + "a" + "b") - StringHash(base + "a"), 98u);
}

}  // namespace
}  // namespace kiv
