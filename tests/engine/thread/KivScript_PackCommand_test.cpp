/*
 * Checks two word-to-number mappings: PackCommand turns a command word into an int32 of up to four
 * bytes, and ActionCode turns a key-binding word into its sa constant, giving saNone for any word
 * it does not know.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/thread/KivScriptLib.h"

namespace kiv {
namespace {

TEST(PackCommand, PacksTheWordFirstCharacterLowest) {
  struct TCase {
    const char* word;
    int32_t code;
  };
  // "\\if" keeps i and f once the backslash is dropped; with the first byte lowest, 'i' (0x69) and
  // then 'f' (0x66) give 0x6669, and "\\\x82\xa0" likewise gives 0x82 lowest and 0xA0 above it,
  // 0xA082.
  const TCase cases[] = {
      {"\\if", 0x6669},
      {"\\IF", 0x6669},       // any case
      {"if", 0x6669},         // with or without the backslash
      {"\\\\ i\tf", 0x6669},  // every "\" and blank dropped
      {"\\go", 0x6F67},
      {"\\?p", 0x703F},
      {"\\wait", 0x74696177},  // four characters fill the code
      {"\\WAIT", 0x74696177},
      {"\\waits", -1},  // five never match
      {"@@label", -1},
      {"\\", 0},
      {"", 0},
      {"\\\x82\xa0", int32_t(0xA082)},  // bytes above 127 count whole
  };
  for (const TCase& c : cases) EXPECT_EQ(PackCommand(c.word), c.code) << c.word;
}

TEST(ActionCode, MapsTheBindingWordsAndNothingElse) {
  struct TCase {
    const char* word;
    int32_t action;
  };
  // Matching ignores letter case but is otherwise exact, so a trailing blank or a prefix such as
  // "clic" gives saNone.
  const TCase cases[] = {
      {"click", saClick},
      {"CLICK", saClick},
      {"keyclick", saKeyClick},
      {"skipclick", saSkipClick},
      {"menu", saMenu},
      {"exit", saExit},
      {"logskip", saLogSkip},
      {"sceneskipnoload", saSceneSkipNoLoad},
      {"selectload", saSelectLoad},
      {"scenereturn", saSceneReturn},
      {"selecttab100prev", saSelectTab100Prev},
      {"custom", saCustom},
      {"", saNone},
      {"click ", saNone},
      {"clic", saNone},
      {"unknown", saNone},
  };
  for (const TCase& c : cases) EXPECT_EQ(ActionCode(c.word), c.action) << c.word;
}

}  // namespace
}  // namespace kiv
