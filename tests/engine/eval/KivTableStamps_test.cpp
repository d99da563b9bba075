/*
 * Checks TStampSnapshot against three variable tables. Each case takes a snapshot of one of four
 * kinds over the sources, makes one change, and asks Holds whether the snapshot still matches.
 * Writing element values, directly or through the element accessor, never breaks a snapshot.
 * Declaring, removing or loading variables breaks the kinds that cover the changed table.
 * kLocalList follows only the locals, kOuter only the game and system tables, kOuterAt those plus
 * locals added at the snapshot's level, and kAll everything.
 */
#include "engine/eval/KivTableStamps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/uMisc_Stream.h"

namespace kiv {
namespace {

// Three tables with a variable each: a local at level 1, a game and a
// system variable.
struct TTables {
  TValue local, game, system;
  TTables() {
    EXPECT_TRUE(local.Declare("p", "int", false, 255, svtInteger, 1, 2, 1, 1, 1));
    EXPECT_TRUE(game.Declare("x", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
    EXPECT_TRUE(system.Declare("s", "int", false, 255, svtInteger, 0, 1, 1, 1, 1));
  }
  // Every case reads through level 1, the level of the local p. Passing keep as false makes Take
  // record a snapshot that never holds, as the second test shows.
  TStampSources Sources(bool keep = true) const { return {&local, &game, &system, 1, keep}; }
};

TEST(StampSnapshot, HoldsUntilWhatItDependsOnChanges) {
  using S = TStampSnapshot;
  struct TCase {
    const char* what;
    std::function<void(TTables&)> change;
    // Whether a snapshot of each kind still holds afterwards.
    bool localList, outer, outerAt, all;
  };
  const TCase cases[] = {
      {"nothing", [](TTables&) {}, true, true, true, true},
      {"an element written",
       [](TTables& t) { t.game.WriteValue(0, {0, 0, 0, 0}, false, TReturnValue::Int(5)); }, true, true, true,
       true},
      {"an element written through the element accessor",
       [](TTables& t) { static_cast<TValueArrayInteger*>(t.local.Elements(0))->SetInt(1, 7); }, true, true,
       true, true},
      {"a local added at the level",
       [](TTables& t) { t.local.Declare("q", "int", false, 255, svtInteger, 1, 1, 1, 1, 1); }, false, true,
       false, false},
      {"a local added at another level",
       [](TTables& t) { t.local.Declare("q", "int", false, 255, svtInteger, 2, 1, 1, 1, 1); }, false, true,
       true, false},
      {"a local removed", [](TTables& t) { t.local.Remove("p", 1, true); }, false, true, true, false},
      {"a game variable removed", [](TTables& t) { t.game.Remove("x", 0, true); }, true, false, false, false},
      {"a system variable declared",
       [](TTables& t) { t.system.Declare("t", "str", false, 255, svtString, 0, 1, 1, 1, 1); }, true, false,
       false, false},
      {"the game table loaded from a stream",
       [](TTables& t) {
         // Saving and loading back the same contents still breaks every kind that covers the game
         // table, so a load counts as a change even when nothing differs.
         TMemoryStream stream;
         t.game.SaveToStream(stream);
         stream.Rewind();
         t.game.LoadFromStream(stream);
       },
       true, false, false, false},
      {"the locals of the level leave", [](TTables& t) { t.local.RemoveDeeperThan(0); }, false, true, true,
       false},
  };
  for (const TCase& c : cases) {
    // Fresh tables for each case, and all four snapshots are taken before the one change, so each
    // expectation measures that change alone.
    TTables tables;
    S localList, outer, outerAt, all;
    localList.Take(S::kLocalList, tables.Sources());
    outer.Take(S::kOuter, tables.Sources());
    outerAt.Take(S::kOuterAt, tables.Sources());
    all.Take(S::kAll, tables.Sources());
    c.change(tables);
    EXPECT_EQ(localList.Holds(tables.Sources()), c.localList) << c.what;
    EXPECT_EQ(outer.Holds(tables.Sources()), c.outer) << c.what;
    EXPECT_EQ(outerAt.Holds(tables.Sources()), c.outerAt) << c.what;
    EXPECT_EQ(all.Holds(tables.Sources()), c.all) << c.what;
  }
}

TEST(StampSnapshot, NothingHoldsWithoutKeepingOrAfterADrop) {
  TTables tables;
  TStampSnapshot snapshot;
  EXPECT_FALSE(snapshot.Holds(tables.Sources()));
  snapshot.Take(TStampSnapshot::kOuter, tables.Sources(false));
  EXPECT_FALSE(snapshot.Holds(tables.Sources()));
  snapshot.Take(TStampSnapshot::kOuter, tables.Sources());
  EXPECT_TRUE(snapshot.Holds(tables.Sources()));
  snapshot.Drop();
  EXPECT_FALSE(snapshot.Holds(tables.Sources()));
  // Another table in the place of one: other stamps.
  TTables others;
  // The two tables were declared alike, so the snapshot depends on which table objects it read,
  // not only on what they declare.
  snapshot.Take(TStampSnapshot::kOuter, tables.Sources());
  EXPECT_FALSE(snapshot.Holds(others.Sources()));
}

}  // namespace
}  // namespace kiv
