// The \fmt formatter on its conversions and on hostile formats.
#include "engine/statements/KivFormatText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace kiv::test {
namespace {

TEST(FormatScriptValue, FormatsItsConversionsAndRefusesWhatDoesNotFit) {
  const std::string a = "\x82\xA0";  // あ
  const struct {
    const char* format;
    TReturnValue value;
    bool fits;
    std::string text;
  } cases[] = {
      {"%d", TReturnValue::Int(42), true, "42"},
      {"%.3d", TReturnValue::Int(7), true, "007"},
      {"%.3d", TReturnValue::Int(-7), true, "-007"},
      {"%5d|", TReturnValue::Int(7), true, "    7|"},
      {"%-5d|", TReturnValue::Int(7), true, "7    |"},
      {"%d", TReturnValue::Int(INT_MIN), true, "-2147483648"},
      {"%u", TReturnValue::Int(-1), true, "4294967295"},
      {"%x", TReturnValue::Int(255), true, "FF"},
      {"%.4X", TReturnValue::Int(255), true, "00FF"},
      {"%0:d", TReturnValue::Int(3), true, "3"},
      {"no:%s!", TReturnValue::Str("ab"), true, "no:ab!"},
      {"%5s", TReturnValue::Str("ab"), true, "   ab"},
      {"%-4s|", TReturnValue::Str("ab"), true, "ab  |"},
      {"%.1s", TReturnValue::Str("abc"), true, "a"},
      {"%.3s", TReturnValue::Str(a + a), true, a},  // cut before a character that does not fit
      {"%s", TReturnValue::Obj("0_sys,0"), true, "0_sys,0"},
      {"100%%", TReturnValue::Int(1), true, "100%"},
      {"plain", TReturnValue::Int(1), true, "plain"},
      {"plain", TReturnValue::Str("x"), true, "plain"},
      {"", TReturnValue::Int(1), true, ""},
      // Unknown conversions and a "%" that starts none are text.
      {"%q", TReturnValue::Int(1), true, "%q"},
      {"a%", TReturnValue::Int(1), true, "a%"},
      {"%", TReturnValue::Str("x"), true, "%"},
      {"%-5", TReturnValue::Int(1), true, "%-5"},
      // A conversion that does not suit the value.
      {"%s", TReturnValue::Int(1), false, ""},
      {"%d", TReturnValue::Str("abc"), false, ""},
      {"%x", TReturnValue::Str("1"), false, ""},
      {"%f", TReturnValue::Int(1), false, ""},
      {"%n", TReturnValue::Int(1), false, ""},
      {"%e", TReturnValue::Str("1"), false, ""},
      {"%1:d", TReturnValue::Int(1), false, ""},  // there is no second value
      {"%d%d", TReturnValue::Int(1), false, ""},
      {"%s and %s", TReturnValue::Str("x"), false, ""},
  };
  for (const auto& c : cases) {
    std::string out = "<";
    EXPECT_EQ(FormatScriptValue(c.format, c.value, out), c.fits) << c.format;
    EXPECT_EQ(out, "<" + c.text) << c.format;
  }
}

TEST(FormatScriptValue, CapsWidthsAndPrecisions) {
  std::string out;
  ASSERT_TRUE(FormatScriptValue("%999999999d", TReturnValue::Int(7), out));
  EXPECT_EQ(out.size(), static_cast<size_t>(kMaxFormatWidth));
  EXPECT_EQ(out.back(), '7');
  out.clear();
  ASSERT_TRUE(FormatScriptValue("%.99999999999999999999d", TReturnValue::Int(7), out));
  EXPECT_EQ(out, std::string(kMaxFormatWidth - 1, '0') + "7");
  out.clear();
  ASSERT_TRUE(FormatScriptValue("%-4294967297s|", TReturnValue::Str("x"), out));
  EXPECT_EQ(out, "x" + std::string(kMaxFormatWidth - 1, ' ') + "|");
}

TEST(FormatScriptValue, TakesATrailBytePercentAsPartOfItsCharacter) {
  // 0x81 0x25 is no character of the code page, but its second byte is
  // taken with the lead byte, never as a conversion.
  std::string out;
  ASSERT_TRUE(FormatScriptValue("\x81%d", TReturnValue::Int(5), out));
  EXPECT_EQ(out, "\x81%d");
}

}  // namespace
}  // namespace kiv::test
