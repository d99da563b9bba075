// What the evaluator and the statements keep between runs, and how a kept
// thing knows it may still be used.
//
// Words used throughout eval/, statements/ and thread/:
//
// - stamp: a number a variable table (`TValue`) shows for its list. Stamp()
//   is renewed whenever the list changes: a variable declared, removed,
//   loaded, renamed, given another lock word or another storage (or a
//   storage of another shape). AddStamp(level) is renewed whenever a
//   variable is added at that level. Stamps come from one counter, so no
//   two tables, and no two states of one table, show the same stamp
//   (except a parked group taken back exactly as it left: see below).
//
// - kept: remembered by a cache from one run to the next, under a stamp
//   snapshot: a statement's parse (the statement cache), an expression's
//   parsed form (by text), where an operand's name was found, the integer
//   element it named, a short form's elements, the outer lookups of fixed
//   names. Anything kept that points into a table (a list position, a
//   storage pointer, a flat element) is used only while its snapshot holds.
//
// - held: a parsed form that a caller keeps a reference to (a kept
//   statement holds the forms of its arguments), so that its next run needs
//   no lookup by text. Holding a form keeps the form alive; what the form
//   keeps about the tables still goes through its snapshot.
//
// - parked: the variables of a call's parameter group, when the call
//   returns, are not freed but set aside (behind the end of the local list,
//   or moved out of it) and taken back by the next call of the same group.
//   Taken back at the same place, level and lock word with nothing changed
//   in between, the table shows again the stamps of the group's last
//   declaration; taken back any other way it shows new ones.
//
// The contract for a writer of variable tables (the table itself, the save
// loader, \swap, system data, commands):
//   1. The list, and each variable's name, level, lock word and storage
//      (its extents and element count with it), change only through TValue's
//      own operations, which renew the stamp. TValueData's fields are
//      private to the table for that reason.
//   2. Elements are written through TValue::Elements (or WriteValue and its
//      relatives): an element write keeps every stamp, since nothing kept
//      depends on an element's value.
//   3. A cache records a TStampSnapshot of the tables it depends on when it
//      keeps something, and asks Holds() before it uses it. No cache
//      compares stamps of its own.
//   4. A table that shows an old stamp again must be exactly the list it
//      was then (only a parked group taken back unchanged does this).
#pragma once
#include <cstdint>

#include "engine/eval/KivValueLib.h"

namespace kiv {

// The tables (and the level among the locals) a snapshot is taken of or
// checked against. With `keep` off nothing taken ever holds: a thread runs
// with its caches off that way (the differential checks compare both).
struct TStampSources {
  const TValue* local = nullptr;
  const TValue* game = nullptr;
  const TValue* system = nullptr;
  int level = 0;
  bool keep = true;
};

// What something kept depends on, recorded when it is kept; one question
// afterwards: does it still hold?
class TStampSnapshot {
 public:
  // What a kept thing may depend on.
  enum TDepends : uint8_t {
    // A list position in the local table (and everything there: its
    // variable, storage, extents and lock word).
    kLocalList,
    // An answer of the game and system tables (a name found or missed
    // there, a position in one of them).
    kOuter,
    // The same, and no variable added among the locals at the level since
    // (none there could hide the name).
    kOuterAt,
    // The local list and the game and system lists (places found in any of
    // the three tables).
    kAll,
  };

  // Records the stamps of the sources the kept thing depends on.
  [[gnu::always_inline]] void Take(TDepends depends, const TStampSources& sources) {
    depends_ = depends;
    taken_ = sources.keep;
    switch (depends) {
      case kLocalList:
        stamps_[0] = sources.local->Stamp();
        break;
      case kAll:
        stamps_[0] = sources.local->Stamp();
        stamps_[1] = sources.game->Stamp();
        stamps_[2] = sources.system->Stamp();
        break;
      case kOuterAt:
        stamps_[0] = sources.local->AddStamp(sources.level);
        [[fallthrough]];
      case kOuter:
        stamps_[1] = sources.game->Stamp();
        stamps_[2] = sources.system->Stamp();
        break;
    }
  }
  // The same snapshot, taken anew for the sources as they are now (a
  // caller that looked closer and found the kept thing still right).
  void Renew(const TStampSources& sources) { Take(depends_, sources); }
  // True while every source shows the stamp it showed when taken.
  [[gnu::always_inline]] bool Holds(const TStampSources& sources) const {
    if (!taken_) return false;
    switch (depends_) {
      case kLocalList:
        return stamps_[0] == sources.local->Stamp();
      case kAll:
        if (stamps_[0] != sources.local->Stamp()) return false;
        break;
      case kOuterAt:
        if (stamps_[0] != sources.local->AddStamp(sources.level)) return false;
        [[fallthrough]];
      case kOuter:
        break;
    }
    return stamps_[1] == sources.game->Stamp() && stamps_[2] == sources.system->Stamp();
  }
  // For a kOuterAt snapshot: true while the game and system tables show
  // their stamps, whatever the locals did (a caller that then looks among
  // the locals itself, and renews the snapshot when they hide nothing).
  bool HoldsOuter(const TStampSources& sources) const {
    return taken_ && depends_ == kOuterAt && stamps_[1] == sources.game->Stamp() &&
           stamps_[2] == sources.system->Stamp();
  }
  // Nothing recorded: never holds.
  void Drop() { taken_ = false; }
  bool Taken() const { return taken_; }
  TDepends Depends() const { return depends_; }

 private:
  uint64_t stamps_[3] = {0, 0, 0};
  TDepends depends_ = kOuter;
  bool taken_ = false;
};

}  // namespace kiv
