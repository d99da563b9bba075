// The screens' layout files: keys in any case, integers and colours with
// their defaults, the two list rules, and the choice of layout file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>

#include "foundation/PackLib.h"
#include "foundation/uMisc_Stream.h"
#include "foundation/uMisc_Text.h"
#include "screens/KivLayoutFile.h"

namespace kiv {
namespace {

// Each value is stored under "Value" and read back as "value" by Int and as "VALUE" by Color, so
// every case also shows that keys are found in any case. Int falls back to -7 for anything outside
// the signed 32-bit range. Color also takes unsigned 32-bit values, so "2147483648" gives
// 0x80000000.
TEST(LayoutFile, IntegersAndColoursWithTheirDefaults) {
  struct {
    const char* Value;
    int32_t WantInt;    // with default -7
    uint32_t WantColor;  // with default 0x12345678
  } cases[] = {
      {"42", 42, 42},
      {"-5", -5, 0xFFFFFFFB},
      {"$FF", 255, 255},
      {"$ff", 255, 255},
      {"0xff", 255, 255},
      {"0XFF", 255, 255},
      {"xff", 255, 255},
      {"Xff", 255, 255},
      {"  12", 12, 12},
      {"12  ", 12, 12},
      {"", -7, 0x12345678},
      {"abc", -7, 0x12345678},
      {"12abc", -7, 0x12345678},
      {"0x", -7, 0x12345678},
      {"$", -7, 0x12345678},
      {"2147483647", 2147483647, 2147483647},
      {"2147483648", -7, 0x80000000},        // beyond 32 bits, a colour still
      {"-2147483648", INT32_MIN, 0x80000000},
      {"4278190080", -7, 0xFF000000},        // 0xFF000000 written in decimal
      {"$80FF0000", INT32_MIN | 0x00FF0000, 0x80FF0000},
      {"$1FFFFFFFF", -7, 0xFFFFFFFF},        // hexadecimal past 32 bits: colours keep the low bits
      {"99999999999999999999", -7, 0x12345678},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    // A fresh layout for each case, so no earlier value is left to answer the lookup.
    TLayoutFile layout(true);
    layout.LoadText(std::string("Value=") + c.Value + "\r\n");
    EXPECT_EQ(layout.Int("value", -7), c.WantInt);
    EXPECT_EQ(layout.Color("VALUE", 0x12345678), c.WantColor);
  }
  // With nothing loaded, both readers hand back the given default unchanged.
  TLayoutFile empty(true);
  EXPECT_EQ(empty.Int("missing", 3), 3);
  EXPECT_EQ(empty.Color("missing", 5u), 5u);
}

TEST(LayoutFile, KeysInAnyCaseFirstLineWinsValuesLoweredByOption) {
  // Three line endings are mixed. The bare "\r" after "Hello " has to end that line, because the
  // Action value is expected without the text that follows it.
  const char* text =
      "ButtonCount=2\r\n"
      "buttoncount=9\n"
      "  btn[0].Action = Script:\\Msg Hello \r"
      "no equals sign here\r\n"
      "=lonely value\r\n"
      "Template=Slot %d  Time\r\n";
  TLayoutFile lowered(true), asWritten(false);
  lowered.LoadText(text);
  asWritten.LoadText(text);
  // "ButtonCount" and "buttoncount" are the same key, and the first line, with 2, wins over the
  // later 9.
  EXPECT_EQ(lowered.Int("BUTTONCOUNT", 0), 2);
  // With the option on, Text lowers the value and RawText keeps it as written. Both drop the
  // spaces around it.
  EXPECT_EQ(lowered.Text("BTN[0].ACTION"), "script:\\msg hello");
  EXPECT_EQ(lowered.RawText("btn[0].action"), "Script:\\Msg Hello");
  EXPECT_EQ(asWritten.Text("btn[0].action"), "Script:\\Msg Hello");
  // Only the ends are trimmed: the double space inside the value stays.
  EXPECT_EQ(lowered.RawText("template"), "Slot %d  Time");
  EXPECT_TRUE(lowered.Has("Template"));
  // A line with no '=' stores no key, not even its whole text.
  EXPECT_FALSE(lowered.Has("no equals sign here"));
  EXPECT_EQ(lowered.Text("missing"), "");
}

TEST(LayoutFile, ListsSplitByEachRuleAndPadded) {
  struct {
    const char* Value;
    std::vector<std::string> WantList;       // SplitText rule
    std::vector<std::string> WantCommaList;  // every comma, empty pieces dropped
  } cases[] = {
      {"a.png, b.png", {"a.png", "b.png"}, {"a.png", " b.png"}},
      {"10, 20 ,30", {"10", "20", "30"}, {"10", " 20 ", "30"}},
      {"1,,3", {"1", "", "3"}, {"1", "3"}},
      {"1,2 // later,4", {"1", "2"}, {"1", "2 // later", "4"}},
      {"\"a,b\",c", {"\"a,b\"", "c"}, {"\"a", "b\"", "c"}},
      {"", {}, {}},
  };
  // List trims each item, keeps an empty middle item, stops at "//" and keeps a quoted comma
  // inside its item. CommaList cuts at every comma, keeps the spaces and drops empty pieces.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    TLayoutFile layout(false);
    layout.LoadText(std::string("k=") + c.Value);
    // Both readers pad their result with empty strings to at least eight items, so the expectation
    // is padded the same way. For example, {"a.png", "b.png"} becomes those two followed by six
    // empty strings.
    std::vector<std::string> want = c.WantList;
    want.resize(std::max<size_t>(8, want.size()));
    EXPECT_EQ(layout.List("k"), want);
    want = c.WantCommaList;
    want.resize(std::max<size_t>(8, want.size()));
    EXPECT_EQ(layout.CommaList("k"), want);
  }
  TLayoutFile layout(false);
  // The trailing ", " leaves an empty fourth item, and "$20" is hexadecimal for 32.
  layout.LoadText("pos=10, $20, x, ");
  const std::vector<std::string> list = layout.List("pos");
  EXPECT_EQ(LayoutListInt(list, 0, -1), 10);
  EXPECT_EQ(LayoutListInt(list, 1, -1), 32);
  EXPECT_EQ(LayoutListInt(list, 2, -1), -1);   // "x" alone is no number
  EXPECT_EQ(LayoutListInt(list, 3, -1), -1);   // empty item
  EXPECT_EQ(LayoutListInt(list, 100, -1), -1);  // past the end
  // $FF000000 does not fit in a signed 32-bit value, but LayoutListColor still reads it whole.
  EXPECT_EQ(LayoutListColor(SplitText(",", "$FF000000"), 0, 0), 0xFF000000u);
  EXPECT_EQ(LayoutListText(list, 100), "");
}

TEST(LayoutFile, ChoosesTheNamedLayoutThenTheDefault) {
  // Static, so the hook lambdas below can reach the map without capturing it. Its keys are lower
  // case, and the hooks lower each name they are asked about, so lookups ignore case.
  static std::map<std::string, std::string> files;
  files = {{"system\\menu\\layout.dat", "ButtonCount=1"}, {"system\\menu\\other.dat", "ButtonCount=2"}};
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  DataFileExistsHook = [lower](const std::string& name) { return files.count(lower(name)) != 0; };
  DataFileOpenHook = [lower](const std::string& name) -> std::unique_ptr<TMemoryStream> {
    const auto it = files.find(lower(name));
    if (it == files.end()) return nullptr;
    return std::make_unique<TMemoryStream>(it->second.data(), it->second.size());
  };
  // The named file is used when it exists. A missing or empty name falls back to the default in
  // the same folder, and "" comes back when neither exists.
  EXPECT_EQ(ChooseLayoutFile("System\\Menu\\", "Other.dat", "Layout.dat"), "System\\Menu\\Other.dat");
  EXPECT_EQ(ChooseLayoutFile("System\\Menu\\", "Missing.dat", "Layout.dat"), "System\\Menu\\Layout.dat");
  EXPECT_EQ(ChooseLayoutFile("System\\Menu\\", "", "Layout.dat"), "System\\Menu\\Layout.dat");
  EXPECT_EQ(ChooseLayoutFile("System\\Log\\", "", "Layout.dat"), "");

  TLayoutFile layout(true);
  EXPECT_TRUE(layout.Load("System\\Menu\\Other.dat"));
  EXPECT_EQ(layout.Int("buttoncount", 0), 2);
  // A failed Load also leaves none of the previously loaded keys behind.
  EXPECT_FALSE(layout.Load("System\\Log\\Layout.dat"));
  EXPECT_FALSE(layout.Has("buttoncount"));
  // The hooks are cleared so later tests do not read this in-memory map.
  DataFileExistsHook = nullptr;
  DataFileOpenHook = nullptr;
}

}  // namespace
}  // namespace kiv
