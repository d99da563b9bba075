/*
 * Keeps a script thread's call stack as lists that own their items: the thread holds routines, and
 * each routine holds blocks. Both reuse retired items from spares before making new ones. Every
 * list saves as a 32-bit count followed by its items. A load reads into fresh storage that
 * replaces the current contents only once the whole read succeeded, and the count it reads is
 * bounded by MaxCount, the same limit the stacks enforce when growing. A routine keeps a tally of
 * its blocks of a skipping kind: a block is attached when it joins, detached through Removed when
 * it leaves, and a load re-attaches every block to rebuild the tally.
 */
#include "engine/thread/KivScriptStack.h"

#include <utility>

#include "engine/reader/KivReaderLib.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

// ---- lists

void TScriptDataListInterface::DeleteLast() {
  if (!items_.empty()) RetireLast();
}

bool TScriptDataListInterface::DeleteAt(int32_t Index) {
  // An index outside 0..Count()-1 is refused with false, and nothing changes.
  if (Index < 0 || Index >= Count()) return false;
  std::unique_ptr<TScriptDataInterface> item = std::move(items_[static_cast<size_t>(Index)]);
  items_.erase(items_.begin() + Index);
  // The item leaves the list before Removed sees it and goes to Retire only afterwards, so the
  // hook still has the item while the list no longer counts it.
  Removed(*item);
  Retire(std::move(item));
  return true;
}

bool TScriptDataListInterface::SaveToStream(TStream* Stream) const {
  // The count goes first, then each item's own record in list order. The first failing write stops
  // the save with false and leaves a partial record in the stream.
  if (Stream == nullptr || !Stream->WriteI32(Count())) return false;
  for (const auto& item : items_)
    if (!item->SaveToStream(Stream)) return false;
  return true;
}

bool TScriptDataListInterface::ReadItems(TStream* Stream, TItems& Items) const {
  int32_t count = 0;
  // A negative count or one above MaxCount fails before anything is built, so a damaged count
  // can't make the loop create a huge number of items.
  if (Stream == nullptr || !Stream->ReadI32(count) || count < 0 || count > MaxCount()) return false;
  TItems items;
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<TScriptDataInterface> item = NewItem();
    // A failed item read returns without touching Items; the items built so far are freed with the
    // local list.
    if (!item->LoadFromStream(Stream)) return false;
    items.push_back(std::move(item));
  }
  Items = std::move(items);
  return true;
}

void TScriptDataListInterface::TakeItems(TScriptDataListInterface& Loaded) {
  // Taking from itself would empty the list through Clear, so it returns early.
  if (&Loaded == this) return;
  Clear();
  items_.swap(Loaded.items_);
}

bool TScriptDataListInterface::LoadFromStream(TStream* Stream) {
  TItems items;
  if (!ReadItems(Stream, items)) return false;
  // Clear runs only after the whole read succeeded, so a failed load keeps the old items.
  Clear();
  items_ = std::move(items);
  return true;
}

// ---- blocks

void TScriptBlockBase::Clear() {
  File.clear();
  Kind = 0;
  Label.clear();
  LineOffset = 0;
  Column = 0;
}

bool TScriptBlockBase::WriteBase(TStream& Stream) const {
  // The record order is file, kind as one byte, label, line offset, column; ReadBase must read in
  // the same order.
  return WriteWordStringToStream(&Stream, File) && Stream.WriteU8(Kind) &&
         WriteWordStringToStream(&Stream, Label) && Stream.WriteI32(LineOffset) && Stream.WriteI32(Column);
}

bool TScriptBlockBase::ReadBase(TStream& Stream) {
  uint8_t kind = 0;
  // ReadU8 fills a plain byte, so Kind is read through one and assigned afterwards.
  if (!(ReadWordStringFromStream(&Stream, File) && Stream.ReadU8(kind))) return false;
  Kind = kind;
  return ReadWordStringFromStream(&Stream, Label) && Stream.ReadI32(LineOffset) && Stream.ReadI32(Column);
}

bool TScriptBlockBase::SaveToStream(TStream* Stream) const {
  return Stream != nullptr && WriteBase(*Stream);
}

bool TScriptBlockBase::LoadFromStream(TStream* Stream) {
  TScriptBlockBase fresh;
  if (Stream == nullptr || !fresh.ReadBase(*Stream)) return false;
  // Only the base part is assigned, so a derived object's own fields stay as they were; a failed
  // read leaves this object untouched.
  TScriptBlockBase::operator=(fresh);
  return true;
}

void TScriptBlock::Clear() {
  TScriptBlockBase::Clear();
  ClearValues();
  LabelIndex = -1;
  namesSerial_ = 0;
}

void TScriptBlock::ClearValues() {
  // The statements write the first two values; the others hold a text only
  // when a load or a caller put one there.
  Values[0].clear();
  Values[1].clear();
  // The check below names the six extra values one by one, so it has to change along with
  // kValueCount.
  static_assert(kValueCount == 8);
  // Or-ing the six sizes gives 0 only when all are empty, so the common case writes nothing beyond
  // the first two values.
  if ((Values[2].size() | Values[3].size() | Values[4].size() | Values[5].size() | Values[6].size() |
       Values[7].size()) != 0)
    for (size_t i = 2; i < Values.size(); ++i) Values[i].clear();
  if (Forms[0]) Forms[0].reset();
  if (Forms[1]) Forms[1].reset();
}

void TScriptBlock::CopyNames(const TKivReader& Reader, int32_t Label) {
  File = Reader.CurrentFile();
  if (Label >= 0)
    this->Label = Reader.Label(Label).Name;
  else
    this->Label.clear();
  LabelIndex = Label;
  // The reader's load serial is stored with the names; SetPosition and ClearPosition set it to 0
  // instead.
  namesSerial_ = Reader.LoadSerial();
}

void TScriptBlock::SetPosition(std::string&& File, std::string&& Label, int32_t LabelIndex,
                               int32_t LineOffset, int32_t Column) {
  this->File = std::move(File);
  this->Label = std::move(Label);
  this->LabelIndex = LabelIndex;
  this->LineOffset = LineOffset;
  this->Column = Column;
  namesSerial_ = 0;
}

void TScriptBlock::ClearPosition() {
  File.clear();
  Label.clear();
  LineOffset = 0;
  Column = 0;
  LabelIndex = -1;
  namesSerial_ = 0;
}

bool TScriptBlock::SaveToStream(TStream* Stream) const {
  if (Stream == nullptr || !WriteBase(*Stream)) return false;
  for (const std::string& value : Values)
    if (!WriteWordStringToStream(Stream, value)) return false;
  return true;
}

bool TScriptBlock::LoadFromStream(TStream* Stream) {
  TScriptBlock fresh;
  if (Stream == nullptr || !fresh.ReadBase(*Stream)) return false;
  for (std::string& value : fresh.Values)
    if (!ReadWordStringFromStream(Stream, value)) return false;
  *this = fresh;
  return true;
}

// ---- routines

TScriptDataInterface* TScriptRoutineBase::AddNew() {
  std::unique_ptr<TScriptDataInterface> item = TakeSpare();
  // A spare may still hold the texts and kind of an earlier use, so it is fully cleared; without a
  // spare, NewItem makes a new block.
  if (item)
    static_cast<TScriptBlock*>(item.get())->Clear();
  else
    item = NewItem();
  items_.push_back(std::move(item));
  return items_.back().get();
}

std::unique_ptr<TScriptDataInterface> TScriptRoutineBase::NewItem() const {
  return std::make_unique<TScriptBlock>();
}

int32_t TScriptRoutineBase::MaxCount() const {
  return kMaxScriptBlocks;
}

// A full routine takes no more blocks: an entry beyond the limit could be
// saved but a save holding it would never load again.
TScriptDataInterface* TScriptRoutine::AddNew() {
  if (Full()) return nullptr;
  TScriptDataInterface* item = TScriptRoutineBase::AddNew();
  // Attach makes the new block count toward this routine's skipping tally.
  Attach(*static_cast<TScriptBlock*>(item));
  return item;
}

void TScriptRoutine::Removed(TScriptDataInterface& Item) {
  TBlockKind& kind = static_cast<TScriptBlock&>(Item).Kind;
  // The tally drops only for a block of a skipping kind, and the kind then no longer refers to
  // this routine.
  skipping_ -= IsSkippingBlockKind(kind) ? 1 : 0;
  kind.skipping_ = nullptr;
}

void TScriptRoutine::AttachAll() {
  // The tally is rebuilt from zero, so it reflects exactly the blocks held now.
  skipping_ = 0;
  for (const auto& item : items_) Attach(*static_cast<TScriptBlock*>(item.get()));
}

bool TScriptRoutine::LogFull() const {
  // Always answers true after logging the block stack overflow.
  LogError(reader_texts::kBlockStackOverflow);
  return true;
}

TScriptBlock* TScriptRoutine::OpenBlock(uint8_t Kind) {
  if (Full()) return nullptr;
  std::unique_ptr<TScriptDataInterface> item = TakeSpare();
  if (!item) item = NewItem();
  auto* block = static_cast<TScriptBlock*>(item.get());
  items_.push_back(std::move(item));
  // Only the values are cleared; file, label and position are left for the caller to set.
  block->ClearValues();
  block->Kind = Kind;  // counted as the block is attached
  Attach(*block);
  return block;
}

namespace {

// The lengths of the texts, or-ed together: 0 when every one is empty (in
// one expression, without a loop).
template <size_t... Index>
size_t LengthsOr(const std::array<std::string, sizeof...(Index)>& Texts, std::index_sequence<Index...>) {
  // This is a fold over the indexes: for sizes 0, 3 and 0 it gives 3, which is nonzero, so at
  // least one text is not empty.
  return (Texts[Index].size() | ...);
}

}  // namespace

inline void TScriptRoutine::ClearFields() {
  // A routine mostly comes back from the spares with its texts empty
  // already (scope names and callbacks are rare): then none is written.
  const size_t used = JumpLabel.size() | CallbackLabel.size() | CallbackArgument.size() |
                      LengthsOr(ScopeNames, std::make_index_sequence<kScopeCount>());
  if (used != 0) {
    for (std::string& name : ScopeNames) name.clear();
    JumpLabel.clear();
    CallbackLabel.clear();
    CallbackArgument.clear();
  }
  WaitKind = 0;
  Timer1 = 0;
  Timer2 = 0;
  Channel = 0;
}

TScriptBlock* TScriptRoutine::ClearWithEntry(uint8_t Kind) {
  ClearFields();
  // Mostly a routine retired by a return, holding its entry block alone.
  if (items_.size() != 1) {
    if (items_.empty()) return OpenBlock(Kind);
    // With three blocks, for example, the last two are retired and the first becomes the entry.
    DeleteAllButFirst();
  }
  auto* entry = static_cast<TScriptBlock*>(items_.front().get());
  // The values are cleared, but the entry's file, label and position stay until the caller sets
  // them.
  entry->ClearValues();
  // The block stays attached: setting its kind keeps the count in step
  // (mostly it is an entry already).
  if (entry->Kind != Kind) entry->Kind = Kind;
  return entry;
}

void TScriptRoutine::DeleteAllButFirst() {
  while (items_.size() > 1) DeleteLast();
}

void TScriptRoutine::Clear() {
  TScriptRoutineBase::Clear();
  ClearFields();
}

int32_t TScriptRoutine::FindBlockByKind(uint8_t Kind) const {
  // The search runs from the top, so the innermost block of that kind wins: with kinds entry, A,
  // B, A, a search for A gives 3, and a search with no match gives -1.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (Block(i)->Kind == Kind) return i;
  return -1;
}

bool TScriptRoutine::SaveToStream(TStream* Stream) const {
  if (!TScriptRoutineBase::SaveToStream(Stream)) return false;
  for (const std::string& name : ScopeNames)
    if (!WriteWordStringToStream(Stream, name)) return false;
  // The base save already refused a null stream. After the blocks come the scope names, wait kind,
  // both timers, jump label, channel, callback label and argument; LoadFromStream reads them in
  // the same order.
  return Stream->WriteU8(WaitKind) && Stream->WriteI32(Timer1) && Stream->WriteI32(Timer2) &&
         WriteWordStringToStream(Stream, JumpLabel) && Stream->WriteI32(Channel) &&
         WriteWordStringToStream(Stream, CallbackLabel) && WriteWordStringToStream(Stream, CallbackArgument);
}

bool TScriptRoutine::LoadFromStream(TStream* Stream) {
  TScriptRoutine fresh;
  // Everything is read into a fresh routine, so a failure at any field leaves this one as it was.
  if (!ReadItems(Stream, fresh.items_)) return false;
  for (std::string& name : fresh.ScopeNames)
    if (!ReadWordStringFromStream(Stream, name)) return false;
  if (!(Stream->ReadU8(fresh.WaitKind) && Stream->ReadI32(fresh.Timer1) && Stream->ReadI32(fresh.Timer2) &&
        ReadWordStringFromStream(Stream, fresh.JumpLabel) && Stream->ReadI32(fresh.Channel) &&
        ReadWordStringFromStream(Stream, fresh.CallbackLabel) &&
        ReadWordStringFromStream(Stream, fresh.CallbackArgument)))
    return false;
  SwapContents(fresh);
  // The skipping tally is not swapped, so it is rebuilt here for the blocks just taken. The old
  // blocks are re-attached to fresh so they no longer refer to this routine.
  AttachAll();
  fresh.AttachAll();  // the blocks given up, freed with it
  return true;
}

void TScriptRoutine::SwapContents(TScriptRoutine& Other) {
  // skipping_ stays out of the swap, so both sides must be re-attached afterwards, as
  // LoadFromStream does.
  std::swap(items_, Other.items_);
  std::swap(ScopeNames, Other.ScopeNames);
  std::swap(WaitKind, Other.WaitKind);
  std::swap(Timer1, Other.Timer1);
  std::swap(Timer2, Other.Timer2);
  std::swap(JumpLabel, Other.JumpLabel);
  std::swap(Channel, Other.Channel);
  std::swap(CallbackLabel, Other.CallbackLabel);
  std::swap(CallbackArgument, Other.CallbackArgument);
}

// ---- call stack

TScriptDataInterface* TScriptThreadBase::AddNew() {
  std::unique_ptr<TScriptDataInterface> item = TakeSpare();
  // A spare routine is cleared of its blocks and fields before it is reused.
  if (item)
    static_cast<TScriptRoutine*>(item.get())->Clear();
  else
    item = NewItem();
  items_.push_back(std::move(item));
  return items_.back().get();
}

std::unique_ptr<TScriptDataInterface> TScriptThreadBase::NewItem() const {
  return std::make_unique<TScriptRoutine>();
}

int32_t TScriptThreadBase::MaxCount() const {
  return kMaxScriptRoutines;
}

// A full call stack takes no more routines, for the same reason.
TScriptDataInterface* TScriptThread::AddNew() {
  // The limit is checked before the base adds anything, so an overflow is logged and nothing is
  // pushed.
  if (Count() >= kMaxScriptRoutines) {
    LogError(reader_texts::kRoutineStackOverflow);
    return nullptr;
  }
  return TScriptThreadBase::AddNew();
}

TScriptBlock* TScriptThread::AddRoutineWithEntry(uint8_t Kind) {
  // Mostly the routine the last return retired comes back, into room the
  // stack already has: nothing to allocate and nothing to log, so the
  // common path saves no registers for the others.
  if (spares_.empty() || items_.size() == items_.capacity() || Count() >= kMaxScriptRoutines) {
    if (!PushRoutine()) return nullptr;
  } else {
    items_.push_back(std::move(spares_.back()));
    spares_.pop_back();
  }
  // Whichever path supplied the routine, ClearWithEntry resets its fields and leaves it with one
  // entry block of Kind.
  return static_cast<TScriptRoutine*>(items_.back().get())->ClearWithEntry(Kind);
}

bool TScriptThread::PushRoutine() {
  if (Count() >= kMaxScriptRoutines) {
    LogError(reader_texts::kRoutineStackOverflow);
    return false;
  }
  std::unique_ptr<TScriptDataInterface> item = TakeSpare();
  // The routine is pushed without clearing; AddRoutineWithEntry clears it through ClearWithEntry.
  items_.push_back(item ? std::move(item) : NewItem());
  return true;
}

int32_t TScriptThread::FindRoutineByPosition(std::string_view Label) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    // The innermost routine is checked first. A routine without blocks gives a null entry and is
    // skipped, and -1 means no entry label matched.
    const TScriptBlock* entry = Routine(i)->Block(0);
    if (entry != nullptr && SjisSameText(entry->Label, Label)) return i;
  }
  return -1;
}

}  // namespace kiv
