// Key bindings: adding without repeats, the first firing binding, the lock,
// and the saved form.
#include "objects/input/KivSystemKey.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/uMisc_Stream.h"
#include "objects/input/uInputDevice.h"

namespace kiv {
namespace {

// Key queries hold while the test lists them.
struct TQueryInput : TInput {
  // These are the whole query values, state and modifier bits included, that TestKey answers true
  // for.
  std::set<int32_t> holding;
  bool TestKey(int32_t query) override { return holding.count(query) != 0; }
};

class SystemKey : public ::testing::Test {
 protected:
  TQueryInput input;
  // The bindings ask this input about their queries, so the test decides what fires through
  // `holding`.
  TKivSystemKey keys{&input};
};

TEST_F(SystemKey, ASecondBindingOfTheSameQueryIsIgnored) {
  keys.Add(0x10001, "click", "", "0");
  // 0x10001 is already bound, so this binding is dropped and the first one keeps its action word.
  keys.Add(0x10001, "menu", "x", "1");
  keys.Add(13, "keyclick", "", "0");
  ASSERT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys.GetItem(0)->ActionWord, "click");
  EXPECT_EQ(keys.IndexOfKey(13), 1);
  // An index past the end gives nullptr.
  EXPECT_EQ(keys.GetItem(2), nullptr);

  keys.Remove(0x10001);
  EXPECT_EQ(keys.IndexOfKey(0x10001), -1);
  // Removing a query that is no longer bound and deleting indices out of range change nothing, so
  // one binding is left.
  keys.Remove(0x10001);
  keys.Delete(5);
  keys.Delete(-1);
  EXPECT_EQ(keys.Count(), 1);
  keys.Delete(0);
  EXPECT_EQ(keys.Count(), 0);
}

TEST_F(SystemKey, TheFirstBindingInListOrderFiresAndNoneWhileLocked) {
  keys.Add(0x10001, "click", "", "0");
  keys.Add(13, "keyclick", "", "0");
  keys.Add(27, "custom", "@@esc", "4");
  EXPECT_EQ(keys.FindTriggered(), nullptr);
  // Both 13 and 27 are held; 13 was added before 27, so the order of the list, not of the set,
  // picks keyclick.
  input.holding = {27, 13};
  ASSERT_NE(keys.FindTriggered(), nullptr);
  EXPECT_EQ(keys.FindTriggered()->ActionWord, "keyclick");

  keys.Locked = 1;
  EXPECT_EQ(keys.FindTriggered(), nullptr) << "locked, even with keys pressed";
  keys.Clear();
  EXPECT_EQ(keys.Locked, 0) << "clearing unlocks";
  EXPECT_EQ(keys.Count(), 0);
  // With no input to ask, nothing ever fires.
  EXPECT_EQ(TKivSystemKey(nullptr).FindTriggered(), nullptr);
}

TEST_F(SystemKey, SavedFormIsTheLockThenEachBindingFieldByField) {
  keys.Add(0x20070, "menu", "t", "12", "s");
  keys.Locked = 1;
  TMemoryStream stream;
  ASSERT_TRUE(keys.SaveToStream(stream));
  // Little-endian: one lock byte, a 32-bit count, and per binding a 32-bit query (0x20070 gives 70
  // 00 02 00) followed by four strings, each a 16-bit length and its bytes.
  const std::vector<uint8_t> expected = {1,    1, 0,   0,   0,         // lock, count
                                         0x70, 0, 2,   0,              // key query
                                         4,    0, 'm', 'e', 'n', 'u',  // action word
                                         1,    0, 't',                 // text
                                         2,    0, '1', '2',            // parameter
                                         1,    0, 's'};                // spare text
  EXPECT_EQ(stream.Bytes(), expected);

  TKivSystemKey loaded(&input);
  // This binding must vanish, since a load replaces the list.
  loaded.Add(5, "log", "", "");
  stream.Rewind();
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  EXPECT_EQ(loaded.Locked, 1);
  ASSERT_EQ(loaded.Count(), 1) << "loading replaces what was there";
  const TSystemKeyData& item = *loaded.GetItem(0);
  EXPECT_EQ(item.KeyQuery, 0x20070);
  EXPECT_EQ(item.Text, "t");
  EXPECT_EQ(item.Parameter, "12");
  EXPECT_EQ(item.Spare, "s");
}

TEST_F(SystemKey, LoadingKeepsTheFirstOfRepeatedQueriesAndRefusesDamage) {
  TKivSystemKey source(&input);
  source.Add(1, "click", "", "");
  source.Add(2, "menu", "", "");
  TMemoryStream stream;
  ASSERT_TRUE(source.SaveToStream(stream));
  // Make the second binding's query repeat the first's.
  stream.Memory()[5 + 4 + 2 + 5 + 2 + 2 + 2] = 1;
  stream.Rewind();
  ASSERT_TRUE(keys.LoadFromStream(stream));
  ASSERT_EQ(keys.Count(), 1);
  EXPECT_EQ(keys.GetItem(0)->ActionWord, "click");

  // Cut anywhere: a failure, and nothing half loaded.
  for (int64_t size = 0; size < stream.Size(); ++size) {
    TMemoryStream cut(stream.Memory(), size_t(size));
    // A binding is added before each load, so an empty list afterwards shows the failed load
    // cleared what was there.
    keys.Add(99, "x", "", "");
    EXPECT_FALSE(keys.LoadFromStream(cut)) << size;
    EXPECT_EQ(keys.Count(), 0) << size;
  }
  // A count the data cannot hold.
  TMemoryStream huge;
  huge.WriteU8(0);
  // The count 0xFFFFFFFF has no bindings after it, so loading must fail on the missing data.
  huge.WriteU32(0xFFFFFFFF);
  huge.Rewind();
  EXPECT_FALSE(keys.LoadFromStream(huge));
}

}  // namespace
}  // namespace kiv
