// Script variable tables. A table (`TValue`) holds variables (`TValueData`)
// in declaration order; each variable is an array of up to four dimensions
// whose elements live in a storage object (KivValueArray.h). Names are
// case-insensitive and found through a hash index; a variable is identified
// by its name and the call level at which it was declared.
#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/eval/KivReturnValue.h"
#include "engine/eval/KivValueArray.h"
#include "engine/eval/KivValueIndex.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv {

class TStream;

// Bits of a variable's lock word.
enum : uint16_t {
  kLockReadable = 1,
  kLockWritable = 2,
  kLockRemovable = 4,
};

// The flat element position of an index. Extents and their product never
// exceed the element cap, so this cannot overflow 64 bits.
inline int64_t FlatPosition(const TValueArrayCustom& storage, const TIndexSlots& index) {
  const int64_t d0 = storage.Extents[0];
  const int64_t d1 = storage.Extents[1];
  const int64_t d2 = storage.Extents[2];
  return index[0] + index[1] * d0 + index[2] * d0 * d1 + index[3] * d0 * d1 * d2;
}

// One variable. Its name, level, lock word and storage are the table's to
// change (TValue renews its stamps with every change, see KivTableStamps.h):
// others read them here and write elements through TValue::Elements.
class TValueData {
 public:
  explicit TValueData(TValueCallbacksRef callbacks) : callbacks_(std::move(callbacks)) {}
  TValueData(const TValueData&) = delete;
  TValueData& operator=(const TValueData&) = delete;

  uint16_t Level() const { return level_; }
  uint16_t LockWord() const { return lockWord_; }
  // `StringHash` of the lower-cased name.
  int32_t NameHash() const { return nameHash_; }
  // The name as declared and lower-cased (the index compares the latter).
  const std::string& Name() const { return name_; }
  const std::string& FoldedName() const { return foldedName_; }
  // Null for a variable of an unknown value type (only a stream makes one).
  const TValueArrayCustom* Storage() const { return storage_.get(); }

  // False when the record could not be written whole (see the storage's
  // SaveToStream); the error is logged.
  bool SaveToStream(TStream& stream) const;

 private:
  friend class TValue;

  void SetName(std::string_view name);
  // Frees the storage (removing owned objects); lock word 7.
  void Clear();
  // Reads one variable record; false when it is malformed or truncated.
  bool LoadFromStream(TStream& stream);

  TValueCallbacksRef callbacks_;
  uint16_t level_ = 0;
  uint16_t lockWord_ = 7;
  int32_t nameHash_ = 0;
  // The folding mode foldedName_ was made in.
  bool foldMode_ = false;
  // Its key in the table's name index (level and folded name), kept so
  // that removing it needs no hashing.
  uint32_t indexHash_ = 0;
  std::unique_ptr<TValueArrayCustom> storage_;
  std::string name_;
  std::string foldedName_;
};

class TValue {
 public:
  explicit TValue(TValueObjectCallbacks callbacks = {});
  ~TValue();
  TValue(const TValue&) = delete;
  TValue& operator=(const TValue&) = delete;

  // The callbacks handed to variables declared or loaded from now on (each
  // variable keeps the ones it was made with).
  void SetCallbacks(TValueObjectCallbacks callbacks);

  // Errors of reads and writes are logged only while this is on.
  bool ReportErrors = true;

  // False for an empty name, a name already declared at this level, a value
  // type other than 0..2, or more elements than the cap (logged). Extents
  // below 1 count as 1. No other message.
  bool Declare(std::string_view name, std::string_view typeName, bool noObjects, uint16_t lockWord,
               uint8_t valueType, int level, int32_t d0, int32_t d1, int32_t d2, int32_t d3);
  // Declares a one-dimensional variable of `count` integers or texts (no
  // objects) that the caller has just looked for at that level and not
  // found, so that no second search is made; `hash` is the name's index
  // hash at that level (TValueIndex::Hash of the name folded in the current
  // folding mode). Answers its list position; -1 for an
  // empty name, another value type or a count outside 1..the element cap.
  // A call's parameters are declared this way with every call: a variable
  // of the same name and type freed before is taken back as it is.
  int DeclareAbsent(std::string_view name, uint32_t hash, std::string_view typeName, uint16_t lockWord,
                    uint8_t valueType, int level, int32_t count);
  // One variable of a group declared together (DeclareGroup).
  struct TGroupDeclaration {
    std::string_view Name;
    uint32_t Hash;  // as for DeclareAbsent, at the group's level
    std::string_view TypeName;
    uint8_t ValueType;
    int32_t Count;
  };
  static constexpr int kMaxGroup = 4;
  // Declares up to kMaxGroup variables as DeclareAbsent would, one after
  // the other, and answers the list position of the first (the others
  // follow it); -1, with nothing declared, when one of them could not be.
  // `group` names the list of declarations (the same pointer always
  // stands for the same names and types in the same order, with their
  // hashes at the level declared, until the table is cleared). A call's parameters are declared this way:
  // when the group's variables leave as the whole tail of a list unchanged
  // since their declaration (the call returns), they are parked together,
  // and the next declaration of the same group takes them back without
  // declaring each anew. Taken back at the level and place they left, with
  // the list unchanged in between, the list is again the very one it was
  // after the group's last declaration, and Stamp and AddStamp of the level
  // are again what they were then.
  int DeclareGroup(const void* group, const TGroupDeclaration* declarations, int count, uint16_t lockWord,
                   int level) {
    // Mostly the group comes back as it left: parked in place, declared at
    // the same level with the same lock word.
    if (parkedTail_ > 0 && group == parkedOwner_ && count == parkedSize_ &&
        groupLevel_ == static_cast<uint16_t>(level) && lockWord == groupLockWord_ && groupSmall_ &&
        ParkedFitsTable())
      return TakeBackInPlace(level);
    return DeclareGroupElsewise(group, declarations, count, lockWord, level);
  }
  // The list position of the variable of that name at exactly that level;
  // -1 when absent.
  int IndexOf(std::string_view name, int level) const;
  // The same for a name already folded (SjisLowerCase) and its index hash
  // at that level (TValueIndex::Hash).
  int IndexOfFolded(std::string_view folded, uint32_t hash, int level) const;
  // Renewed whenever the list changes (a variable declared, removed or
  // loaded), and different in every table: a list position found under one
  // stamp holds as long as the table still shows it.
  uint64_t Stamp() const { return stamp_; }
  // Renewed whenever a variable is added at that level (declared or
  // loaded), and different in every table: a name absent at a level under
  // one stamp stays absent while the table still shows it. Removing
  // variables leaves it as it is, except parking a group (DeclareGroup),
  // which renews it.
  uint64_t AddStamp(int level) const {
    const auto slot = static_cast<size_t>(static_cast<uint16_t>(level));
    return slot < addStamps_.size() ? addStamps_[slot] : createStamp_;
  }
  // True when no variable is declared at the level or deeper, answered
  // without a search (false when the list is not in level order).
  bool NoneFrom(int level) const {
    const int count = Count();
    return ascending_ && (count == 0 || items_[static_cast<size_t>(count - 1)]->level_ < level);
  }
  // True when the variable at the position is the one IndexOfFolded finds
  // for the folded name at the level.
  bool Holds(int position, std::string_view folded, int level) const {
    if (position < 0 || position >= Count() || HasDuplicates()) return false;
    const TValueData& data = *items_[static_cast<size_t>(position)];
    return data.level_ == static_cast<uint16_t>(level) && data.foldedName_ == folded;
  }

  // Without `decimalText` an integer element leaves the text side empty
  // (for a caller that makes it when it needs it).
  bool ReadValue(int position, const TIndexSlots& index, bool ignoreLock, TReturnValue& value,
                 bool decimalText = true) const;
  bool WriteValue(int position, const TIndexSlots& index, bool ignoreLock, const TReturnValue& value);
  // The same, taking the value's text instead of copying it (the value's
  // text is left unspecified).
  bool WriteValueTaking(int position, const TIndexSlots& index, bool ignoreLock, TReturnValue& value);
  // True when the variable at the position holds integers.
  bool HoldsIntegers(int position) const;
  // The integer storage of the variable at the position, and in `flat` the
  // element of the index, when it holds integers, its lock word has every
  // bit of `lockBits` and the element exists; null otherwise.
  TValueArrayInteger* IntegerElement(int position, const TIndexSlots& index, uint16_t lockBits,
                                     int32_t& flat) const {
    if (position < 0 || position >= Count()) return nullptr;
    const TValueData& data = *items_[static_cast<size_t>(position)];
    TValueArrayCustom* storage = data.storage_.get();
    if (!storage || storage->ValueType != svtInteger || (data.lockWord_ & lockBits) != lockBits)
      return nullptr;
    const int64_t element = FlatPosition(*storage, index);
    if (element < 0 || element >= storage->Count()) return nullptr;
    flat = static_cast<int32_t>(element);
    return static_cast<TValueArrayInteger*>(storage);
  }

  // False when absent or, unless forced, not removable.
  bool Remove(std::string_view name, int level, bool force);
  // Frees every variable declared deeper than `level`.
  void RemoveDeeperThan(int level) {
    // Nothing deeper (a call made, none returned): nothing to do.
    if (NoneFrom(level + 1)) return;
    // Mostly a returning call's locals are the group declared for it,
    // alone at the end of the list: parked.
    if (keeping_ && GroupIsTailDeeperThan(level))
      ParkGroup();
    else
      EraseDeeperThan(level);
  }
  // Every element back to its zero value (object elements lose their names
  // without freeing their objects).
  bool InitVariable(std::string_view name, int level, bool force);

  bool SetValueByName(std::string_view name, const TIndexSlots& index, bool ignoreLock,
                      const TReturnValue& value, int level);
  bool SetIntByName(std::string_view name, const TIndexSlots& index, bool ignoreLock, int32_t value,
                    int level);
  bool SetStrByName(std::string_view name, const TIndexSlots& index, bool ignoreLock, std::string_view value,
                    int level);
  bool SetObjByName(std::string_view name, const TIndexSlots& index, bool ignoreLock, std::string_view value,
                    int level);

  // The variables of the list; a group parked in place lies behind them.
  int Count() const { return static_cast<int>(items_.size()) - parkedTail_; }
  // A variable's name, level, lock word and storage are changed by the
  // table alone, which renews its stamps (a parked group and every kept
  // element rely on it): others read them here.
  const TValueData& Item(int position) const { return *items_[static_cast<size_t>(position)]; }
  // The one way to a variable's elements for writing: reads and writes of
  // elements (GetItem, SetItem, Int/SetInt, Text), which keep every stamp
  // since nothing kept depends on an element's value. Its shape (length,
  // extents, names) is the table's: a caller never resizes it. Null for a
  // variable without storage.
  TValueArrayCustom* Elements(int position) { return items_[static_cast<size_t>(position)]->storage_.get(); }

  // Off: freed variables are not kept for reuse and a returning call's
  // parameter group is freed, not parked (the differential checks compare
  // both ways; the tables look the same either way).
  void SetKeeping(bool on);
  bool Keeping() const { return keeping_; }

  // Frees every variable, a parked group with them.
  void Clear();
  // False at the first variable that could not be written whole (a text
  // over 65535 bytes, an object whose state did not go out); the stream is
  // then unusable and the error names the variable or object.
  bool SaveToStream(TStream& stream) const;
  // Frees every variable, then reads the table. False when the stream is
  // malformed or truncated, or an object could not be loaded; the variables
  // read completely until then are kept.
  bool LoadFromStream(TStream& stream);
  // Frees every variable, then takes every variable of the other table (a
  // table just loaded, with nothing parked), as if they had been read here:
  // they use this table's callbacks from now on. The other table is left
  // empty.
  void TakeOver(TValue& loaded);

 private:
  void ReportError(const char* message, std::string_view name) const;
  // Removes the variables at [first, last) of the list.
  void EraseRange(int first, int last);
  // The same for the variables from `first` to the end (the locals of a
  // returning call).
  void EraseTail(int first);
  void RebuildIndex();
  void Append(std::unique_ptr<TValueData> data);
  void Append(std::unique_ptr<TValueData> data, uint32_t hash);

  // Renews the stamp; the list is about to change, so a group parked in
  // place moves out of it first.
  void Touch();
  // True when the name index holds a name twice at one level (only a
  // stream can make that). A group parked in place keeps its entries.
  bool HasDuplicates() const { return index_.Size() != items_.size(); }
  // Renews the add stamp of the level.
  void NoteAdded(uint16_t level);
  // Where WriteValue writes: the element's storage and flat position;
  // null (reported) when the write may not happen.
  TValueArrayCustom* WritableElement(int position, const TIndexSlots& index, bool ignoreLock, int32_t& flat);
  // Freed variables of integer and text storage, kept for the next
  // declarations (subroutine parameters come and go with every call).
  std::unique_ptr<TValueData> TakeSpare(uint8_t valueType);
  // Makes a variable of that type ready for a declaration at the level,
  // from a spare when one is kept; the caller sets its storage's extents
  // and elements, then adds it with AddDeclared.
  std::unique_ptr<TValueData> PrepareDeclared(std::string_view name, std::string_view typeName,
                                              bool noObjects, uint16_t lockWord, uint8_t valueType,
                                              int level);
  void AddDeclared(std::unique_ptr<TValueData>&& data, uint32_t hash);
  // Takes a freed variable into the spares when it may be kept; otherwise
  // leaves it to the caller, which frees it.
  void KeepSpare(std::unique_ptr<TValueData>& data);
  // RemoveDeeperThan but for its first two cases.
  void EraseDeeperThan(int level);
  // DeclareGroup but for a group taken back in place as it left.
  int DeclareGroupElsewise(const void* group, const TGroupDeclaration* declarations, int count,
                           uint16_t lockWord, int level);
  // Remembers the group just declared (DeclareGroup) and the list it left.
  void NoteGroupDeclared(const void* group, const TGroupDeclaration* declarations, int count,
                         uint16_t lockWord, int first, int level);
  // True when the last group declared is the whole of the list deeper
  // than `level`, and the list is still the one its declaration left.
  bool GroupIsTailDeeperThan(int level) const {
    return stamp_ == declaredStamp_ && groupBelow_ <= level && level < groupLevel_;
  }
  // Parks that group: the list ends before it, its variables stay where
  // they are behind the end, with their index entries (parked in place),
  // their elements zero or empty again.
  void ParkGroup();
  // Shrinks the group's storages that hold more than kMaxKeptElements to
  // nothing (renewed when it is taken back).
  void ShrinkGroup();
  // True when the group parked in place may serve the table as it is now:
  // made with its callbacks and folded in its folding mode (its variables
  // were declared together, so the first stands for all).
  bool ParkedFitsTable() const {
    const TValueData& first = *items_[static_cast<size_t>(groupFirst_)];
    return first.callbacks_ == callbacks_ && first.foldMode_ == SjisLowerCaseMode;
  }
  // Takes the group parked in place back at its level: the list is again
  // the one its last declaration left, and so are the stamps (what was
  // found or missed under them holds again; those of the time it was
  // parked are never shown again). Answers where it starts.
  int TakeBackInPlace(int level) {
    stamp_ = declaredStamp_;
    addStamps_[static_cast<size_t>(static_cast<uint16_t>(level))] = declaredAddStamp_;
    parkedOwner_ = nullptr;
    parkedSize_ = 0;
    parkedTail_ = 0;
    return groupFirst_;
  }
  // Takes the parked group, moved out of the list, back as the group
  // declared by `declarations` at the level, answering where it starts.
  int TakeBackParked(const TGroupDeclaration* declarations, uint16_t lockWord, int level);
  // Moves a group parked in place out of the list and the name index.
  void MoveParkedOut();
  // The most elements a freed variable keeps for its reuse.
  static constexpr int32_t kMaxKeptElements = 64;
  // Frees the parked group's variables (into the spares when they may be
  // kept).
  void DropParked();
  // Frees a parked group, parked in place or moved out.
  void DropKeptGroups();
  // True when a freed variable may be kept as a spare (room aside).
  bool Keepable(const TValueData& data) const;
  // Adds a keepable variable to the spares.
  void AddSpare(std::unique_ptr<TValueData>&& data);

  TValueCallbacksRef callbacks_;
  std::vector<std::unique_ptr<TValueData>> items_;
  std::vector<std::unique_ptr<TValueData>> spares_;
  uint64_t stamp_ = 0;
  uint64_t createStamp_ = 0;
  std::vector<uint64_t> addStamps_;
  TValueIndex index_;
  mutable std::string folded_;
  // The last group declared: its owner, level, lock word, the position of
  // its first variable and its size, and whether each of its variables
  // holds at most kMaxKeptElements. While Stamp() is still declaredStamp_,
  // the list is the one that declaration left, with the group as its tail.
  const void* groupOwner_ = nullptr;
  uint16_t groupLevel_ = 0;
  uint16_t groupLockWord_ = 0;
  bool groupSmall_ = false;
  int groupFirst_ = 0;
  int groupSize_ = 0;
  // In the list that declaration left, the group is all that lies deeper
  // than any level from groupBelow_ up to below its own: groupBelow_ is the
  // level of the variable before it (INT_MIN when there is none) when the
  // list is in level order without a name held twice; INT_MAX otherwise
  // (then RemoveDeeperThan looks closer).
  int groupBelow_ = INT_MAX;
  // The group's integer and text storages, for parking it: its variables
  // keep them while the list is the one its declaration left.
  std::array<TValueArrayInteger*, kMaxGroup> groupIntegers_{};
  std::array<TValueArrayString*, kMaxGroup> groupTexts_{};
  int groupIntegerCount_ = 0;
  int groupTextCount_ = 0;
  // Stamp and AddStamp of the group's level right after the last group
  // declaration.
  uint64_t declaredStamp_ = 0;
  uint64_t declaredAddStamp_ = 0;
  // The parked group: its owner and size. Parked in place (parkedTail_ is
  // its size), its variables are the last parkedTail_ of items_, behind
  // Count(), still in the name index at those positions (no lookup takes a
  // position past the end), and the list has not changed since it was
  // parked: the last group declared, unchanged until then. Any change of
  // the list moves it out first, into parked_ and out of the index.
  const void* parkedOwner_ = nullptr;
  int parkedSize_ = 0;
  int parkedTail_ = 0;
  std::array<std::unique_ptr<TValueData>, kMaxGroup> parked_;
  // True while the levels of the list never go down from one variable to
  // the next (locals of deeper calls come after those of shallower ones):
  // then the variables deeper than a level are the tail of the list.
  bool ascending_ = true;
  // SetKeeping.
  bool keeping_ = true;
};

}  // namespace kiv
