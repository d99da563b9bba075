// The label log: values only rise unless forced, the saved form, and the
// rule that counts file uses.
#include "objects/input/KivLabelLog.h"

#include <gtest/gtest.h>

#include "foundation/uHashTable.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {
namespace {

// SetValue returns true only when it stores something: without force the new value must be above
// the current one, and an absent key reads as -1.
TEST(LabelLog, AValueRisesOnlyUnlessForced) {
  TLabelLog log;
  EXPECT_EQ(log.GetValue("StartUp.s@@text"), -1);
  EXPECT_FALSE(log.SetValue("StartUp.s@@text", -1, false)) << "-1 is not above an absent value";
  EXPECT_TRUE(log.SetValue("StartUp.s@@text", 7, false));
  EXPECT_FALSE(log.SetValue("startup.s@@TEXT", 5, false)) << "keys ignore case";
  EXPECT_FALSE(log.SetValue("StartUp.s@@text", 7, false));
  EXPECT_EQ(log.GetValue("StartUp.s@@text"), 7);
  // Forced, the value may go down, here from 7 to 5, and the call still reports a change.
  EXPECT_TRUE(log.SetValue("StartUp.s@@text", 5, true));
  EXPECT_EQ(log.GetValue("STARTUP.S@@text"), 5);
  // All spellings so far differ only in case, so they share one entry.
  EXPECT_EQ(log.Count(), 1);
}

TEST(LabelLog, SavesAndLoadsAsAHashTableAndRefusesAnotherTable) {
  TLabelLog log;
  log.SetValue("a.s@@one", 3, false);
  // 70000 needs more than 16 bits, so the round trip shows values are kept at full width.
  log.SetValue("b.s@@two", 70000, false);
  TMemoryStream stream;
  ASSERT_TRUE(log.SaveToStream(stream));
  TLabelLog loaded;
  stream.Rewind();
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  EXPECT_EQ(loaded.GetValue("a.s@@one"), 3);
  EXPECT_EQ(loaded.GetValue("b.s@@two"), 70000);

  // A table of another bucket count, and a file cut short: false, empty.
  THashTable other(512);
  other.Add("x", "1234", 4);
  TMemoryStream otherStream;
  ASSERT_TRUE(other.SaveToStream(&otherStream));
  otherStream.Rewind();
  EXPECT_FALSE(loaded.LoadFromStream(otherStream));
  EXPECT_EQ(loaded.Count(), 0);
  // An entry is added before each failing load, so the count of 0 afterwards shows the failed load
  // emptied the log rather than leaving it as it was.
  loaded.SetValue("c", 1, false);
  // This stream views the first half of the saved bytes, which ends inside the saved data.
  TMemoryStream cut(stream.Memory(), size_t(stream.Size() / 2));
  EXPECT_FALSE(loaded.LoadFromStream(cut));
  EXPECT_EQ(loaded.Count(), 0);
}

TEST(LabelLog, CountsFileUsesUnderTheRegisteredPrefixesOnly) {
  TLabelLog log;
  const std::vector<std::string> prefixes = {"", "bg\\", "CG\\"};
  struct TCase {
    const char* path;
    bool counted;
  };
  const TCase cases[] = {
      {"bg\\sky.png", true},        {"BG\\sky.png", true},        {"ev\\cg\\01.png", true},
      {"system\\bg\\a.png", false}, {"SYSTEM\\bg\\a.png", false}, {"$$$bg\\a", false},
      {"se\\a.ogg", false},
  };
  // Both sky.png spellings add to one key, which is why the count below is 2.
  for (const TCase& c : cases) EXPECT_EQ(CountFileUse(log, c.path, prefixes), c.counted) << c.path;
  EXPECT_EQ(log.GetValue("bg\\sky.png"), 2);
  // A path that is not counted leaves no entry behind.
  EXPECT_EQ(log.GetValue("se\\a.ogg"), -1);
  EXPECT_FALSE(CountFileUse(log, "bg\\a.png", {})) << "no prefixes, nothing counted";

  // The count stops at its highest value.
  log.SetValue("bg\\top.png", kMaxFileUseCount - 1, true);
  // From one below the cap, one more use reaches kMaxFileUseCount and reports true; at the cap the
  // next use changes nothing and reports false.
  EXPECT_TRUE(CountFileUse(log, "bg\\top.png", prefixes));
  EXPECT_FALSE(CountFileUse(log, "bg\\top.png", prefixes));
  EXPECT_EQ(log.GetValue("bg\\top.png"), kMaxFileUseCount);
  // A damaged count below zero starts again at one.
  log.SetValue("bg\\neg.png", -50, true);
  // The count restarts at 1 rather than adding 1 to -50, which would give -49.
  EXPECT_TRUE(CountFileUse(log, "bg\\neg.png", prefixes));
  EXPECT_EQ(log.GetValue("bg\\neg.png"), 1);
}

}  // namespace
}  // namespace kiv
