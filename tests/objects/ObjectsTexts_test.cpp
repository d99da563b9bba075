// The script objects' texts, converted from their UTF-8 file by the build,
// are the Shift-JIS bytes the path resolver shows: a backslash written twice
// stays two bytes 0x5C, ASCII stays as it is.
#include "objects/ObjectsTexts.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kiv {
namespace {

TEST(ObjectsTextsTest, AreTheShiftJisBytesOfEachText) {
  struct TCase {
    const char* what;
    std::string_view text;
    std::string_view bytes;
  };
  const TCase cases[] = {
      {"one backslash", input_texts::kLeadingBackslash,
       "FileIO\x81\x46\x83\x70\x83\x58\x82\xcc\x8d\xc5\x8f\x89\x82\xc9\x5c\x82\xf0\x95\x74\x82\xaf\x82\xc8\x82"
       "\xa2\x82\xc5\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x46"},
      {"two backslashes", input_texts::kDoubleBackslash,
       "FileIO\x81\x46\x83\x70\x83\x58\x82\xc9\x5c\x5c\x82\xaa\x8a\xdc\x82\xdc\x82\xc8\x82\xa2\x82\xc5\x82\xad"
       "\x82\xbe\x82\xb3\x82\xa2\x81\x46"},
      {"a slash", input_texts::kSlash,
       "FileIO\x81\x46\x83\x70\x83\x58\x82\xc9\x2f\x82\xf0\x8e\x67\x82\xed\x82\xc8\x82\xa2\x82\xc5\x82\xad\x82"
       "\xbe\x82\xb3\x82\xa2\x81\x46"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.text, c.bytes) << c.what;
}

}  // namespace
}  // namespace kiv
