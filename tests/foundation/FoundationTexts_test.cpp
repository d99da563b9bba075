// The foundation's texts, converted from their UTF-8 file by the build, are
// the Shift-JIS bytes they have always been.
#include "foundation/FoundationTexts.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kiv {
namespace {

TEST(FoundationTextsTest, AreTheShiftJisBytesOfEachText) {
  // Full-width letters and an ASCII space between characters.
  EXPECT_EQ(std::string_view(config_texts::kDefaultFont),
            "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e");
  EXPECT_EQ(std::string_view(dialog_texts::kButtonFont),
            "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
  // The text ends in ASCII after a two-byte character.
  EXPECT_EQ(std::string_view(id_archive_texts::kNotFoundBefore),
            "\x83\x41\x81\x5b\x83\x4a\x83\x43\x83\x75\x93\xe0\x82\xc9\x82\xcd\x8e\x77\x92\xe8\x82\xb3\x82\xea"
            "\x82\xbd"
            "ID '");
}

}  // namespace
}  // namespace kiv
