#include "foundation/uMisc_StringCache.h"

#include <gtest/gtest.h>

#include "foundation/uMisc_Sjis.h"

namespace kiv {
namespace {

TEST(TStringCache, EvictsRoundRobinWhateverWasReadLast) {
  TStringCache cache(2);
  cache.Put("one", 1);
  cache.Put("two", 2);
  EXPECT_EQ(cache.Get("one", -1), 1);  // read last, evicted anyway
  cache.Put("three", 3);
  EXPECT_EQ(cache.Get("one", -1), -1);
  EXPECT_EQ(cache.Get("two", -1), 2);
  EXPECT_EQ(cache.Get("three", -1), 3);

  // Overwriting a present key takes no new slot.
  cache.Put("three", 33);
  cache.Put("four", 4);
  EXPECT_EQ(cache.Get("two", -1), -1);
  EXPECT_EQ(cache.Get("three", -1), 33);
  EXPECT_EQ(cache.Get("four", -1), 4);
}

TEST(TStringCache, RemoveAndClearLeaveTheRingPosition) {
  TStringCache cache(3);
  cache.Put("a", 1);  // slot 0
  cache.Put("b", 2);  // slot 1
  cache.Remove("a");
  EXPECT_EQ(cache.IndexOf("a"), -1);
  cache.Put("c", 3);  // slot 2, not the freed slot 0
  EXPECT_EQ(cache.IndexOf("c"), 2);
  cache.Clear();
  EXPECT_EQ(cache.Get("b", -7), -7);
  cache.Put("d", 4);  // the ring goes on at slot 0
  EXPECT_EQ(cache.IndexOf("d"), 0);
}

TEST(TStringCache, KeysAreExactAndNeverEmpty) {
  // "ab" and "ca" share a hash: the key text decides.
  ASSERT_EQ(StringHash("ab"), StringHash("ca"));
  TStringCache cache(4);
  cache.Put("ab", 1);
  EXPECT_EQ(cache.Get("ca", -1), -1);
  EXPECT_EQ(cache.Get("AB", -1), -1);  // no case folding here
  EXPECT_EQ(cache.IndexOf(""), -1);
  cache.Put("", 9);
  EXPECT_EQ(cache.Get("", -1), -1);
}

TEST(TStringCache, CapacityBelowOneHoldsOneKey) {
  TStringCache cache(0);
  EXPECT_EQ(cache.Capacity(), 1);
  cache.Put("a", 1);
  cache.Put("b", 2);
  EXPECT_EQ(cache.Get("a", -1), -1);
  EXPECT_EQ(cache.Get("b", -1), 2);
}

}  // namespace
}  // namespace kiv
