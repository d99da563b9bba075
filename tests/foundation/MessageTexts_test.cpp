// The message table: its file format and the key lookup.
#include <gtest/gtest.h>

#include "foundation/MessageTexts.h"

namespace kiv {
namespace {

TEST(MessageTexts, KeysAreFoundInAnyLetterCase) {
  TMessageTexts table;
  table.Load("OK=OK\r\nRESET_No=\x82\xa2\x82\xa2\x82\xa6\r\nEXIT_Text=end%%%nnow\r\n");
  const std::pair<const char*, const char*> cases[] = {
      {"RESET_no", "\x82\xa2\x82\xa2\x82\xa6"}, {"reset_no", "\x82\xa2\x82\xa2\x82\xa6"},
      {"RESET_NO", "\x82\xa2\x82\xa2\x82\xa6"}, {"ok", "OK"},
      {"exit_text", "end%%%nnow"},              {"EXIT", ""},
      {"", ""},
  };
  for (const auto& [key, value] : cases) EXPECT_EQ(table.Value(key), value) << key;
}

TEST(MessageTexts, LinesEndInAnyBreakAndTheFirstKeyWins) {
  TMessageTexts table;
  table.Load("a=1\nb=2\rc=3\r\nA=4\nno separator\nd==5=6\ne=");
  EXPECT_EQ(table.Value("a"), "1");  // the first of two lines with the key
  EXPECT_EQ(table.Value("b"), "2");
  EXPECT_EQ(table.Value("c"), "3");
  EXPECT_EQ(table.Value("d"), "=5=6");  // everything after the first "="
  EXPECT_EQ(table.Value("e"), "");
  // A line without "=" is never found, not even by its whole text.
  EXPECT_EQ(table.Value("no separator"), "");
}

TEST(MessageTexts, LoadingReplacesTheTable) {
  TMessageTexts table;
  table.Load("OK=first");
  LoadMessageTexts(table, "Other=x");
  EXPECT_EQ(table.Value("OK"), "");
  EXPECT_EQ(table.Value("other"), "x");
  table.Load("");
  EXPECT_EQ(table.Count(), 0u);
}

TEST(MessageTexts, TwoByteKeysCompareWhole) {
  // "ソ" ends in the byte of "\"; "表" in 0x5C too: keys keep their bytes.
  TMessageTexts table;
  table.Load("\x83\x5c=katakana\n\x95\x5c" "A=table");
  EXPECT_EQ(table.Value("\x83\x5c"), "katakana");
  EXPECT_EQ(table.Value("\x95\x5c" "a"), "table");
}

}  // namespace
}  // namespace kiv
