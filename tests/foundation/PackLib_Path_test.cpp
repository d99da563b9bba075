/*
 * Checks NormaliseDataPath and IsScriptFileName against tables of cases. Normalising turns "/"
 * into "\", drops leading separators, folds each run of separators into one and keeps a trailing
 * one. Each ".." removes the part before it, while a ".." with nothing left to remove stays at the
 * front. A Shift-JIS character whose second byte is 0x5C is kept whole and never read as a
 * separator. Both forms of NormaliseDataPath, the one that returns the text and the one that
 * writes into a string, must agree on every case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/PackLib.h"
#include "support/SjisLiteral.h"

namespace kiv {
namespace {

using test::ToSjis;

TEST(NormaliseDataPath, Cases) {
  const std::string so = "\x83\x5C";  // ソ: its second byte is the code of "\"
  const std::string hyou = ToSjis("表");
  // The trail-byte cases only test what they claim if this character really ends in 0x5C, so the
  // test stops here when it does not.
  ASSERT_EQ(hyou, "\x95\x5C");
  struct Case {
    const char* what;
    std::string name, expected;
  };
  // Worked case "a\..\..\b": the first ".." removes "a", the second finds no part to remove and
  // stays at the front, giving "..\b".
  for (const Case& c : std::vector<Case>{
           {"empty", "", ""},
           {"plain", "System\\etc\\Game.dat", "System\\etc\\Game.dat"},
           {"forward slashes", "System/etc/Game.dat", "System\\etc\\Game.dat"},
           {"leading separator", "\\a\\b", "a\\b"},
           {"leading separators of both kinds", "/\\/a", "a"},
           {"only separators", "\\\\/", ""},
           {"doubled separator", "a\\\\b", "a\\b"},
           {"run of separators", "a\\/\\b", "a\\b"},
           {"trailing separator kept", "a\\b\\", "a\\b\\"},
           {"folder and ..", "a\\..\\b", "b"},
           {"inner folder and ..", "a\\b\\..\\c", "a\\c"},
           {"two .. in a row", "a/b/../../c", "c"},
           {"leading .. stays", "..\\a", "..\\a"},
           {"leading .. stay, later ones fold", "..\\..\\a\\..\\b", "..\\..\\b"},
           {"more .. than folders", "a\\..\\..\\b", "..\\b"},
           {".. at the end", "a\\b\\..", "a"},
           {"dots inside a name", "a..b\\c", "a..b\\c"},
           {"./ is only a separator change", "./a", ".\\a"},
           {"trail byte 0x5C is no separator", so + "\\a", so + "\\a"},
           {"trail byte 0x5C then a separator", "x\\" + hyou + "\\\\y", "x\\" + hyou + "\\y"},
           {"name of a trail byte 0x5C at the start", hyou, hyou},
           {"trail byte 0x5C before ..", "d\\" + so + "\\..\\b", "d\\b"},
           {"lone lead byte at the end", "a\\\x83", "a\\\x83"},
           // Parts are cut at separators only: quotes, brackets and line
           // breaks are characters of a name like any other.
           {"bracket before ..", "(\\..\\", ""},
           {".. after a bracket", "a(\\..\\b", "b"},
           {"quote before ..", "\"q\\..\\r", "r"},
           {"line break in a part", "a\r\n\\..\\b", "b"},
           {"trailing separator after ..", "a\\b\\..\\", "a\\"},
       }) {
    EXPECT_EQ(NormaliseDataPath(c.name), c.expected) << c.what;
    // The output string starts non-empty, so a result of "" proves that the overload replaces what
    // it is given rather than appending to it.
    std::string out = "left over";
    NormaliseDataPath(c.name, out);
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

// A name counts as a script only when its last part, after the final separator of either kind,
// ends in ".s" in any letter case. ".s" alone passes; "s", "a." and names with anything after ".s"
// fail.
TEST(IsScriptFileName, Cases) {
  struct Case {
    std::string name;
    bool script;
  };
  for (const Case& c : std::vector<Case>{
           {"a.s", true},
           {"A.S", true},
           {"dir\\StartUp.s", true},
           {"dir/x.s", true},
           {".s", true},
           {"a.sx", false},
           {"a.ss", false},
           {"a.s\\b", false},
           {"a.s/b", false},
           {"a.s.txt", false},
           {"s", false},
           {"a.", false},
           {"", false},
       })
    EXPECT_EQ(IsScriptFileName(c.name), c.script) << c.name;
}

}  // namespace
}  // namespace kiv
