#include "engine/eval/KivValueLib.h"

#include <array>
#include <cstring>

#include "engine/eval/KivNumberText.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

namespace {

// The smallest stream record of one variable: level, lock word, hash, value
// type, no-objects flag, object level and two empty texts.
constexpr uint64_t kMinVariableRecordSize = 2 + 2 + 4 + 1 + 1 + 4 + 2 + 2;

}  // namespace

// ---- one variable -----------------------------------------------------------

void TValueData::SetName(std::string_view name) {
  name_.assign(name);
  foldedName_ = SjisLowerCase(name_);
  nameHash_ = static_cast<int32_t>(StringHash(foldedName_));
  foldMode_ = SjisLowerCaseMode;
}

void TValueData::Clear() {
  storage_.reset();
  lockWord_ = 7;
}

bool TValueData::SaveToStream(TStream& stream) const {
  const std::string_view typeName = storage_ ? std::string_view(storage_->TypeName) : std::string_view();
  // Level, lock word, name hash, value type, no-objects flag, object level;
  // then the name and the type name as WordStrings. A table holds many
  // variables: short names go out with the fields in one write.
  constexpr size_t kFields = 2 + 2 + 4 + 1 + 1 + 4;
  constexpr size_t kShortName = 64;
  uint8_t bytes[kFields + 2 * (kShortName + 2)];
  PutU16(bytes, level_);
  PutU16(bytes + 2, lockWord_);
  PutU32(bytes + 4, static_cast<uint32_t>(nameHash_));
  bytes[8] = storage_ ? static_cast<uint8_t>(storage_->ValueType) : uint8_t{svtName};
  bytes[9] = storage_ ? storage_->NoObjects : uint8_t{1};
  PutU32(bytes + 10, storage_ ? static_cast<uint32_t>(storage_->ObjectLevel) : 0u);
  bool ok;
  if (name_.size() <= kShortName && typeName.size() <= kShortName) {
    size_t size = kFields;
    size += PutWordString(bytes + size, name_);
    size += PutWordString(bytes + size, typeName);
    ok = stream.Write(bytes, size) == size;
  } else {
    ok = stream.Write(bytes, kFields) == kFields;
    if (!WriteValueText(stream, name_) || !WriteValueText(stream, typeName)) {
      LogError(std::string(calc_texts::kSaveTextTooLong) + name_);
      return false;
    }
  }
  return ok && (!storage_ || storage_->SaveToStream(stream));
}

bool TValueData::LoadFromStream(TStream& stream) {
  // The fixed fields as SaveToStream writes them, read in one piece; the
  // stored hash (bytes 4..7) is not used.
  uint8_t fields[2 + 2 + 4 + 1 + 1 + 4];
  std::string name, typeName;
  if (stream.Read(fields, sizeof fields) != sizeof fields || !ReadWordStringFromStream(&stream, name) ||
      !ReadWordStringFromStream(&stream, typeName))
    return false;
  const uint16_t level = GetU16(fields);
  const uint16_t lockWord = GetU16(fields + 2);
  const uint8_t valueType = fields[8];
  const uint8_t noObjects = fields[9];
  const uint32_t objectLevel = GetU32(fields + 10);
  level_ = level;
  lockWord_ = lockWord;
  // The stored hash is not trusted: the name decides.
  SetName(name);
  storage_ = MakeValueArray(valueType, callbacks_);
  if (!storage_) return true;  // an unknown type leaves the variable without storage
  storage_->Name = name_;
  storage_->TypeName = std::move(typeName);
  storage_->NoObjects = noObjects;
  storage_->ObjectLevel = static_cast<int32_t>(objectLevel);
  return storage_->LoadFromStream(stream);
}

// ---- the table ----------------------------------------------------------------

namespace {

// Stamps come from one counter, so no two tables ever show the same one.
uint64_t gLastStamp = 0;

// True for equal texts; the short names of variables and types (up to 16
// bytes) are compared without a library call.
inline bool SameText(std::string_view a, std::string_view b) {
  const size_t size = a.size();
  if (size != b.size()) return false;
  if (size > 16) return a == b;
  if (size < 8) {
    for (size_t i = 0; i < size; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a.data(), 8);
  std::memcpy(&b0, b.data(), 8);
  std::memcpy(&a1, a.data() + size - 8, 8);
  std::memcpy(&b1, b.data() + size - 8, 8);
  return a0 == b0 && a1 == b1;
}

// The most freed variables a table keeps for reuse.
constexpr size_t kMaxSpares = 64;

}  // namespace

TValue::TValue(TValueObjectCallbacks callbacks)
    : callbacks_(std::make_shared<const TValueObjectCallbacks>(std::move(callbacks))),
      stamp_(++gLastStamp),
      createStamp_(++gLastStamp) {}

inline void TValue::Touch() {
  if (parkedTail_ > 0) MoveParkedOut();
  stamp_ = ++gLastStamp;
}

inline void TValue::NoteAdded(uint16_t level) {
  if (level >= addStamps_.size()) addStamps_.resize(size_t{level} + 1, createStamp_);
  addStamps_[level] = ++gLastStamp;
}

std::unique_ptr<TValueData> TValue::TakeSpare(uint8_t valueType) {
  for (size_t i = spares_.size(); i-- > 0;) {
    if (spares_[i]->storage_->ValueType != valueType) continue;
    std::unique_ptr<TValueData> data = std::move(spares_[i]);
    spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(i));
    return data;
  }
  return nullptr;
}

inline bool TValue::Keepable(const TValueData& data) const {
  // Only storage without objects: freeing object storage removes objects,
  // which must happen now. A spare keeps the callbacks it was made with,
  // so only those of the table's current ones are kept.
  const TValueArrayCustom* storage = data.storage_.get();
  return storage && storage->ValueType != svtObject && data.callbacks_ == callbacks_;
}

inline void TValue::AddSpare(std::unique_ptr<TValueData>&& data) {
  // A few elements are kept (a call's parameters come back with the next
  // call): integers as they are, set to zero when the spare is taken; texts
  // emptied now, so that taking the spare only resizes it.
  TValueArrayCustom* storage = data->storage_.get();
  if (storage->Count() > kMaxKeptElements)
    storage->SetLength(0);
  else if (storage->ValueType == svtString)
    static_cast<TValueArrayString*>(storage)->EmptyElements();
  spares_.push_back(std::move(data));
}

void TValue::KeepSpare(std::unique_ptr<TValueData>& data) {
  if (keeping_ && Keepable(*data) && spares_.size() < kMaxSpares) AddSpare(std::move(data));
}

void TValue::SetKeeping(bool on) {
  keeping_ = on;
  if (on) return;
  // What was kept goes now.
  DropKeptGroups();
  spares_.clear();
}

TValue::~TValue() {
  Clear();
}

void TValue::SetCallbacks(TValueObjectCallbacks callbacks) {
  callbacks_ = std::make_shared<const TValueObjectCallbacks>(std::move(callbacks));
}

void TValue::ReportError(const char* message, std::string_view name) const {
  if (!ReportErrors) return;
  std::string line(message);
  line += name;
  LogError(line);
}

int TValue::IndexOf(std::string_view name, int level) const {
  if (Count() == 0) return -1;
  folded_.assign(name);
  SjisLowerCaseInPlace(folded_);
  const uint16_t key = static_cast<uint16_t>(level);
  return IndexOfFolded(folded_, TValueIndex::Hash(key, folded_), level);
}

int TValue::IndexOfFolded(std::string_view folded, uint32_t hash, int level) const {
  const int count = Count();
  if (count == 0) return -1;
  const uint16_t key = static_cast<uint16_t>(level);
  // A group parked in place has its entries behind the end of the list.
  return index_.Find(hash, [&](int position) {
    if (position >= count) return false;
    const TValueData& data = *items_[static_cast<size_t>(position)];
    return data.level_ == key && data.foldedName_ == folded;
  });
}

void TValue::Append(std::unique_ptr<TValueData> data) {
  const uint32_t hash = TValueIndex::Hash(data->level_, data->foldedName_);
  Append(std::move(data), hash);
}

void TValue::Append(std::unique_ptr<TValueData> data, uint32_t hash) {
  Touch();
  NoteAdded(data->level_);
  const int position = Count();
  data->indexHash_ = hash;
  const TValueData& added = *data;
  if (!items_.empty() && items_.back()->level_ > added.level_) ascending_ = false;
  items_.push_back(std::move(data));
  // Only a stream can hold a name twice at one level; the first one is the
  // one found, as in a scan of the list.
  const int existing = index_.Find(hash, [&](int p) {
    const TValueData& other = *items_[static_cast<size_t>(p)];
    return other.level_ == added.level_ && other.foldedName_ == added.foldedName_;
  });
  if (existing < 0) index_.Insert(hash, position);
}

void TValue::RebuildIndex() {
  index_.Clear();
  std::vector<std::unique_ptr<TValueData>> all;
  all.swap(items_);
  ascending_ = true;
  items_.reserve(all.size());
  for (auto& data : all) {
    const uint32_t hash = data->indexHash_;
    Append(std::move(data), hash);
  }
}

void TValue::EraseRange(int first, int last) {
  if (first >= last) return;
  Touch();
  // Detach first, free afterwards: object callbacks run while the table is
  // already consistent again (and may change it). A few variables (the
  // locals of one call) are held without allocating.
  constexpr int kHeld = 8;
  std::array<std::unique_ptr<TValueData>, kHeld> held;
  std::vector<std::unique_ptr<TValueData>> removed;
  const int count = last - first;
  if (count > kHeld) removed.reserve(static_cast<size_t>(count));
  const bool hadDuplicates = HasDuplicates();
  for (int i = last - 1; i >= first; --i) index_.Erase(items_[static_cast<size_t>(i)]->indexHash_, i);
  for (int i = first; i < last; ++i) {
    auto& item = items_[static_cast<size_t>(i)];
    if (count > kHeld)
      removed.push_back(std::move(item));
    else
      held[static_cast<size_t>(i - first)] = std::move(item);
  }
  items_.erase(items_.begin() + first, items_.begin() + last);
  if (items_.empty()) ascending_ = true;
  // Only variables behind the range move (none when the tail went, as the
  // locals of a returning call do).
  if (first < Count()) index_.ShiftDown(first, count);
  if (hadDuplicates) RebuildIndex();
  if (count > kHeld) {
    while (!removed.empty()) {
      KeepSpare(removed.back());
      removed.pop_back();
    }
  } else {
    for (int i = count; i-- > 0;) {
      KeepSpare(held[static_cast<size_t>(i)]);
      held[static_cast<size_t>(i)].reset();
    }
  }
}

void TValue::EraseTail(int first) {
  const int count = Count();
  constexpr int kHeld = 8;
  if (first >= count || count - first > kHeld) {
    EraseRange(first, count);
    return;
  }
  // The last group declared, alone at the end of a list unchanged since
  // its declaration: parked.
  if (keeping_ && first == groupFirst_ && stamp_ == declaredStamp_ && !HasDuplicates()) {
    ParkGroup();
    return;
  }
  // As EraseRange: detached first, freed afterwards; no variable behind
  // them moves.
  Touch();
  const bool hadDuplicates = HasDuplicates();
  // When every one of them is kept as a spare (a call's parameters), none
  // is freed: they go straight from the list to the spares, the last one
  // first, as KeepSpare below would take them.
  bool allKept =
      keeping_ && !hadDuplicates && spares_.size() + static_cast<size_t>(count - first) <= kMaxSpares;
  for (int i = first; i < count && allKept; ++i) allKept = Keepable(*items_[static_cast<size_t>(i)]);
  if (allKept) {
    for (int i = count - 1; i >= first; --i) {
      auto& item = items_[static_cast<size_t>(i)];
      index_.Erase(item->indexHash_, i);
      AddSpare(std::move(item));
    }
    items_.resize(static_cast<size_t>(first));
    if (items_.empty()) ascending_ = true;
    return;
  }
  std::array<std::unique_ptr<TValueData>, kHeld> held;
  for (int i = count - 1; i >= first; --i) {
    auto& item = items_[static_cast<size_t>(i)];
    index_.Erase(item->indexHash_, i);
    held[static_cast<size_t>(i - first)] = std::move(item);
  }
  items_.resize(static_cast<size_t>(first));
  if (items_.empty()) ascending_ = true;
  if (hadDuplicates) RebuildIndex();
  for (int i = count - first; i-- > 0;) {
    KeepSpare(held[static_cast<size_t>(i)]);
    held[static_cast<size_t>(i)].reset();
  }
}

bool TValue::Declare(std::string_view name, std::string_view typeName, bool noObjects, uint16_t lockWord,
                     uint8_t valueType, int level, int32_t d0, int32_t d1, int32_t d2, int32_t d3) {
  if (name.empty() || valueType > svtObject) return false;
  std::string folded(name);
  SjisLowerCaseInPlace(folded);
  const uint32_t hash = TValueIndex::Hash(static_cast<uint16_t>(level), folded);
  if (IndexOfFolded(folded, hash, level) >= 0) return false;
  TIndexSlots extents{d0 < 1 ? 1 : d0, d1 < 1 ? 1 : d1, d2 < 1 ? 1 : d2, d3 < 1 ? 1 : d3};
  int64_t count = 1;
  for (int32_t extent : extents) {
    count *= extent;
    if (count > kMaxVariableElements) {
      ReportError(calc_texts::kArrayTooLarge, name);
      return false;
    }
  }
  std::unique_ptr<TValueData> data = PrepareDeclared(name, typeName, noObjects, lockWord, valueType, level);
  TValueArrayCustom& storage = *data->storage_;
  storage.Extents = extents;
  if (storage.ValueType == svtInteger)
    static_cast<TValueArrayInteger&>(storage).Renew(static_cast<int32_t>(count));
  else
    storage.SetLength(static_cast<int32_t>(count));
  AddDeclared(std::move(data), hash);
  return true;
}

int TValue::DeclareAbsent(std::string_view name, uint32_t hash, std::string_view typeName, uint16_t lockWord,
                          uint8_t valueType, int level, int32_t count) {
  if (name.empty() || (valueType != svtInteger && valueType != svtString) || count < 1 ||
      count > kMaxVariableElements)
    return -1;
  // A call's parameters come back with every call, each as the last spare
  // and under its own name: that variable is taken back as it is, and only
  // what a declaration sets is set again.
  if (!spares_.empty()) {
    TValueData& spare = *spares_.back();
    TValueArrayCustom& storage = *spare.storage_;
    if (storage.ValueType == valueType && spare.foldMode_ == SjisLowerCaseMode &&
        SameText(spare.name_, name) && SameText(storage.TypeName, typeName)) {
      spare.level_ = static_cast<uint16_t>(level);
      spare.lockWord_ = lockWord;
      storage.NoObjects = 0;
      storage.ObjectLevel = level;
      storage.Extents = {count, 1, 1, 1};
      if (valueType == svtInteger)
        static_cast<TValueArrayInteger&>(storage).Renew(count);
      else if (storage.Count() != count)
        storage.SetLength(count);  // a kept text storage holds empty texts only
      AddDeclared(std::move(spares_.back()), hash);
      spares_.pop_back();
      return Count() - 1;
    }
  }
  std::unique_ptr<TValueData> data = PrepareDeclared(name, typeName, false, lockWord, valueType, level);
  TValueArrayCustom& storage = *data->storage_;
  storage.Extents = {count, 1, 1, 1};
  if (valueType == svtInteger)
    static_cast<TValueArrayInteger&>(storage).Renew(count);
  else
    storage.SetLength(count);  // a kept text storage holds empty texts only
  AddDeclared(std::move(data), hash);
  return Count() - 1;
}

namespace {

// Sets again what a declaration sets in a taken-back variable's storage
// that a call may have changed: its elements (texts were emptied when the
// group was parked; an overlong storage was shrunk).
inline void RenewElements(TValueArrayCustom& storage, const TValue::TGroupDeclaration& d) {
  if (d.ValueType == svtInteger)
    static_cast<TValueArrayInteger&>(storage).Renew(d.Count);
  else if (storage.Count() != d.Count)
    storage.SetLength(d.Count);
}

}  // namespace

int TValue::DeclareGroupElsewise(const void* group, const TGroupDeclaration* declarations, int count,
                                 uint16_t lockWord, int level) {
  if (count < 1 || count > kMaxGroup) return -1;
  // The same group parked: the same list of names and types, checked when
  // it was first declared. Its variables were declared together, so they
  // share one level, one name folding and one set of callbacks, and the
  // first stands for all.
  if (group == parkedOwner_ && count == parkedSize_) {
    const TValueData& parkedFirst = parkedTail_ > 0 ? *items_[static_cast<size_t>(Count())] : *parked_[0];
    if (parkedFirst.callbacks_ == callbacks_ && parkedFirst.foldMode_ == SjisLowerCaseMode) {
      int first;
      if (parkedTail_ > 0 && parkedFirst.level_ == static_cast<uint16_t>(level)) {
        // Parked in place at the same level, with another lock word or a
        // storage shrunk when it was parked. A shrunk storage comes back
        // as it was declared; another lock word makes the list another
        // one, under stamps of its own.
        first = TakeBackInPlace(level);
        if (lockWord != groupLockWord_) {
          Touch();
          NoteAdded(static_cast<uint16_t>(level));
        }
        for (int k = 0; k < count; ++k) {
          TValueData& data = *items_[static_cast<size_t>(first + k)];
          data.lockWord_ = lockWord;
          RenewElements(*data.storage_, declarations[k]);
        }
      } else {
        first = TakeBackParked(declarations, lockWord, level);
      }
      NoteGroupDeclared(group, declarations, count, lockWord, first, level);
      return first;
    }
  }
  for (int k = 0; k < count; ++k) {
    const TGroupDeclaration& d = declarations[k];
    if (d.Name.empty() || (d.ValueType != svtInteger && d.ValueType != svtString) || d.Count < 1 ||
        d.Count > kMaxVariableElements)
      return -1;
  }
  const int first = Count();
  for (int k = 0; k < count; ++k) {
    const TGroupDeclaration& d = declarations[k];
    DeclareAbsent(d.Name, d.Hash, d.TypeName, lockWord, d.ValueType, level, d.Count);
  }
  NoteGroupDeclared(group, declarations, count, lockWord, first, level);
  return first;
}

void TValue::NoteGroupDeclared(const void* group, const TGroupDeclaration* declarations, int count,
                               uint16_t lockWord, int first, int level) {
  groupOwner_ = group;
  groupLevel_ = static_cast<uint16_t>(level);
  groupLockWord_ = lockWord;
  groupSmall_ = true;
  for (int k = 0; k < count; ++k)
    if (declarations[k].Count > kMaxKeptElements) groupSmall_ = false;
  groupFirst_ = first;
  groupSize_ = count;
  if (!ascending_ || HasDuplicates())
    groupBelow_ = INT_MAX;
  else
    groupBelow_ = first == 0 ? INT_MIN : items_[static_cast<size_t>(first - 1)]->level_;
  groupIntegerCount_ = 0;
  groupTextCount_ = 0;
  for (int k = 0; k < count; ++k) {
    TValueArrayCustom* storage = items_[static_cast<size_t>(first + k)]->storage_.get();
    if (declarations[k].ValueType == svtInteger)
      groupIntegers_[static_cast<size_t>(groupIntegerCount_++)] = static_cast<TValueArrayInteger*>(storage);
    else
      groupTexts_[static_cast<size_t>(groupTextCount_++)] = static_cast<TValueArrayString*>(storage);
  }
  declaredStamp_ = stamp_;
  declaredAddStamp_ = AddStamp(level);
}

int TValue::TakeBackParked(const TGroupDeclaration* declarations, uint16_t lockWord, int level) {
  // A group still parked in place moves out of the list first.
  Touch();
  NoteAdded(static_cast<uint16_t>(level));
  const int first = Count();
  const int count = parkedSize_;
  // Its variables share one level, at the end of the list.
  if (!items_.empty() && items_.back()->level_ > static_cast<uint16_t>(level)) ascending_ = false;
  // Everything a declaration sets is set again; the rest is as it was
  // declared.
  for (int k = 0; k < count; ++k) {
    const TGroupDeclaration& d = declarations[k];
    std::unique_ptr<TValueData>& data = parked_[static_cast<size_t>(k)];
    TValueArrayCustom& storage = *data->storage_;
    data->lockWord_ = lockWord;
    data->level_ = static_cast<uint16_t>(level);
    data->indexHash_ = d.Hash;
    storage.NoObjects = 0;
    storage.ObjectLevel = level;
    storage.Extents = {d.Count, 1, 1, 1};
    RenewElements(storage, d);
    items_.push_back(std::move(data));
    index_.Insert(d.Hash, Count() - 1);
  }
  parkedOwner_ = nullptr;
  parkedSize_ = 0;
  return first;
}

void TValue::ParkGroup() {
  // Only one group is kept parked: an older one goes to the spares (it is
  // out of the list, which ends with this group).
  if (parkedSize_ > 0) DropParked();
  // Its elements are made zero or empty now, so that taking it back in
  // place needs nothing more; an overlong storage is shrunk instead (and
  // renewed when taken back).
  if (!groupSmall_) ShrinkGroup();
  for (int k = 0; k < groupIntegerCount_; ++k) groupIntegers_[static_cast<size_t>(k)]->ZeroElements();
  for (int k = 0; k < groupTextCount_; ++k) groupTexts_[static_cast<size_t>(k)]->EmptyElements();
  const int first = groupFirst_;
  const int count = groupSize_;
  // The list changes (with nothing parked in place behind it, there is
  // nothing for Touch to move).
  stamp_ = ++gLastStamp;
  parkedOwner_ = groupOwner_;
  parkedSize_ = count;
  parkedTail_ = count;
  if (first == 0) ascending_ = true;
  // What is found or missed at the group's level while it is parked must
  // be looked for again once it is back (its declaration noted the level).
  NoteAdded(groupLevel_);
}

void TValue::ShrinkGroup() {
  for (int k = 0; k < groupSize_; ++k) {
    TValueArrayCustom& storage = *items_[static_cast<size_t>(groupFirst_ + k)]->storage_;
    if (storage.Count() > kMaxKeptElements) storage.SetLength(0);
  }
}

void TValue::MoveParkedOut() {
  const int first = Count();
  for (int k = parkedTail_; k-- > 0;) {
    std::unique_ptr<TValueData>& item = items_[static_cast<size_t>(first + k)];
    index_.Erase(item->indexHash_, first + k);
    parked_[static_cast<size_t>(k)] = std::move(item);
  }
  items_.resize(static_cast<size_t>(first));
  parkedTail_ = 0;
}

void TValue::DropParked() {
  if (parkedTail_ > 0) MoveParkedOut();
  for (int k = 0; k < parkedSize_; ++k) {
    std::unique_ptr<TValueData>& data = parked_[static_cast<size_t>(k)];
    if (keeping_ && Keepable(*data) && spares_.size() < kMaxSpares) AddSpare(std::move(data));
    data.reset();
  }
  parkedOwner_ = nullptr;
  parkedSize_ = 0;
}

std::unique_ptr<TValueData> TValue::PrepareDeclared(std::string_view name, std::string_view typeName,
                                                    bool noObjects, uint16_t lockWord, uint8_t valueType,
                                                    int level) {
  std::unique_ptr<TValueData> data;
  // The last spare is mostly the one wanted: a call's parameter comes back
  // under its own name and type.
  if (!spares_.empty() && spares_.back()->storage_->ValueType == valueType) {
    data = std::move(spares_.back());
    spares_.pop_back();
  } else {
    data = TakeSpare(valueType);
  }
  if (!data) {
    data = std::make_unique<TValueData>(callbacks_);
    data->storage_ = MakeValueArray(valueType, callbacks_);
  }
  TValueArrayCustom& storage = *data->storage_;
  // A kept variable of the same name keeps its folded name; its storage
  // already carries the name (both are set together).
  if (data->name_ != name || data->foldMode_ != SjisLowerCaseMode) {
    data->SetName(name);
    storage.Name = data->name_;
  }
  data->level_ = static_cast<uint16_t>(level);
  data->lockWord_ = lockWord;
  if (storage.TypeName != typeName) storage.TypeName.assign(typeName);
  storage.NoObjects = noObjects ? 1 : 0;
  storage.ObjectLevel = level;
  return data;
}

inline void TValue::AddDeclared(std::unique_ptr<TValueData>&& data, uint32_t hash) {
  // The name was not found at this level: no search for a duplicate.
  Touch();
  NoteAdded(data->level_);
  data->indexHash_ = hash;
  if (!items_.empty() && items_.back()->level_ > data->level_) ascending_ = false;
  items_.push_back(std::move(data));
  index_.Insert(hash, Count() - 1);
}

bool TValue::ReadValue(int position, const TIndexSlots& index, bool ignoreLock, TReturnValue& value,
                       bool decimalText) const {
  if (position < 0 || position >= Count()) {
    value.SetError();
    return false;
  }
  const TValueData& data = *items_[static_cast<size_t>(position)];
  if (!ignoreLock && !(data.lockWord_ & kLockReadable)) {
    ReportError(calc_texts::kReadLocked, data.name_);
    value.SetError();
    return false;
  }
  const TValueArrayCustom* storage = data.storage_.get();
  const int64_t flat = storage ? FlatPosition(*storage, index) : -1;
  if (!storage || flat < 0 || flat >= storage->Count()) {
    ReportError(calc_texts::kReadOutOfRange, data.name_);
    return false;
  }
  const auto element = static_cast<int32_t>(flat);
  if (storage->ValueType == svtInteger) {
    value.ValueType = svtInteger;
    value.IntValue = static_cast<const TValueArrayInteger*>(storage)->Int(element);
    if (decimalText)
      IntToDecimal(value.IntValue, value.StrValue);
    else
      value.StrValue.clear();
  } else {
    value.ValueType = storage->ValueType;
    value.StrValue = static_cast<const TValueArrayString*>(storage)->Text(element);
    value.IntValue = storage->ValueType == svtString ? DecimalToIntDef(value.StrValue, 0) : 0;
  }
  return true;
}

TValueArrayCustom* TValue::WritableElement(int position, const TIndexSlots& index, bool ignoreLock,
                                           int32_t& flat) {
  if (position < 0 || position >= Count()) return nullptr;
  TValueData& data = *items_[static_cast<size_t>(position)];
  if (!ignoreLock && !(data.lockWord_ & kLockWritable)) {
    ReportError(calc_texts::kWriteLocked, data.name_);
    return nullptr;
  }
  TValueArrayCustom* storage = data.storage_.get();
  const int64_t element = storage ? FlatPosition(*storage, index) : -1;
  if (!storage || element < 0 || element >= storage->Count()) {
    ReportError(calc_texts::kWriteOutOfRange, data.name_);
    return nullptr;
  }
  flat = static_cast<int32_t>(element);
  return storage;
}

bool TValue::WriteValue(int position, const TIndexSlots& index, bool ignoreLock, const TReturnValue& value) {
  int32_t flat;
  TValueArrayCustom* storage = WritableElement(position, index, ignoreLock, flat);
  if (!storage) return false;
  // The element type decides which side of the record is stored.
  if (storage->ValueType == svtInteger)
    static_cast<TValueArrayInteger*>(storage)->SetInt(flat, value.IntValue);
  else
    static_cast<TValueArrayString*>(storage)->Text(flat) = value.StrValue;
  return true;
}

bool TValue::WriteValueTaking(int position, const TIndexSlots& index, bool ignoreLock, TReturnValue& value) {
  int32_t flat;
  TValueArrayCustom* storage = WritableElement(position, index, ignoreLock, flat);
  if (!storage) return false;
  if (storage->ValueType == svtInteger)
    static_cast<TValueArrayInteger*>(storage)->SetInt(flat, value.IntValue);
  else
    static_cast<TValueArrayString*>(storage)->Text(flat).swap(value.StrValue);
  return true;
}

bool TValue::HoldsIntegers(int position) const {
  if (position < 0 || position >= Count()) return false;
  const TValueArrayCustom* storage = items_[static_cast<size_t>(position)]->storage_.get();
  return storage && storage->ValueType == svtInteger;
}

bool TValue::Remove(std::string_view name, int level, bool force) {
  const int position = IndexOf(name, level);
  if (position < 0) return false;
  if (!force && !(items_[static_cast<size_t>(position)]->lockWord_ & kLockRemovable)) return false;
  EraseRange(position, position + 1);
  return true;
}

void TValue::EraseDeeperThan(int level) {
  // Locals of deeper calls were declared after those of shallower ones, so
  // they normally form the tail of the list.
  const int count = Count();
  int first = count;
  while (first > 0 && items_[static_cast<size_t>(first - 1)]->level_ > level) --first;
  bool tailOnly = true;
  if (!ascending_) {
    for (int i = 0; i < first && tailOnly; ++i)
      if (items_[static_cast<size_t>(i)]->level_ > level) tailOnly = false;
  }
  if (tailOnly) {
    EraseTail(first);
    return;
  }
  Touch();
  std::vector<std::unique_ptr<TValueData>> removed;
  std::vector<std::unique_ptr<TValueData>> kept;
  kept.reserve(items_.size());
  for (auto& data : items_) (data->level_ > level ? removed : kept).push_back(std::move(data));
  items_.clear();
  ascending_ = true;
  index_.Clear();
  for (auto& data : kept) {
    const uint32_t hash = data->indexHash_;
    Append(std::move(data), hash);
  }
  while (!removed.empty()) {
    KeepSpare(removed.back());
    removed.pop_back();
  }
}

bool TValue::InitVariable(std::string_view name, int level, bool force) {
  const int position = IndexOf(name, level);
  if (position < 0) {
    ReportError(calc_texts::kNotDeclared, name);
    return false;
  }
  TValueData& data = *items_[static_cast<size_t>(position)];
  if (!force && !(data.lockWord_ & kLockWritable)) {
    ReportError(calc_texts::kWriteLocked, name);
    return false;
  }
  if (TValueArrayCustom* storage = data.storage_.get()) {
    TReturnValue zero;
    zero.ValueType = storage->ValueType;
    for (int32_t i = 0; i < storage->Count(); ++i) storage->SetItem(i, zero);
  }
  return true;
}

bool TValue::SetValueByName(std::string_view name, const TIndexSlots& index, bool ignoreLock,
                            const TReturnValue& value, int level) {
  const int position = IndexOf(name, level);
  if (position < 0) {
    ReportError(calc_texts::kNotDeclared, name);
    return false;
  }
  return WriteValue(position, index, ignoreLock, value);
}

bool TValue::SetIntByName(std::string_view name, const TIndexSlots& index, bool ignoreLock, int32_t value,
                          int level) {
  return SetValueByName(name, index, ignoreLock, TReturnValue::Int(value), level);
}

bool TValue::SetStrByName(std::string_view name, const TIndexSlots& index, bool ignoreLock,
                          std::string_view value, int level) {
  return SetValueByName(name, index, ignoreLock, TReturnValue::Str(value), level);
}

bool TValue::SetObjByName(std::string_view name, const TIndexSlots& index, bool ignoreLock,
                          std::string_view value, int level) {
  return SetValueByName(name, index, ignoreLock, TReturnValue::Obj(value), level);
}

void TValue::DropKeptGroups() {
  // A group parked in place leaves the list's tail first, which renews the
  // stamp.
  if (parkedTail_ > 0) Touch();
  if (parkedSize_ > 0) DropParked();
}

void TValue::Clear() {
  // A cleared table is what a new one is: no group parked before comes
  // back with a later declaration (nor the stamps of its declaration), and
  // the last group declared is no longer the list's tail.
  DropKeptGroups();
  groupOwner_ = nullptr;
  declaredStamp_ = 0;
  EraseRange(0, Count());
}

bool TValue::SaveToStream(TStream& stream) const {
  const int count = Count();
  if (!stream.WriteU32(static_cast<uint32_t>(count))) return false;
  for (int i = 0; i < count; ++i)
    if (!items_[static_cast<size_t>(i)]->SaveToStream(stream)) return false;
  return true;
}

bool TValue::LoadFromStream(TStream& stream) {
  Clear();
  Touch();
  uint32_t count;
  if (!stream.ReadU32(count)) return false;
  if (static_cast<uint64_t>(count) * kMinVariableRecordSize > static_cast<uint64_t>(stream.Remaining()))
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    auto data = std::make_unique<TValueData>(callbacks_);
    if (!data->LoadFromStream(stream)) return false;
    Append(std::move(data));
  }
  return true;
}

void TValue::TakeOver(TValue& loaded) {
  Clear();
  Touch();
  std::vector<std::unique_ptr<TValueData>> items = std::move(loaded.items_);
  loaded.items_.clear();
  loaded.index_.Clear();
  loaded.Touch();
  for (std::unique_ptr<TValueData>& data : items) {
    data->callbacks_ = callbacks_;
    if (data->storage_) data->storage_->SetCallbacks(callbacks_);
    Append(std::move(data));
  }
}

}  // namespace kiv
