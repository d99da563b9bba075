// The engine's texts, converted from their UTF-8 file by the build, are the
// Shift-JIS bytes the engine has always shown: code page 932 (where the
// backslash stays 0x5C), every escape closed where it must be, printf fields
// intact.
#include "engine/texts/EngineTexts.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kiv {
namespace {

TEST(EngineTextsTest, AreTheShiftJisBytesOfEachText) {
  struct TCase {
    const char* what;
    std::string_view text;
    std::string_view bytes;
  };
  const TCase cases[] = {
      {"printf fields after a trail byte 0x46", script_texts::kUndefinedCommand,
       "\x96\xa2\x92\xe8\x8b\x60\x82\xcc\x96\xbd\x97\xdf\x81\x46%s(%s).%s"},
      {"an ASCII backslash", script_texts::kNoScopeObject,
       "\x83\x49\x83\x75\x83\x57\x83\x46\x83\x4e\x83\x67\x82\xaa\x8e\x77\x92\xe8\x82\xb3\x82\xea"
       "\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1\x81\x42\\scp\x82\xc5\x8e\x77\x92\xe8\x82\xb5\x82\xc4"
       "\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42"},
      {"trail bytes that read as 's'", reader_texts::kPositionFormat, "%s %s(%d\x8d\x73,%d\x8c\x85)"},
      {"ASCII letters between characters", setup_texts::kNoMmxText,
       "\x82\xb1\x82\xcc\x83\x41\x83\x76\x83\x8a\x83\x50\x81\x5b\x83\x56\x83\x87\x83\x93\x82\xf0"
       "\x93\xae\x82\xa9\x82\xb7\x82\xbd\x82\xdf\x82\xc9\x82\xcdMMX\x8b\x40\x94\x5c\x82\xaa\x95\x4b"
       "\x97\x76\x82\xc5\x82\xb7\x81\x42"},
      {"a sign character", frame_texts::kStopTitle, "\x81\xa1\x92\xe2\x8e\x7e\x92\x86"},
      {"ASCII only", reader_texts::kScriptLoad, "ScriptLoad:"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.text, c.bytes) << c.what;
}

}  // namespace
}  // namespace kiv
