/*
 * Exercises TValue, the table of script variables, through its public calls. Declarations fix each
 * variable's level, lock word, element type and up to four extents. Reads and writes address one
 * element by four index slots folded into a flat position, and failures are logged unless
 * ReportErrors is off. Object elements go through callbacks, faked here to record each call and
 * which objects are alive. Groups declared by an owner are parked when their level is removed and
 * taken back on the next declaration, with stamps telling whether the list is the one left before.
 * Tables save to a little-endian byte stream and load from it, refusing malformed or oversized
 * input.
 */
#include "engine/eval/KivValueLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/support/CalcTestSupport.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {
namespace {

using test::Sjis;
using test::TakeLoggedMessages;

// The first element of any variable: every slot zero.
const TIndexSlots kFirst{0, 0, 0, 0};

// Unnamed slots default to zero, so At(5) addresses flat position 5 through slot 0 alone.
TIndexSlots At(int32_t s0, int32_t s1 = 0, int32_t s2 = 0, int32_t s3 = 0) {
  return {s0, s1, s2, s3};
}

// Object callbacks that record every call and keep the "objects" they made.
struct TFakeObjects {
  // Each callback appends one line, verb first, then type, variable and element name, so tests can
  // compare the exact order of calls.
  std::vector<std::string> calls;
  // Names of elements made by Create or Load and not yet removed; tests expect it empty once every
  // object is freed.
  std::vector<std::string> alive;
  // Make Create or Remove report failure.
  bool refuseCreate = false;
  bool refuseRemove = false;

  TValueObjectCallbacks Callbacks() {
    TValueObjectCallbacks callbacks;
    callbacks.Create = [this](const std::string& type, const std::string& variable,
                              const std::string& element) {
      calls.push_back("create " + type + " " + variable + " " + element);
      if (refuseCreate) return false;
      alive.push_back(element);
      return true;
    };
    callbacks.Remove = [this](const std::string& type, const std::string& variable,
                              const std::string& element) {
      calls.push_back("remove " + type + " " + variable + " " + element);
      // Removing an element that was never made, or was already removed, fails, so a refused
      // creation also shows up later as a failed removal.
      auto it = std::find(alive.begin(), alive.end(), element);
      if (refuseRemove || it == alive.end()) return false;
      alive.erase(it);
      return true;
    };
    // An object's state: its name and a marker.
    callbacks.Save = [this](TStream& stream, const std::string&, const std::string&,
                            const std::string& element) {
      calls.push_back("save " + element);
      // The marker is a fixed base plus the element name's length, and Load checks it. A load
      // under another element name, or from a misplaced stream position, therefore fails.
      return stream.WriteU32(0xC0DE0000u + static_cast<uint32_t>(element.size()));
    };
    callbacks.Load = [this](TStream& stream, const std::string& type, const std::string&,
                            const std::string& element) {
      calls.push_back("load " + type + " " + element);
      uint32_t marker;
      if (!stream.ReadU32(marker) || marker != 0xC0DE0000u + element.size()) return false;
      alive.push_back(element);
      return true;
    };
    return callbacks;
  }
};

class ValueTableTest : public ::testing::Test {
 protected:
  // Logged lines are reset per test, so TakeLoggedMessages sees only that test's messages.
  void SetUp() override { test::ResetLoggedLines(); }
};

TEST_F(ValueTableTest, ArrayLayoutAndFlatPositions) {
  TValue table;
  // a[2,3]: slot 0 holds 3 and slot 1 holds 2.
  ASSERT_TRUE(table.Declare("a", "int", false, 255, svtInteger, 0, 3, 2, 0, -4));
  // The zero and negative extents of the last two slots are kept as 1, so the count is 3 x 2 x 1 x
  // 1 = 6.
  const TValueArrayCustom& storage = *table.Item(0).Storage();
  EXPECT_EQ(storage.Count(), 6);
  EXPECT_EQ(storage.Extents, (TIndexSlots{3, 2, 1, 1}));

  ASSERT_TRUE(table.WriteValue(0, At(2, 1), false, TReturnValue::Int(42)));  // a[1,2]
  TReturnValue value;
  // The flat position is slot 0 plus slot 1 times the first extent: 2 + 1 x 3 = 5, so flat
  // position 5 is the element just written.
  ASSERT_TRUE(table.ReadValue(0, At(5), false, value));
  EXPECT_EQ(value.IntValue, 42);
  ASSERT_TRUE(table.ReadValue(0, At(5, 0), false, value));  // a[0,5]: no per-index check
  EXPECT_EQ(value.IntValue, 42);

  // a[2,0] is position 6: logged, and the record stays as initialised.
  TakeLoggedMessages();
  value = TReturnValue::Str("keep");
  EXPECT_FALSE(table.ReadValue(0, At(0, 2), false, value));
  EXPECT_EQ(value.ValueType, svtString);
  EXPECT_EQ(value.StrValue, "keep");
  // A negative flat position is refused too.
  EXPECT_FALSE(table.ReadValue(0, At(-1), false, value));
  // Slots this large overflow 32-bit arithmetic when folded, yet the access is still refused
  // rather than landing in range.
  EXPECT_FALSE(table.ReadValue(0, At(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX), false, value));
  EXPECT_FALSE(table.WriteValue(0, At(INT32_MIN, 0, 0, INT32_MIN), false, TReturnValue::Int(1)));
  // One line per refusal, in call order: the three reads, then the write, each naming the
  // variable.
  EXPECT_EQ(TakeLoggedMessages(),
            (std::vector<std::string>{
                Sjis("範囲外の配列を読み込もうとしました:a"), Sjis("範囲外の配列を読み込もうとしました:a"),
                Sjis("範囲外の配列を読み込もうとしました:a"), Sjis("範囲外の配列に書き込もうとしました:a")}));
  // An absent variable reads as an error record.
  EXPECT_FALSE(table.ReadValue(-1, kFirst, false, value));
  // The out-of-range reads left the record untouched, but this failure overwrites its type.
  EXPECT_EQ(value.ValueType, svtError);
}

TEST_F(ValueTableTest, ElementTypeDecidesWhichSideIsStoredAndRead) {
  TValue table;
  ASSERT_TRUE(table.Declare("i", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
  ASSERT_TRUE(table.Declare("s", "str", false, 255, svtString, 0, 1, 1, 1, 1));
  ASSERT_TRUE(table.Declare("o", "obj", true, 255, svtObject, 0, 1, 1, 1, 1));
  struct TCase {
    const char* variable;
    TReturnValue written;
    ScriptValueType type;
    int32_t integer;
    std::string text;
  };
  // An integer variable keeps only the integer side and reads its text as the decimal of it, so
  // "whatever" comes back as "12". A string variable keeps only the text and gets its integer by
  // parsing it: "-30" gives -30, while "abc" and a number beyond 32 bits give 0. An object
  // variable keeps the text and reads integer 0.
  const std::vector<TCase> cases = {
      {"i", {svtString, 7, "7"}, svtInteger, 7, "7"},  // a literal "7" carries 7
      {"i", {svtString, 0, "abc"}, svtInteger, 0, "0"},
      {"i", {svtInteger, 12, "whatever"}, svtInteger, 12, "12"},
      {"s", {svtInteger, 5, "5"}, svtString, 5, "5"},
      {"s", {svtString, 0, "abc"}, svtString, 0, "abc"},
      {"s", {svtString, 0, "-30"}, svtString, -30, "-30"},
      {"s", {svtString, 0, "99999999999"}, svtString, 0, "99999999999"},
      {"o", {svtString, 3, "pic"}, svtObject, 0, "pic"},
  };
  for (const TCase& c : cases) {
    // Lookup by name at level 0 gives the position that WriteValue and ReadValue take.
    const int position = table.IndexOf(c.variable, 0);
    ASSERT_TRUE(table.WriteValue(position, kFirst, false, c.written)) << c.variable;
    TReturnValue value;
    ASSERT_TRUE(table.ReadValue(position, kFirst, false, value)) << c.variable;
    EXPECT_EQ(value.ValueType, c.type) << c.variable << " " << c.written.StrValue;
    EXPECT_EQ(value.IntValue, c.integer) << c.variable << " " << c.written.StrValue;
    EXPECT_EQ(value.StrValue, c.text) << c.variable << " " << c.written.StrValue;
  }
}

TEST_F(ValueTableTest, LocksGuardScriptsButNotTheEngine) {
  TValue table;
  // The fourth argument of reads and writes is false for script access and true for engine access.
  // kLockReadable lets scripts read r but not write it, and lock word 0 bars scripts from reading
  // h.
  ASSERT_TRUE(table.Declare("r", "int", false, kLockReadable, svtInteger, 0, 1, 1, 1, 1));
  ASSERT_TRUE(table.Declare("h", "int", false, 0, svtInteger, 0, 1, 1, 1, 1));
  TakeLoggedMessages();
  EXPECT_FALSE(table.WriteValue(0, kFirst, false, TReturnValue::Int(1)));
  // Name lookup ignores case, and engine access writes through the lock.
  EXPECT_TRUE(table.SetIntByName("R", kFirst, true, 9, 0));
  TReturnValue value;
  EXPECT_TRUE(table.ReadValue(0, kFirst, false, value));
  EXPECT_EQ(value.IntValue, 9);
  EXPECT_FALSE(table.ReadValue(1, kFirst, false, value));
  EXPECT_EQ(value.ValueType, svtError);
  EXPECT_TRUE(table.ReadValue(1, kFirst, true, value));
  // The refused removal adds no line. The three lines below come from the refused write, the
  // refused read and the missing name, which is logged even for engine access.
  EXPECT_FALSE(table.Remove("r", 0, false));
  EXPECT_FALSE(table.SetIntByName("missing", kFirst, true, 1, 0));
  EXPECT_EQ(TakeLoggedMessages(), (std::vector<std::string>{Sjis("変数に書き込みロックがかかっています:r"),
                                                            Sjis("変数に読み込みロックがかかっています:h"),
                                                            Sjis("変数が宣言されていません:missing")}));
  EXPECT_TRUE(table.Remove("r", 0, true));
  // Removing r shifts h down from position 1 to 0.
  EXPECT_EQ(table.IndexOf("h", 0), 0);

  // With reporting off, the lock still refuses the script read but nothing is logged; object
  // failures below are logged regardless.
  table.ReportErrors = false;
  EXPECT_FALSE(table.ReadValue(0, kFirst, false, value));
  EXPECT_TRUE(TakeLoggedMessages().empty());
}

TEST_F(ValueTableTest, DeclarationRules) {
  TValue table;
  EXPECT_TRUE(table.Declare("Name", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
  // Names match without case within a level, so nAME collides with Name at level 0, while the same
  // name at level 1 is a separate variable.
  EXPECT_FALSE(table.Declare("nAME", "str", false, 255, svtString, 0, 1, 1, 1, 1));
  EXPECT_TRUE(table.Declare("name", "str", false, 255, svtString, 1, 1, 1, 1, 1));
  EXPECT_FALSE(table.Declare("", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
  // An empty name and the svtName element type are both refused, leaving two variables.
  EXPECT_FALSE(table.Declare("t", "int", false, 255, svtName, 0, 1, 1, 1, 1));
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table.IndexOf("NAME", 1), 1);
  // The stored hash is of the lower-cased name, whatever case it was declared in.
  EXPECT_EQ(table.Item(0).NameHash(), static_cast<int32_t>(StringHash("name")));

  // Too many elements: refused and logged, nothing allocated.
  TakeLoggedMessages();
  // 5000 x 5000 is 25,000,000 elements. 65536 to the fourth power is 2^64, which does not fit a
  // 64-bit count, and is still caught. 4097 x 4096 is 16,781,312, which is 4096 more than 4096 x
  // 4096.
  EXPECT_FALSE(table.Declare("big", "int", false, 255, svtInteger, 0, 5000, 5000, 1, 1));
  EXPECT_FALSE(table.Declare("big", "int", false, 255, svtInteger, 0, 65536, 65536, 65536, 65536));
  EXPECT_FALSE(table.Declare("edge", "int", false, 255, svtInteger, 0, 4097, 4096, 1, 1));
  EXPECT_EQ(TakeLoggedMessages(), (std::vector<std::string>{Sjis("配列の大きさが上限を超えています:big"),
                                                            Sjis("配列の大きさが上限を超えています:big"),
                                                            Sjis("配列の大きさが上限を超えています:edge")}));
}

TEST_F(ValueTableTest, ObjectElementsAreCreatedAndRemovedInOrder) {
  TFakeObjects objects;
  {
    TValue table(objects.Callbacks());
    // An object variable that owns objects creates one object per element at declaration, in index
    // order. Each is named level, underscore, variable name, comma, index.
    ASSERT_TRUE(table.Declare("bg", "img", false, 253, svtObject, 0, 3, 1, 1, 1));
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"create img bg 0_bg,0", "create img bg 0_bg,1",
                                                       "create img bg 0_bg,2"}));
    objects.calls.clear();
    // Shrinking through the element accessor removes the dropped elements' objects, lowest index
    // first.
    table.Elements(0)->SetLength(1);
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"remove img bg 0_bg,1", "remove img bg 0_bg,2"}));
    objects.calls.clear();

    // Names only: no objects are made or freed.
    ASSERT_TRUE(table.Declare("ref", "obj", true, 255, svtObject, 0, 2, 1, 1, 1));
    // A local at level 3 puts 3 in its object's name, and RemoveDeeperThan(2) frees that object
    // along with the variable, leaving level 0 untouched.
    ASSERT_TRUE(table.Declare("loc", "img", false, 253, svtObject, 3, 1, 1, 1, 1));
    EXPECT_EQ(objects.calls, std::vector<std::string>{"create img loc 3_loc,0"});
    objects.calls.clear();
    table.RemoveDeeperThan(2);
    EXPECT_EQ(objects.calls, std::vector<std::string>{"remove img loc 3_loc,0"});
    objects.calls.clear();
  }
  // Freeing the table removes what is left.
  EXPECT_EQ(objects.calls, std::vector<std::string>{"remove img bg 0_bg,0"});
  // Nothing created is left alive once the table is destroyed.
  EXPECT_TRUE(objects.alive.empty());
}

TEST_F(ValueTableTest, ObjectFailuresAreAlwaysLogged) {
  TFakeObjects objects;
  objects.refuseCreate = true;
  TValue table(objects.Callbacks());
  table.ReportErrors = false;
  TakeLoggedMessages();
  // The declaration succeeds although Create refused. Clear then tries to remove the object that
  // was never made and fails, and both failures are logged with reporting off.
  ASSERT_TRUE(table.Declare("bg", "img", false, 253, svtObject, 0, 1, 1, 1, 1));
  table.Clear();
  EXPECT_EQ(TakeLoggedMessages(), (std::vector<std::string>{Sjis("Objectの生成に失敗しました：0_bg,0"),
                                                            Sjis("Objectの解放に失敗しました：0_bg,0")}));
}

TEST_F(ValueTableTest, InitVariableZeroesWithoutFreeingObjects) {
  TFakeObjects objects;
  TValue table(objects.Callbacks());
  ASSERT_TRUE(table.Declare("s", "str", false, 255, svtString, 0, 2, 1, 1, 1));
  ASSERT_TRUE(table.Declare("o", "img", false, 253, svtObject, 0, 1, 1, 1, 1));
  table.SetStrByName("s", At(1), false, "text", 0);
  // Resetting the string variable empties the element written above.
  EXPECT_TRUE(table.InitVariable("s", 0, false));
  TReturnValue value;
  table.ReadValue(0, At(1), false, value);
  EXPECT_EQ(value.StrValue, "");
  objects.calls.clear();
  EXPECT_FALSE(table.InitVariable("o", 0, false));  // not writable
  // With engine access the object variable is reset too: its element text reads empty, yet no
  // callback runs and the object stays alive under its name.
  EXPECT_TRUE(table.InitVariable("o", 0, true));
  table.ReadValue(1, kFirst, false, value);
  EXPECT_EQ(value.StrValue, "");
  EXPECT_TRUE(objects.calls.empty());
  EXPECT_EQ(objects.alive, std::vector<std::string>{"0_o,0"});
}

// The locals of a call are freed at its return and the next call's take
// their place: each declaration starts with every element zero or empty,
// whatever size the freed one had.
TEST_F(ValueTableTest, AVariableDeclaredAgainStartsEmpty) {
  struct TCase {
    uint8_t type;
    int32_t before;
    int32_t after;
  };
  // The cases cover equal sizes, growth from 4 to 16, shrinking from 16 to 2, a larger array of
  // 100, and two string cases, so reused storage of any size must come back zeroed.
  for (const TCase& c : {TCase{svtInteger, 16, 16}, TCase{svtInteger, 4, 16}, TCase{svtInteger, 16, 2},
                         TCase{svtInteger, 100, 100}, TCase{svtString, 16, 16}, TCase{svtString, 3, 8}}) {
    TValue table;
    const char* type = c.type == svtInteger ? "int" : "str";
    ASSERT_TRUE(table.Declare("p", type, false, 255, c.type, 1, c.before, 1, 1, 1));
    for (int32_t i = 0; i < c.before; ++i)
      ASSERT_TRUE(table.WriteValue(0, At(i), false, TReturnValue::Int(i + 1)));
    // Removing everything deeper than level 0 frees p, which was declared at level 1.
    table.RemoveDeeperThan(0);
    ASSERT_TRUE(table.Declare("p", type, false, 255, c.type, 1, c.after, 1, 1, 1));
    const TValueArrayCustom& storage = *table.Item(0).Storage();
    ASSERT_EQ(storage.Count(), c.after);
    for (int32_t i = 0; i < c.after; ++i) {
      TReturnValue value;
      ASSERT_TRUE(table.ReadValue(0, At(i), false, value));
      EXPECT_EQ(value.IntValue, 0) << type << " " << c.before << " -> " << c.after << " at " << i;
      // An integer element reads as the text "0"; a string element reads as empty.
      EXPECT_EQ(value.StrValue, c.type == svtInteger ? "0" : "") << type << " at " << i;
    }
  }
}

TEST_F(ValueTableTest, ALoadedTextVariableDeclaredAgainStartsEmpty) {
  // Texts a load wrote count as written when the storage is kept for reuse.
  TMemoryStream stream;
  {
    TValue table;
    ASSERT_TRUE(table.Declare("p", "str", false, 255, svtString, 1, 3, 1, 1, 1));
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(table.WriteValue(0, At(i), false, TReturnValue::Str("t")));
    table.SaveToStream(stream);
  }
  stream.Rewind();
  TValue loaded;
  // The loaded table's p holds texts written by the load, not by WriteValue.
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  // Dropping the level-1 locals and declaring p again at the same size must still clear those
  // loaded texts.
  loaded.RemoveDeeperThan(0);
  ASSERT_TRUE(loaded.Declare("p", "str", false, 255, svtString, 1, 3, 1, 1, 1));
  for (int32_t i = 0; i < 3; ++i) {
    TReturnValue value;
    ASSERT_TRUE(loaded.ReadValue(0, At(i), false, value));
    EXPECT_EQ(value.StrValue, "") << i;
  }
}

TEST_F(ValueTableTest, AGroupComesBackAsDeclaredWhateverHappenedSince) {
  // A group declared at level 1 and written, then something happens to the
  // table, then every local goes and the group is declared again at
  // level 2: it holds nothing of before, and only its own names are there.
  struct TCase {
    const char* what;
    void (*between)(TValue&);
  };
  const TCase cases[] = {
      {"nothing", [](TValue&) {}},
      {"a group variable removed and its storage declared under another name",
       [](TValue& table) {
         ASSERT_TRUE(table.Remove("b", 1, true));
         ASSERT_TRUE(table.Declare("c", "str", false, 255, svtString, 1, 4, 1, 1, 1));
       }},
      {"a local declared after the group",
       [](TValue& table) { ASSERT_TRUE(table.Declare("c", "int", false, 255, svtInteger, 1, 1, 1, 1, 1)); }},
  };
  // The owner's address ties both declarations of the group together.
  int owner = 0;
  for (const TCase& c : cases) {
    TValue table;
    ASSERT_TRUE(table.Declare("g", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
    // Each member's hash is built from the level it is declared at, so the level-2 list carries
    // level-2 hashes.
    const auto group = [](int level) {
      return std::vector<TValue::TGroupDeclaration>{
          {"a", TValueIndex::Hash(static_cast<uint16_t>(level), "a"), "int", svtInteger, 4},
          {"b", TValueIndex::Hash(static_cast<uint16_t>(level), "b"), "str", svtString, 4},
      };
    };
    // DeclareGroup returns the position of the group's first member, right after g at 0.
    ASSERT_EQ(table.DeclareGroup(&owner, group(1).data(), 2, 255, 1), 1) << c.what;
    for (int32_t i = 0; i < 4; ++i) {
      // Member a gets 1 to 4 and b gets "x", so any value surviving the re-declaration would show.
      ASSERT_TRUE(table.WriteValue(1, At(i), false, TReturnValue::Int(i + 1)));
      ASSERT_TRUE(table.WriteValue(2, At(i), false, TReturnValue::Str("x")));
    }
    c.between(table);
    table.RemoveDeeperThan(0);
    // Declared again at level 2, the members take positions 1 and 2 again. None of the level-1
    // names remain, and c, declared at level 1 in some cases, is gone with the other locals.
    ASSERT_EQ(table.DeclareGroup(&owner, group(2).data(), 2, 255, 2), 1) << c.what;
    EXPECT_EQ(table.Count(), 3) << c.what;
    EXPECT_EQ(table.IndexOf("a", 2), 1) << c.what;
    EXPECT_EQ(table.IndexOf("b", 2), 2) << c.what;
    EXPECT_EQ(table.IndexOf("a", 1), -1) << c.what;
    EXPECT_EQ(table.IndexOf("c", 1), -1) << c.what;
    for (int32_t i = 0; i < 4; ++i) {
      TReturnValue value;
      ASSERT_TRUE(table.ReadValue(1, At(i), false, value));
      EXPECT_EQ(value.IntValue, 0) << c.what << " at " << i;
      ASSERT_TRUE(table.ReadValue(2, At(i), false, value));
      EXPECT_EQ(value.StrValue, "") << c.what << " at " << i;
    }
  }
}

TEST_F(ValueTableTest, AGroupTakenBackInPlaceShowsTheStampsOfItsDeclaration) {
  // A group declared at level 1, parked, then declared again: only when
  // nothing at all changed in between is the list the one its last
  // declaration left, and only then are its stamps those of that time.
  // What is looked up while it is parked never holds once it is back.
  struct TCase {
    const char* what;
    bool same;  // the stamps of the declaration come back
    void (*whileDeclared)(TValue&);
    void (*whileParked)(TValue&);
  };
  const auto nothing = [](TValue&) {};
  const TCase cases[] = {
      {"nothing", true, nothing, nothing},
      {"a variable declared and removed during the call", false,
       [](TValue& table) {
         ASSERT_TRUE(table.Declare("c", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
         ASSERT_TRUE(table.Remove("c", 0, true));
       },
       nothing},
      {"a variable declared and removed while it is parked", false, nothing,
       [](TValue& table) {
         ASSERT_TRUE(table.Declare("c", "int", false, 255, svtInteger, 1, 1, 1, 1, 1));
         ASSERT_TRUE(table.Remove("c", 1, true));
       }},
      {"a variable left declared while it is parked", false, nothing,
       [](TValue& table) { ASSERT_TRUE(table.Declare("c", "int", false, 255, svtInteger, 0, 1, 1, 1, 1)); }},
      {"the table loaded while it is parked", false, nothing,
       [](TValue& table) {
         TMemoryStream stream;
         table.SaveToStream(stream);
         stream.Rewind();
         ASSERT_TRUE(table.LoadFromStream(stream));
       }},
  };
  int owner = 0;
  const auto group = [](int level) {
    return std::vector<TValue::TGroupDeclaration>{
        {"a", TValueIndex::Hash(static_cast<uint16_t>(level), "a"), "int", svtInteger, 4},
        {"b", TValueIndex::Hash(static_cast<uint16_t>(level), "b"), "str", svtString, 4},
    };
  };
  for (const TCase& c : cases) {
    TValue table;
    ASSERT_TRUE(table.Declare("g", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
    const int first = table.DeclareGroup(&owner, group(1).data(), 2, 255, 1);
    ASSERT_EQ(first, 1) << c.what;
    // Both stamps are read right after the first declaration and compared once the group is back.
    const uint64_t declared = table.Stamp();
    const uint64_t declaredAdd = table.AddStamp(1);
    c.whileDeclared(table);
    table.RemoveDeeperThan(0);
    // These are the stamps while the group is parked; at that point a is not found at level 1
    // while g stays at 0.
    const uint64_t parked = table.Stamp();
    const uint64_t parkedAdd = table.AddStamp(1);
    EXPECT_EQ(table.IndexOf("a", 1), -1) << c.what;
    EXPECT_EQ(table.IndexOf("g", 0), 0) << c.what;
    c.whileParked(table);
    // With the same owner, names and level, the members come back in place, a then b.
    const int again = table.DeclareGroup(&owner, group(1).data(), 2, 255, 1);
    EXPECT_EQ(table.IndexOf("a", 1), again) << c.what;
    EXPECT_EQ(table.IndexOf("b", 1), again + 1) << c.what;
    EXPECT_EQ(table.IndexOf("g", 0), 0) << c.what;
    // Only the case with no change in between gets both stamps back unchanged; a declaration and
    // removal that cancel out still count as a change.
    EXPECT_EQ(table.Stamp() == declared, c.same) << c.what;
    EXPECT_EQ(table.AddStamp(1) == declaredAdd, c.same) << c.what;
    // In every case, the stamps seen while parked never repeat after the group returns.
    EXPECT_NE(table.Stamp(), parked) << c.what;
    EXPECT_NE(table.AddStamp(1), parkedAdd) << c.what;
  }
}

TEST_F(ValueTableTest, AClearedTableTakesBackNoGroupDeclaredBeforeIt) {
  // A group declared at level 1 and parked, the table cleared (a restart,
  // a load), then a group declared by the same owner: with the same names,
  // or with others (an owner's list may be another one after a clear). It
  // is declared as in a new table: its own names, zero elements, and none
  // of the stamps of the declaration before the clear.
  struct TCase {
    const char* what;
    bool withOther;  // a variable at level 0 before the group
    const char* first;
    const char* second;
  };
  const TCase cases[] = {
      {"the same names, the group alone in the list", false, "a", "b"},
      {"the same names behind another variable", true, "a", "b"},
      {"other names, the group alone in the list", false, "c", "d"},
      {"other names behind another variable", true, "c", "d"},
  };
  int owner = 0;
  for (const TCase& c : cases) {
    TValue table;
    if (c.withOther) {
      ASSERT_TRUE(table.Declare("g", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
    }
    // With g at level 0 the group starts at 1; alone, it starts at 0.
    const int base = c.withOther ? 1 : 0;
    const TValue::TGroupDeclaration before[] = {{"a", TValueIndex::Hash(1, "a"), "int", svtInteger, 4},
                                                {"b", TValueIndex::Hash(1, "b"), "str", svtString, 4}};
    ASSERT_EQ(table.DeclareGroup(&owner, before, 2, 255, 1), base) << c.what;
    const uint64_t declared = table.Stamp();
    const uint64_t declaredAdd = table.AddStamp(1);
    // Element 1 of the first member gets 5, which must not survive the clear.
    ASSERT_TRUE(table.WriteValue(base, At(1), false, TReturnValue::Int(5)));
    table.RemoveDeeperThan(0);
    // The group is parked first, then Clear empties the table, g included, so the next group
    // starts at position 0 in every case.
    table.Clear();
    const TValue::TGroupDeclaration after[] = {
        {c.first, TValueIndex::Hash(1, c.first), "int", svtInteger, 4},
        {c.second, TValueIndex::Hash(1, c.second), "str", svtString, 4}};
    ASSERT_EQ(table.DeclareGroup(&owner, after, 2, 255, 1), 0) << c.what;
    EXPECT_EQ(table.Count(), 2) << c.what;
    EXPECT_EQ(table.IndexOf(c.first, 1), 0) << c.what;
    EXPECT_EQ(table.IndexOf(c.second, 1), 1) << c.what;
    if (std::string_view(c.first) != "a") {
      EXPECT_EQ(table.IndexOf("a", 1), -1) << c.what;
    }
    TReturnValue value;
    // Engine access reads element 1 of the first member after the clear, and it must be zero.
    ASSERT_TRUE(table.ReadValue(0, At(1), true, value)) << c.what;
    EXPECT_EQ(value.IntValue, 0) << c.what;
    // Neither stamp repeats the one from before the clear, even when names and positions are the
    // same.
    EXPECT_NE(table.Stamp(), declared) << c.what;
    EXPECT_NE(table.AddStamp(1), declaredAdd) << c.what;
  }
}

TEST_F(ValueTableTest, AParkedGroupIsNoPartOfTheTable) {
  // A table with one variable at level 0 (twice, as only a stream can have
  // it, in one case), a group declared at level 1, written and parked,
  // then declared again: while parked, the table is the one without the
  // group, and taken back, the group is as its new declaration says.
  struct TCase {
    const char* what;
    bool duplicate;
    int32_t count;      // the group's element count
    uint16_t lockWord;  // of the second declaration
  };
  const TCase cases[] = {
      {"as declared before", false, 4, 255},
      {"another lock word", false, 4, 7},
      {"overlong storages", false, 100, 255},
      {"a name twice in the table", true, 4, 255},
  };
  int owner = 0;
  for (const TCase& c : cases) {
    // These are the bytes of a table holding only g, saved before any group exists.
    std::vector<uint8_t> without;
    {
      TValue plain;
      ASSERT_TRUE(plain.Declare("g", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
      TMemoryStream stream;
      plain.SaveToStream(stream);
      without = stream.Bytes();
    }
    if (c.duplicate) {
      // The same record twice under a count of two.
      without.insert(without.end(), without.begin() + 4, without.end());
      without[0] = 2;
    }
    TValue table;
    TMemoryStream load(without);
    ASSERT_TRUE(table.LoadFromStream(load)) << c.what;
    // base is 1 for the plain table and 2 when g was loaded twice.
    const int base = table.Count();
    const std::vector<TValue::TGroupDeclaration> group = {
        {"a", TValueIndex::Hash(1, "a"), "int", svtInteger, c.count},
        {"b", TValueIndex::Hash(1, "b"), "str", svtString, c.count},
    };
    ASSERT_EQ(table.DeclareGroup(&owner, group.data(), 2, 255, 1), base) << c.what;
    const uint64_t declared = table.Stamp();
    // Every third element, starting at 0, gets a value and a 300-character text, so a 100-element
    // storage holds long texts to clear.
    for (int32_t i = 0; i < c.count; i += 3) {
      ASSERT_TRUE(table.WriteValue(base, At(i), false, TReturnValue::Int(i + 1)));
      ASSERT_TRUE(table.WriteValue(base + 1, At(i), false, TReturnValue::Str(std::string(300, 'x'))));
    }
    table.RemoveDeeperThan(0);
    EXPECT_EQ(table.Count(), base) << c.what;
    // No variable at level 1 or deeper remains while the group is parked.
    EXPECT_TRUE(table.NoneFrom(1)) << c.what;
    EXPECT_EQ(table.IndexOf("g", 0), 0) << c.what;
    // Holds on position 0 for g at level 0 is expected true only when the name appears once.
    EXPECT_TRUE(table.Holds(0, "g", 0) != c.duplicate) << c.what;
    TMemoryStream saved;
    // Saving while parked writes exactly the bytes that were loaded, the duplicate record
    // included, so the parked group adds nothing to the stream.
    table.SaveToStream(saved);
    EXPECT_EQ(saved.Bytes(), without) << c.what;

    // The second declaration may carry another lock word, and the members must take it, and their
    // size, from this declaration, with every element zero.
    ASSERT_EQ(table.DeclareGroup(&owner, group.data(), 2, c.lockWord, 1), base) << c.what;
    // Under another lock word the list is not the one the first
    // declaration left: its stamp is not shown again.
    if (c.lockWord != 255) {
      EXPECT_NE(table.Stamp(), declared) << c.what;
    }
    EXPECT_EQ(table.Count(), base + 2) << c.what;
    EXPECT_EQ(table.IndexOf("b", 1), base + 1) << c.what;
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(table.Item(base + k).LockWord(), c.lockWord) << c.what;
      EXPECT_EQ(table.Item(base + k).Storage()->Count(), c.count) << c.what;
    }
    for (int32_t i = 0; i < c.count; ++i) {
      TReturnValue value;
      ASSERT_TRUE(table.ReadValue(base, At(i), true, value));
      EXPECT_EQ(value.IntValue, 0) << c.what << " at " << i;
      ASSERT_TRUE(table.ReadValue(base + 1, At(i), true, value));
      EXPECT_EQ(value.StrValue, "") << c.what << " at " << i;
    }
  }
}

TEST_F(ValueTableTest, RemovalKeepsLookupsRight) {
  // Random declarations and removals checked against a plain scan.
  TValue table;
  // A fixed seed makes the sequence of operations the same on every run.
  std::mt19937 random(7);
  // The reference lookup is a linear scan by level and case-folded name, and IndexOf must agree
  // with it after every step.
  auto scan = [&table](const std::string& name, int level) {
    const std::string folded = SjisLowerCase(name);
    for (int i = 0; i < table.Count(); ++i)
      if (table.Item(i).Level() == level && table.Item(i).FoldedName() == folded) return i;
    return -1;
  };
  // A call's group of parameters, declared where nothing is at its level
  // or deeper, as calls declare it.
  int owner = 0;
  std::vector<TValue::TGroupDeclaration> group;
  const auto declareGroup = [&](int level) {
    const auto key = static_cast<uint16_t>(level);
    group = {{"p0", TValueIndex::Hash(key, "p0"), "int", svtInteger, 2},
             {"p1", TValueIndex::Hash(key, "p1"), "str", svtString, 2}};
    if (table.NoneFrom(level)) table.DeclareGroup(&owner, group.data(), 2, 255, level);
  };
  for (int step = 0; step < 3000; ++step) {
    const std::string name = "v" + std::to_string(random() % 200);
    const int level = static_cast<int>(random() % 4);
    // Of six outcomes, two declare, one removes, one removes deeper levels only one time in ten,
    // one declares a group and one does nothing.
    switch (random() % 6) {
      case 4:
        declareGroup(level);
        break;
      case 0:
      case 1:
        table.Declare(name, "int", false, 255, svtInteger, level, 1, 1, 1, 1);
        break;
      case 2:
        table.Remove(name, level, true);
        break;
      case 3:
        if (random() % 10 == 0) table.RemoveDeeperThan(level);
        break;
      default:
        break;
    }
    for (int probe = 0; probe < 4; ++probe) {
      // One probe in eight looks for a group member and the rest for plain names. Both are
      // upper-cased, so the lookup must fold case.
      const std::string other =
          random() % 8 == 0 ? "P" + std::to_string(random() % 2) : "V" + std::to_string(random() % 200);
      const int otherLevel = static_cast<int>(random() % 4);
      // Each failure reports the step and the name, so a run can be reproduced from the seed.
      ASSERT_EQ(table.IndexOf(other, otherLevel), scan(other, otherLevel)) << step << " " << other;
    }
  }
}

TEST_F(ValueTableTest, StreamRoundTrip) {
  TFakeObjects objects;
  TMemoryStream stream;
  {
    TValue table(objects.Callbacks());
    // Four kinds are declared: an integer 2 x 2 array with lock 7, a string with lock 1, a level-2
    // array of owned objects, and a variable of object names only.
    ASSERT_TRUE(table.Declare("Count", "int", false, 7, svtInteger, 0, 2, 2, 1, 1));
    ASSERT_TRUE(table.Declare("text", "str", false, 1, svtString, 0, 1, 1, 1, 1));
    ASSERT_TRUE(table.Declare("pic", "img", false, 253, svtObject, 2, 2, 1, 1, 1));
    ASSERT_TRUE(table.Declare("names", "obj", true, 255, svtObject, 0, 1, 1, 1, 1));
    // Writes go through lower-case names with engine access, past lock words 7 and 1.
    table.SetIntByName("count", At(1, 1), true, -5, 0);
    table.SetStrByName("text", kFirst, true, Sjis("日本語"), 0);
    table.SetObjByName("names", kFirst, true, "0_bg,0", 0);
    objects.calls.clear();
    table.SaveToStream(stream);
    // Only the owned objects of pic are saved through the callback; the names-only variable makes
    // no callback.
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"save 2_pic,0", "save 2_pic,1"}));
  }
  objects.calls.clear();
  // The saved hash of the first variable is spoiled: loading recomputes it.
  stream.Memory()[4 + 4] ^= 0xFF;
  stream.Rewind();
  TValue loaded(objects.Callbacks());
  // A variable present before the load must be gone after it: loading replaces the whole table.
  ASSERT_TRUE(loaded.Declare("old", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  // The load reads every byte and reloads each owned object through the callback, with its type
  // name.
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_EQ(objects.calls, (std::vector<std::string>{"load img 2_pic,0", "load img 2_pic,1"}));
  ASSERT_EQ(loaded.Count(), 4);
  EXPECT_EQ(loaded.IndexOf("old", 0), -1);
  const TValueData& count = loaded.Item(loaded.IndexOf("COUNT", 0));
  EXPECT_EQ(count.Name(), "Count");
  EXPECT_EQ(count.LockWord(), 7);
  // The spoiled hash does not come back: the load stores the hash of the lower-cased name.
  EXPECT_EQ(count.NameHash(), static_cast<int32_t>(StringHash("count")));
  EXPECT_EQ(count.Storage()->Extents, (TIndexSlots{2, 2, 1, 1}));
  const TValueData& pic = loaded.Item(loaded.IndexOf("pic", 2));
  EXPECT_EQ(pic.Level(), 2);
  EXPECT_EQ(pic.LockWord(), 253);
  EXPECT_EQ(pic.Storage()->TypeName, "img");
  // NoObjects 0 marks pic as owning its objects, and their level is its own, 2.
  EXPECT_EQ(pic.Storage()->NoObjects, 0);
  EXPECT_EQ(pic.Storage()->ObjectLevel, 2);
  TReturnValue value;
  loaded.ReadValue(loaded.IndexOf("count", 0), At(1, 1), false, value);
  EXPECT_EQ(value.IntValue, -5);
  loaded.ReadValue(loaded.IndexOf("text", 0), kFirst, false, value);
  EXPECT_EQ(value.StrValue, Sjis("日本語"));
  loaded.ReadValue(loaded.IndexOf("names", 0), kFirst, false, value);
  EXPECT_EQ(value.ValueType, svtObject);
  EXPECT_EQ(value.StrValue, "0_bg,0");

  // Saving the loaded table again gives the same bytes but for the hash.
  TMemoryStream again;
  loaded.SaveToStream(again);
  // Undoing the spoil on the original bytes makes them match the resave exactly.
  stream.Memory()[4 + 4] ^= 0xFF;
  EXPECT_EQ(again.Bytes(), stream.Bytes());
}

// The bytes of a saved table, built here field by field: the variable
// count, then per variable its level, lock word, name hash, value type,
// no-objects flag, object level, name and type name (u16 length and bytes),
// its four extents, its element count and the elements. Short and long names
// and texts, and an array of some hundreds of integers, are laid out alike.
TEST_F(ValueTableTest, SavedBytesFollowTheRecordLayout) {
  const std::string longName = "L" + std::string(199, 'n');
  const std::string longText(300, 't');
  TValue table;
  // Count sits at level 1 with 300 integers; the long name is 200 characters, with names-only set,
  // at level 2.
  ASSERT_TRUE(table.Declare("Count", "int", false, 7, svtInteger, 1, 300, 1, 1, 1));
  ASSERT_TRUE(table.Declare(longName, "str", true, 253, svtString, 2, 2, 1, 1, 1));
  ASSERT_TRUE(table.SetIntByName("count", At(0), true, -5, 1));
  ASSERT_TRUE(table.SetIntByName("count", At(299), true, 0x01020304, 1));
  ASSERT_TRUE(table.SetStrByName(longName, At(0), true, "ab", 2));
  ASSERT_TRUE(table.SetStrByName(longName, At(1), true, longText, 2));
  TMemoryStream stream;
  ASSERT_TRUE(table.SaveToStream(stream));

  std::string bytes;
  // u8 appends the low byte, and u16 and u32 append the low part first, so every number is
  // little-endian.
  const auto u8 = [&bytes](uint32_t v) { bytes += static_cast<char>(v & 0xFF); };
  const auto u16 = [&u8](uint32_t v) { u8(v), u8(v >> 8); };
  const auto u32 = [&u16](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const auto text = [&](const std::string& t) { u16(static_cast<uint32_t>(t.size())), bytes += t; };
  u32(2);
  // The name is saved as declared, "Count", while the hash is of the lower-cased name; the object
  // level here equals the level, 1.
  u16(1), u16(7), u32(StringHash("count")), u8(svtInteger), u8(0), u32(1), text("Count"), text("int");
  // Four extents, then the element count 300 as its own field.
  u32(300), u32(1), u32(1), u32(1), u32(300);
  // -5 is written as its 32-bit two's complement.
  u32(static_cast<uint32_t>(-5));
  // Elements 1 to 298 were never set and are saved as zero.
  for (int i = 1; i < 299; ++i) u32(0);
  u32(0x01020304);
  // The names-only flag is 1 for the long name because it was declared with true.
  u16(2), u16(253), u32(StringHash(SjisLowerCase(longName))), u8(svtString), u8(1), u32(2);
  text(longName), text("str");
  u32(2), u32(1), u32(1), u32(1), u32(2), text("ab"), text(longText);
  EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()), bytes);

  // They load back to the same table, the integers across the reader's
  // blocks included.
  stream.Rewind();
  TValue loaded;
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  TReturnValue value;
  loaded.ReadValue(loaded.IndexOf("count", 1), At(299), false, value);
  EXPECT_EQ(value.IntValue, 0x01020304);
  loaded.ReadValue(loaded.IndexOf(longName, 2), At(1), false, value);
  EXPECT_EQ(value.StrValue, longText);
  TMemoryStream again;
  ASSERT_TRUE(loaded.SaveToStream(again));
  EXPECT_EQ(again.Bytes(), stream.Bytes());
}

TEST_F(ValueTableTest, MalformedStreamsFailCleanly) {
  TFakeObjects objects;
  TMemoryStream good;
  {
    TValue table(objects.Callbacks());
    table.Declare("a", "int", false, 255, svtInteger, 0, 3, 1, 1, 1);
    table.Declare("s", "str", false, 255, svtString, 0, 2, 1, 1, 1);
    table.Declare("o", "img", false, 253, svtObject, 0, 2, 1, 1, 1);
    table.SaveToStream(good);
  }
  // Every truncation fails, and every object it loaded is removed again.
  for (size_t size = 0; size < good.Bytes().size(); ++size) {
    TMemoryStream cut(good.Memory(), size);
    {
      TValue table(objects.Callbacks());
      EXPECT_FALSE(table.LoadFromStream(cut)) << size;
    }
    EXPECT_TRUE(objects.alive.empty()) << size;
  }
  // Counts beyond what remains or beyond the cap are refused before any
  // allocation.
  auto patched = [&good](size_t offset, uint32_t value) {
    // Each patch makes a fresh copy of the good bytes with one u32 overwritten at the offset,
    // rewound for loading.
    TMemoryStream copy(good.Memory(), good.Bytes().size());
    copy.SetPosition(static_cast<int64_t>(offset));
    copy.WriteU32(value);
    copy.Rewind();
    return copy;
  };
  const size_t firstRecord = 4;
  // The offset adds 4 for the count, then level 2, lock word 2, hash 4, type 1, no-objects flag 1
  // and object level 4. Each text takes a 2-byte length plus its bytes: 3 for "a" and 5 for "int",
  // giving 26.
  const size_t firstStorage = firstRecord + 2 + 2 + 4 + 1 + 1 + 4 + 3 + 5;  // texts "a" and "int"
  // The element count sits after the four 4-byte extents, at firstStorage + 16. The last patch
  // sets the second extent, so with the first at 3 the product is 3 x 8,388,608 = 25,165,824.
  const std::vector<std::pair<size_t, uint32_t>> patches = {
      {0, 0xFFFFFFFFu},                  // variable count
      {firstStorage + 16, 0x7FFFFFFFu},  // element count
      {firstStorage, 0x01000001u},       // an extent beyond the cap
      {firstStorage + 4, 0x00800000u},   // extents whose product is beyond it
  };
  for (const auto& [offset, value] : patches) {
    TMemoryStream stream = patched(offset, value);
    TValue table;
    EXPECT_FALSE(table.LoadFromStream(stream)) << offset << " " << value;
  }
  // A refused object stops the load.
  TMemoryStream stream(good.Memory(), good.Bytes().size());
  TValueObjectCallbacks refusing = objects.Callbacks();
  refusing.Load = [](TStream&, const std::string&, const std::string&, const std::string&) { return false; };
  TValue table(refusing);
  EXPECT_FALSE(table.LoadFromStream(stream));
  // Only a and s, read before o, are left in the table after the object load fails.
  EXPECT_EQ(table.Count(), 2);
}

// A text longer than a stream's 16-bit length holds is never cut: the table
// refuses to save, naming the variable; one that fits comes back whole.
TEST_F(ValueTableTest, OverlongTextsRefuseTheSave) {
  // The sizes sit at the edge of 16 bits: 65535 bytes fits, 65536 does not.
  for (const size_t size : {size_t(65535), size_t(65536)}) {
    TValue table;
    ASSERT_TRUE(table.Declare("s", "str", false, 255, svtString, 0, 1, 1, 1, 1));
    // Odd sizes start with one single-byte "a", so whole two-byte characters reach the size
    // exactly: 1 + 2 x 32767 = 65535, and 2 x 32768 = 65536.
    std::string text = size % 2 ? "a" : "";
    while (text.size() < size) text += Sjis("あ");
    table.SetStrByName("s", kFirst, false, text, 0);
    // The error log is cleared right before the save, so the captured lines come from the save
    // alone.
    ClearErrorLog();
    TMemoryStream stream;
    const bool saved = table.SaveToStream(stream);
    const std::vector<std::string> errors = ErrorLogLines();
    ClearErrorLog();
    // Clearing the log and the pending flag after capturing keeps a refused save from carrying
    // into the next case or test.
    ErrorPending = false;
    if (size > 65535) {
      EXPECT_FALSE(saved);
      ASSERT_EQ(errors.size(), 1u);
      // The single line ends with the variable's name after a colon.
      EXPECT_EQ(errors[0].substr(errors[0].size() - 2), ":s");
      continue;
    }
    ASSERT_TRUE(saved);
    EXPECT_TRUE(errors.empty());
    stream.Rewind();
    TValue loaded;
    ASSERT_TRUE(loaded.LoadFromStream(stream));
    TReturnValue value;
    loaded.ReadValue(0, kFirst, false, value);
    EXPECT_EQ(value.StrValue, text);
  }
}

}  // namespace
}  // namespace kiv
