/*
 * Tests TCache through TBlobCache, whose loader makes a TBlob of the requested size; each TBlob
 * counts how many of its kind are alive, so a test can see when the cache loads, keeps or frees an
 * object. The tests cover case-insensitive keys, use counts and releases, the size budget,
 * least-recently-used eviction, ageing by trims, the entry cap and names that bypass the cache. A
 * last test covers TMemoryStreamCache's whole-stream copies.
 */
#include "foundation/uCache.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv {
namespace {

// An object that knows its size and counts how many of its kind are alive,
// so that the tests see exactly when the cache frees one.
struct TBlob {
  explicit TBlob(int64_t size, int* alive) : size(size), alive(alive) { ++*alive; }
  ~TBlob() { --*alive; }
  int64_t size;
  int* alive;
};

// Loads a blob whose size is the Size argument; counts the loads.
class TBlobCache : public TCache<TBlob> {
 public:
  int alive = 0;
  int loads = 0;
  std::unique_ptr<TBlob> Make(int64_t size) { return std::make_unique<TBlob>(size, &alive); }

 protected:
  // A negative size stands for a failed load; the stream is never read, so any change to its
  // position is the cache's.
  std::unique_ptr<TBlob> LoadObject(TStream*, int32_t size, const std::string&) override {
    ++loads;
    if (size < 0) return nullptr;
    return Make(size);
  }
  int64_t ObjectSize(const TBlob& object) const override { return object.size; }
};

TEST(Cache, HitReusesTheObjectAndCountsUsers) {
  TBlobCache cache;
  cache.SetMaxSize(1000);
  TBlob* first = cache.GetOrLoad(nullptr, 10, "Image\\A.PNG");
  ASSERT_NE(first, nullptr);
  TBlob* second = cache.GetOrLoad(nullptr, 10, "image\\a.png");
  EXPECT_EQ(first, second);
  EXPECT_EQ(cache.loads, 1);
  // LoadCount counts both requests while loads counts only the real load; the key is kept
  // lower-cased.
  EXPECT_EQ(cache.LoadCount(), 2);
  ASSERT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.Item(0).UseCount, 2);
  EXPECT_EQ(cache.Item(0).HitCount, 2);
  EXPECT_EQ(cache.Item(0).Key, "image\\a.png");

  cache.Release(first);
  cache.Release(second);
  EXPECT_EQ(cache.Item(0).UseCount, 0);
  cache.Release(second);  // one release too many: stays at 0, not freed
  EXPECT_EQ(cache.Item(0).UseCount, 0);
  EXPECT_EQ(cache.alive, 1);
  // The released object stays cached and counts toward UnusedSize.
  EXPECT_EQ(cache.UnusedSize(), 10);
  EXPECT_EQ(cache.GetOrLoad(nullptr, 10, "IMAGE\\a.png"), first);  // still cached
  EXPECT_EQ(cache.loads, 1);
}

TEST(Cache, CachedHitMovesTheStreamOnAsIfRead) {
  TBlobCache cache;
  cache.SetMaxSize(1000);
  TMemoryStream stream(std::vector<uint8_t>(100, 7));
  stream.SetPosition(20);
  TBlob* blob = cache.GetOrLoad(&stream, 30, "x");
  EXPECT_EQ(stream.Position(), 20);  // this loader reads nothing
  EXPECT_EQ(cache.GetOrLoad(&stream, 30, "x"), blob);
  // A hit moves the stream on by the requested size, 20 + 30 = 50, as if the loader had read it.
  EXPECT_EQ(stream.Position(), 50);
}

TEST(Cache, BudgetZeroEvictsOnRelease) {
  TBlobCache cache;
  // No SetMaxSize here, so the budget is 0.
  TBlob* blob = cache.GetOrLoad(nullptr, 1, "a");
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(cache.Count(), 1);  // in use: kept although over the budget
  cache.Release(blob);
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.alive, 0);
}

TEST(Cache, ObjectOverBudgetStaysWhileInUse) {
  TBlobCache cache;
  cache.SetMaxSize(100);
  TBlob* big = cache.GetOrLoad(nullptr, 500, "big");
  TBlob* small = cache.GetOrLoad(nullptr, 50, "small");
  cache.Trim(true);
  EXPECT_EQ(cache.Count(), 2);
  cache.Release(big);  // the first trim after its release evicts it
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_NE(cache.IndexOf("small"), -1);
  EXPECT_EQ(cache.alive, 1);
  cache.Release(small);  // within the budget: stays
  EXPECT_EQ(cache.Count(), 1);
}

TEST(Cache, BudgetEvictsLeastRecentlyUsedFirst) {
  TBlobCache cache;
  cache.SetMaxSize(300);
  for (const char* name : {"a", "b", "c"}) cache.Release(cache.GetOrLoad(nullptr, 100, name));
  // Asking for "a" again renews its life: "b" is now the oldest.
  cache.Release(cache.Lookup("a", true, true));
  // With the budget of 300 full, loading d makes 400, and the oldest unused entry, b, goes.
  cache.Release(cache.GetOrLoad(nullptr, 100, "d"));
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_EQ(cache.IndexOf("b"), -1);
  for (const char* name : {"a", "c", "d"}) EXPECT_NE(cache.IndexOf(name), -1) << name;
}

TEST(Cache, LookupFlags) {
  TBlobCache cache;
  cache.SetMaxSize(1000);
  TBlob* blob = cache.GetOrLoad(nullptr, 1, "k");
  cache.Release(blob);
  cache.Trim(false);
  int32_t aged = cache.Item(0).Life;
  EXPECT_LT(aged, TCacheBase::kFullLife);

  // The second flag restores the full life and the first takes a use; every lookup counts a hit,
  // whatever the case of the key.
  EXPECT_EQ(cache.Lookup("K", false, false), blob);
  EXPECT_EQ(cache.Item(0).HitCount, 1);
  EXPECT_EQ(cache.Item(0).Life, aged);
  EXPECT_EQ(cache.Lookup("k", false, true), blob);
  EXPECT_EQ(cache.Item(0).HitCount, 2);
  EXPECT_EQ(cache.Item(0).Life, TCacheBase::kFullLife);
  EXPECT_EQ(cache.Item(0).UseCount, 0);
  EXPECT_EQ(cache.Lookup("k", true, false), blob);
  EXPECT_EQ(cache.Item(0).UseCount, 1);
  EXPECT_EQ(cache.Lookup("missing", true, true), nullptr);
}

TEST(Cache, AddOnExistingKeyLeavesTheCallerOwning) {
  TBlobCache cache;
  cache.SetMaxSize(1000);
  auto first = cache.Make(5);
  TBlob* raw = first.get();
  // Add takes ownership only when it succeeds; a key that matches apart from case is refused, and
  // the caller keeps its object.
  EXPECT_TRUE(cache.Add(first, "Key"));
  EXPECT_EQ(first, nullptr);
  auto second = cache.Make(5);
  EXPECT_FALSE(cache.Add(second, "KEY"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.Lookup("key", false, false), raw);
  second.reset();
  EXPECT_EQ(cache.alive, 1);
}

TEST(Cache, ReleasingAnUnknownObjectFreesIt) {
  TBlobCache cache;
  // Release frees an object the cache does not hold, without touching the held entries.
  cache.Release(cache.Make(1).release());  // empty cache
  EXPECT_EQ(cache.alive, 0);
  cache.SetMaxSize(100);
  TBlob* kept = cache.GetOrLoad(nullptr, 1, "kept");
  cache.Release(cache.Make(1).release());  // cache holds something else
  EXPECT_EQ(cache.alive, 1);
  EXPECT_EQ(cache.Item(0).UseCount, 1);
  cache.Release(kept);
}

TEST(Cache, DollarNamesBypassTheCache) {
  TBlobCache cache;
  cache.SetMaxSize(1000);
  // Names with $$$ like these are loaded fresh on every request and are never stored, looked up or
  // added; their objects are freed on release.
  TBlob* a = cache.GetOrLoad(nullptr, 1, "$$$gamethreadimage,1");
  TBlob* b = cache.GetOrLoad(nullptr, 1, "$$$gamethreadimage,1");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.Lookup("$$$gamethreadimage,1", true, true), nullptr);
  auto added = cache.Make(1);
  EXPECT_FALSE(cache.Add(added, "img\\$$$x"));
  EXPECT_NE(added, nullptr);
  cache.Release(a);
  cache.Release(b);
  added.reset();
  EXPECT_EQ(cache.alive, 0);
}

TEST(Cache, FailedLoadGivesNothing) {
  TBlobCache cache;
  // LoadObject gives null for a negative size, so nothing is stored.
  EXPECT_EQ(cache.GetOrLoad(nullptr, -1, "bad"), nullptr);
  EXPECT_EQ(cache.Count(), 0);
}

TEST(Cache, UnusedEntriesDieAfterTheirLife) {
  TBlobCache cache;
  cache.SetMaxSize(1000);
  cache.Release(cache.GetOrLoad(nullptr, 1, "old"));  // one trim: life 4095
  TBlob* used = cache.GetOrLoad(nullptr, 1, "used");  // another trim
  // The life of old runs 4095 after its release, 4094 after the load, and 1 after these 4093
  // trims.
  for (int i = 0; i < TCacheBase::kFullLife - 3; ++i) cache.Trim(false);
  EXPECT_EQ(cache.Count(), 2);
  cache.Trim(false);  // the 4096th trim since its release
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.Item(0).Key, "used");
  EXPECT_EQ(cache.Item(0).Life, TCacheBase::kFullLife);  // in use: never ages
  cache.Release(used);
}

TEST(Cache, FlushEvictsUnusedButKeepsBudget) {
  TBlobCache cache;
  cache.SetMaxSize(1000);
  TBlob* held = cache.GetOrLoad(nullptr, 10, "held");
  cache.Release(cache.GetOrLoad(nullptr, 10, "free"));
  // Flush evicts only unused entries and keeps the budget; Clear then drops every entry.
  cache.Flush();
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.GetMaxSize(), 1000);
  cache.Release(held);
  EXPECT_EQ(cache.Count(), 1);
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.alive, 0);
}

TEST(Cache, ClearingLeavesObjectsInUseWithTheirUsers) {
  TBlobCache cache;
  cache.SetMaxSize(1000);
  TBlob* held = cache.GetOrLoad(nullptr, 10, "held");
  TBlob* twice = cache.GetOrLoad(nullptr, 10, "twice");
  ASSERT_EQ(cache.GetOrLoad(nullptr, 10, "twice"), twice);
  cache.Release(cache.GetOrLoad(nullptr, 10, "free"));
  // Clear detaches objects in use: each keeps its use count and is freed by its last release,
  // while the unused one is freed at once.
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.alive, 2);  // the unused one is gone, the held ones live
  EXPECT_EQ(held->size, 10);
  // The name loads afresh: the old object is no longer the cache's.
  TBlob* fresh = cache.GetOrLoad(nullptr, 10, "held");
  EXPECT_NE(fresh, held);
  EXPECT_EQ(cache.alive, 3);
  cache.Release(held);
  EXPECT_EQ(cache.alive, 2);
  cache.Release(twice);
  EXPECT_EQ(cache.alive, 2);  // one user left
  cache.Release(twice);
  EXPECT_EQ(cache.alive, 1);
  // fresh belongs to the cache, so releasing it keeps it as an unused entry.
  cache.Release(fresh);
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.alive, 1);
}

TEST(Cache, EntryCapMarksTheOldest) {
  TBlobCache cache;
  cache.SetMaxSize(1 << 30);
  std::vector<TBlob*> blobs;
  for (int i = 0; i < 600; ++i) blobs.push_back(cache.GetOrLoad(nullptr, 1, "e" + std::to_string(i)));
  EXPECT_EQ(cache.Count(), 600);  // all in use: nothing can go
  for (TBlob* blob : blobs) cache.Release(blob);
  // Each release over the cap marks the entry released least recently and
  // the next trim removes it, so the first 88 released are gone.
  EXPECT_EQ(cache.Count(), 512);
  // 600 - 512 = 88 entries go, e0 to e87, and their objects are freed.
  EXPECT_EQ(cache.IndexOf("e87"), -1);
  EXPECT_NE(cache.IndexOf("e88"), -1);
  EXPECT_NE(cache.IndexOf("e599"), -1);
  EXPECT_EQ(cache.alive, 512);
}

TEST(Cache, EvictionsPerTrimAreBounded) {
  TBlobCache cache;
  cache.SetMaxSize(1 << 30);
  for (int i = 0; i < 300; ++i) cache.Release(cache.GetOrLoad(nullptr, 1, "e" + std::to_string(i)));
  // Lowering the budget trims once, removing at most kMaxEvictionsPerTrim. The next trim empties
  // the cache, which holds only if that bound is at least 150.
  cache.SetMaxSize(0);
  EXPECT_EQ(cache.Count(), 300 - TCacheBase::kMaxEvictionsPerTrim);
  cache.Trim(false);
  EXPECT_EQ(cache.Count(), 0);
}

TEST(MemoryStreamCache, KeepsCopiesOfWholeStreams) {
  TMemoryStreamCache cache;
  cache.SetMaxSize(1 << 20);
  std::string text = "hello, cache";
  TMemoryStream source(text.data(), text.size());
  source.SetPosition(5);
  // The copy covers the whole stream from its start, whatever the source position, and leaves the
  // source at its end, 12.
  TMemoryStream* copy = cache.GetOrLoadStream(&source, "Hello.txt");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(copy->Bytes().begin(), copy->Bytes().end()), text);
  EXPECT_EQ(copy->Position(), 0);
  EXPECT_EQ(cache.Item(0).Size, static_cast<int64_t>(text.size()));
  EXPECT_EQ(source.Position(), static_cast<int64_t>(text.size()));

  TMemoryStream other("xyz", 3);
  EXPECT_EQ(cache.GetOrLoadStream(&other, "HELLO.TXT"), copy);  // a hit: the other stream is skipped
  // The hit leaves the other stream at 3, its own end, although the cached copy holds 12 bytes.
  EXPECT_EQ(other.Position(), 3);
  cache.Release(copy);
  cache.Release(copy);
  // Two releases for the two uses leave the copy cached and unused.
  EXPECT_EQ(cache.Count(), 1);
}

}  // namespace
}  // namespace kiv
