// The tokens of the slot and entry texts: found in any case, replaced in
// their order (a header text holding a later token has it replaced too),
// and nothing else touched.
#include "screens/KivSaveTokens.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace kiv {
namespace {

TEST(SaveTokens, AreReplacedInAnyCaseAndInTheirOrder) {
  TKivScreenHost::TSaveFileHeader header;
  header.Year = 2023, header.Month = 3, header.Day = 15;
  header.Hour = 7, header.Minute = 8, header.Second = 9;
  const char* texts[] = {"A", "B", "%%%text", "D", "E"};
  for (int i = 0; i < 5; ++i) header.Texts[i] = texts[i];
  const std::string fullWidth = platform::Utf8ToSjis("あ%%%ＮＡＭＥ0");
  const struct {
    std::string text, expected;
  } cases[] = {
      {"%%%YY/%%%mm/%%%Dd %%%hh:%%%NN:%%%ss %%%4Y", "23/03/15 07:08:09 2023"},
      {"%%%%name1%", "%B%"},
      {"%%%NAME0%%%name3", "AD"},
      // A header text that holds a later token.
      {"[%%%name2]", "[E]"},
      // Cut short, or not a token.
      {"x%%%nam", "x%%%nam"},
      {"%%%name4 %%%texts", "%%%name4 Es"},
      {"plain", "plain"},
      // Full-width letters are not the token's.
      {fullWidth, fullWidth},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatSaveTokens(c.text, header), c.expected);
  }
  EXPECT_EQ(FormatNumberToken("No.%%%no/%%%NO %%%n", 12), "No.12/12 %%%n");
}

}  // namespace
}  // namespace kiv
