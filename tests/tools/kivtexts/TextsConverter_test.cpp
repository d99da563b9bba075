/*
 * Checks the texts converter from two sides. Escape constants produced at build time must hold
 * exact Shift-JIS bytes. Converting a file with a byte-order mark and Windows line ends must still
 * yield escaped declarations. Faulty sources must raise ETextsError carrying the line and the
 * message fragments each case names.
 */
#include "TextsConverter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tools/kivtexts/EscapeTexts.h"

namespace kiv::tools {
namespace {

// The fixture's texts went through the converter and the compiler at build
// time; their bytes show that every escape was written right.
TEST(TextsConverterTest, WritesEachTextAsItsShiftJisBytes) {
  using namespace kiv::test::escape_texts;
  // Each case pairs a constant with the bytes it must equal; the name labels a failed comparison.
  struct TCase {
    const char* name;
    std::string_view text;
    std::string_view bytes;
  };
  const TCase cases[] = {
      {"kHexAfterKanji", kHexAfterKanji, "\x8c\x85\x41\x31"},
      {"kHexTrailBytes", kHexTrailBytes, "\x83\x41\x83\x62"},
      {"kHalfWidth", kHalfWidth, "\xb1\xb2\x31"},
      {"kQuotesAndBackslash", kQuotesAndBackslash, "\"\x88\xf8\x97\x70\"\x82\xc6\\"},
      {"kNoEscapes", kNoEscapes, "a\\nb%%c"},
      {"kFullWidthSigns", kFullWidthSigns, "\x81\x7c\x81\x60\xfa\x55"},
      {"kTrimmed", kTrimmed, "\x82\xa0 \x82\xa2"},
      {"kEmpty", kEmpty, ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.text, c.bytes) << c.name;
}

TEST(TextsConverterTest, ReadsWindowsLineEndsAndAByteOrderMark) {
  // The byte-order mark and the carriage returns must vanish, leaving the UTF-8 text as escaped
  // bytes in the generated declaration.
  const std::string header = ConvertTexts("\xEF\xBB\xBF[kiv::t]\r\nkA = \xE3\x81\x82\r\n", "T.txt");
  EXPECT_NE(header.find("kA[] = \"\\x82\\xa0\";"), std::string::npos) << header;
}

// A faulty texts file stops the build with the line and the text named.
TEST(TextsConverterTest, RefusesAFaultyFileNamingTheLine) {
  struct TCase {
    const char* what;
    std::string_view source;
    int line;
    std::vector<std::string> said;
  };
  const TCase cases[] = {
      {"a character without a Shift-JIS form",
       "[kiv::t]\nkGood = ok\nkBad = ok \xE2\x9C\x93\n",
       3,
       {"kBad", "U+2713", "Shift-JIS"}},
      {"bytes that are not UTF-8", "[kiv::t]\nkBad = \x82\xa0\n", 2, {"kBad", "not UTF-8", "0x82"}},
      {"a NUL character", std::string_view("[kiv::t]\nkBad = a\0b\n", 19), 2, {"kBad", "NUL"}},
      {"a text outside a namespace", "kLost = x\n", 1, {"kLost", "[namespace]"}},
      {"a name that is not an identifier", "[kiv::t]\nk Bad = x\n", 2, {"k Bad", "not a name"}},
      {"a name defined twice",
       "[kiv::t]\nkA = x\n[kiv::u]\nkA = y\n[kiv::t]\nkA = z\n",
       6,
       {"kA", "twice", "kiv::t", "line 2"}},
      {"a namespace that is not one", "[kiv::]\n", 1, {"[kiv::]", "not a namespace"}},
      {"a line of no known form", "[kiv::t]\njust words\n", 2, {"neither"}},
  };
  for (const TCase& c : cases) {
    try {
      ConvertTexts(c.source, "T.txt");
      // Conversion that returns at all counts as a failure. Any exception other than ETextsError
      // escapes the loop and fails the test.
      ADD_FAILURE() << c.what << ": converted";
    } catch (const ETextsError& e) {
      EXPECT_EQ(e.Line(), c.line) << c.what;
      for (const std::string& part : c.said)
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace kiv::tools
