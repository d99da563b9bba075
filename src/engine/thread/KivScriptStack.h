// The control state of a script thread: a call stack of routines
// (`TScriptThread`), each routine holding a stack of blocks (`TScriptBlock`:
// the open \if, \for and \case statements and the routine's entry), the
// routine's 16 scope object names and its wait. All of them share one
// persistence scheme, so the whole stack is written into a save file and
// read back.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/reader/KivReaderLib.h"

namespace kiv {

class TStream;
struct TExpressionForm;

// The most blocks a routine holds and the most routines the call stack
// holds; a stream with more is refused.
inline constexpr int32_t kMaxScriptBlocks = 1024;
inline constexpr int32_t kMaxScriptRoutines = 1024;

// Block kinds.
enum : uint8_t {
  kBlockIfSkipped = 1,       // \if met while skipping
  kBlockIfRunning = 2,       // \if branch being executed
  kBlockIfSkipping = 3,      // \if branch being skipped
  kBlockForSkipped = 4,      // \for met while skipping
  kBlockForRunning = 5,      // \for loop running
  kBlockForFinished = 6,     // \for loop finished or broken
  kBlockForContinued = 7,    // \for loop continued: rest of the body skipped
  kBlockCaseSkipped = 8,     // \case met while skipping
  kBlockCaseRunning = 9,     // \case branch being executed
  kBlockCaseSearching = 10,  // \case looking for its branch
  kBlockEntry = 11,          // entry block of a routine (holds the return position)
};

// True for the kinds under which statements are skipped.
constexpr bool IsSkippingBlockKind(uint8_t Kind) {
  constexpr uint32_t kSkipping = 1u << kBlockIfSkipped | 1u << kBlockIfSkipping | 1u << kBlockForSkipped |
                                 1u << kBlockForFinished | 1u << kBlockForContinued |
                                 1u << kBlockCaseSkipped | 1u << kBlockCaseSearching;
  return Kind < 32 && ((kSkipping >> Kind) & 1u) != 0;
}

// A block's kind. While the block stands in a routine, setting its kind
// keeps the routine's count of skipping blocks in step, so that the
// routine answers IsSkipping without looking at its blocks.
class TBlockKind {
 public:
  TBlockKind() = default;
  // A copy stands in no routine; assigning one sets the kind only.
  TBlockKind(const TBlockKind& Other) : value_(Other.value_) {}
  TBlockKind& operator=(const TBlockKind& Other) { return *this = Other.value_; }
  TBlockKind& operator=(uint8_t Kind) {
    if (skipping_) *skipping_ += int32_t{IsSkippingBlockKind(Kind)} - int32_t{IsSkippingBlockKind(value_)};
    value_ = Kind;
    return *this;
  }
  operator uint8_t() const { return value_; }

 private:
  friend class TScriptRoutine;
  uint8_t value_ = 0;
  // The count of the routine holding the block; null outside a routine.
  int32_t* skipping_ = nullptr;
};

// Something that saves itself to and loads itself from a stream. A load
// that fails leaves the object as it was.
class TScriptDataInterface {
 public:
  virtual ~TScriptDataInterface() = default;
  virtual bool SaveToStream(TStream* Stream) const = 0;
  virtual bool LoadFromStream(TStream* Stream) = 0;
};

// An owned list of items, saved as its count and the items.
class TScriptDataListInterface : public TScriptDataInterface {
 public:
  using TItems = std::vector<std::unique_ptr<TScriptDataInterface>>;

  TScriptDataListInterface() = default;
  TScriptDataListInterface(const TScriptDataListInterface&) = delete;
  TScriptDataListInterface& operator=(const TScriptDataListInterface&) = delete;

  bool SaveToStream(TStream* Stream) const override;
  bool LoadFromStream(TStream* Stream) override;
  virtual void Clear() {
    while (!items_.empty()) DeleteLast();
  }
  virtual TScriptDataInterface* AddNew() = 0;
  // Clears the list, then takes the items of Loaded (a list of the same
  // kind, which is left empty) without copying them.
  void TakeItems(TScriptDataListInterface& Loaded);

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Null when the index is out of range.
  TScriptDataInterface* Item(int32_t Index) const {
    return Index >= 0 && Index < Count() ? items_[static_cast<size_t>(Index)].get() : nullptr;
  }
  // Frees and removes the last item (nothing when empty).
  void DeleteLast();
  bool DeleteAt(int32_t Index);

 protected:
  // A new item of the list's kind, not yet added.
  virtual std::unique_ptr<TScriptDataInterface> NewItem() const = 0;
  // The most items a stream may hold.
  virtual int32_t MaxCount() const = 0;
  // Called with an item as DeleteLast or DeleteAt takes it out of the list.
  virtual void Removed(TScriptDataInterface& /*Item*/) {}
  // DeleteLast of a list known not to be empty (inline in the truncation
  // of the call stack at every return, where Removed does nothing).
  [[gnu::always_inline]] void RetireLast() {
    std::unique_ptr<TScriptDataInterface> item = std::move(items_.back());
    items_.pop_back();
    Removed(*item);
    Retire(std::move(item));
  }
  // Reads the count and the items into Items; false at the first failure
  // or when the count is outside 0..MaxCount.
  bool ReadItems(TStream* Stream, TItems& Items) const;
  // Removes items from the end until Index + 1 remain; false when the list
  // is empty or the index is out of range.
  bool TruncateItems(int32_t Index) {
    if (items_.empty() || Index < 0 || Index >= Count()) return false;
    while (Count() > Index + 1) RetireLast();
    return true;
  }
  // Removed items are kept for the next AddNew (blocks and routines come
  // and go with every \if and every call); null when none is kept.
  void Retire(std::unique_ptr<TScriptDataInterface> Item) {
    if (spares_.size() < kMaxSpares) spares_.push_back(std::move(Item));
  }
  std::unique_ptr<TScriptDataInterface> TakeSpare() {
    if (spares_.empty()) return nullptr;
    std::unique_ptr<TScriptDataInterface> item = std::move(spares_.back());
    spares_.pop_back();
    return item;
  }
  // The most removed items a list keeps for reuse.
  static constexpr size_t kMaxSpares = 64;

  TItems items_;
  TItems spares_;
};

class TScriptBlockBase : public TScriptDataInterface {
 public:
  bool SaveToStream(TStream* Stream) const override;
  bool LoadFromStream(TStream* Stream) override;
  virtual void Clear();

  std::string File;
  TBlockKind Kind;
  std::string Label;
  int32_t LineOffset = 0;  // line offset in the label
  int32_t Column = 0;

 protected:
  bool WriteBase(TStream& Stream) const;
  bool ReadBase(TStream& Stream);
};

class TScriptBlock : public TScriptBlockBase {
 public:
  static constexpr int32_t kValueCount = 8;

  bool SaveToStream(TStream* Stream) const override;
  bool LoadFromStream(TStream* Stream) override;
  void Clear() override;

  // Sets File, Label, LineOffset and Column to where the reader stands
  // (the file loaded, the current label, the line in it and the column),
  // and LabelIndex to the current label's index. The names are copied only
  // when the block does not hold them already: when it last recorded the
  // same label under the same load of the same reader.
  void RecordPosition(const TKivReader& Reader) {
    RecordPosition(Reader, Reader.CurrentLabelIndex(), Reader.LineOffset(), Reader.Column());
  }
  // RecordPosition of another place of the file loaded: the label at
  // index Label of the reader's label table (-1: none), the line and the
  // column given (a call records where it was made after the reader has
  // moved on to the called label).
  // (Inline: every \if, \for and call records one.)
  void RecordPosition(const TKivReader& Reader, int32_t Label, int32_t LineOffset, int32_t Column) {
    if (namesSerial_ != Reader.LoadSerial() || LabelIndex != Label) CopyNames(Reader, Label);
    this->LineOffset = LineOffset;
    this->Column = Column;
  }
  // Sets the position to names given as they are (a place in a file that
  // may no longer be loaded): they are taken, not copied.
  void SetPosition(std::string&& File, std::string&& Label, int32_t LabelIndex, int32_t LineOffset,
                   int32_t Column);
  // A block without a position: no file, no label, line and column 0.
  void ClearPosition();
  // Moves the reader to the block's position as Seek does with its label's
  // name; while the block's label index holds under the reader's load (it
  // was recorded since), without the name's look-up.
  // (Inline: every pass of a loop and every return goes through it.)
  bool SeekPosition(TKivReader& Reader) const {
    if (namesSerial_ == Reader.LoadSerial()) return Reader.SeekLabelIndex(LabelIndex, LineOffset, Column);
    return Reader.Seek(Label, LineOffset, Column, LabelIndex);
  }
  // SeekPosition in the block's file: a file other than the one loaded is
  // loaded first (a return to where a call was made). While the names were
  // recorded under the reader's current load, they are that load's: then
  // the file is not even compared.
  bool ReturnTo(TKivReader& Reader) const {
    // Names recorded under the current load are that load's: nothing to
    // load.
    if (namesSerial_ != Reader.LoadSerial() && !File.empty() && File != Reader.CurrentFile())
      Reader.LoadScript(File, false);
    return SeekPosition(Reader);
  }
  // Empties the values and their parsed forms.
  void ClearValues();

  // The statements' expressions and flags (only the first two are used).
  std::array<std::string, kValueCount> Values;
  // The parsed forms of values 0 and 1 (a loop's condition and step),
  // made when they are first evaluated; not saved.
  std::array<std::shared_ptr<const TExpressionForm>, 2> Forms;
  // Where the reader last found Label in its label table (a hint for the
  // return: checked against the name before it is used; taken as it is by
  // SeekPosition while RecordPosition set it under the reader's current
  // load); not saved.
  int32_t LabelIndex = -1;

 private:
  // The reader's load serial when RecordPosition last copied File and
  // Label (from the label at LabelIndex); 0 when they were written in any
  // other way. Every other writer of the names (Clear, ClearPosition,
  // SetPosition, a load) leaves it 0.
  uint32_t namesSerial_ = 0;
  // Copies the file's name and that of the label at index Label (-1:
  // none) from the reader, noting the index and the load.
  void CopyNames(const TKivReader& Reader, int32_t Label);
};

class TScriptRoutineBase : public TScriptDataListInterface {
 public:
  TScriptDataInterface* AddNew() override;

 protected:
  std::unique_ptr<TScriptDataInterface> NewItem() const override;
  int32_t MaxCount() const override;
};

class TScriptRoutine : public TScriptRoutineBase {
 public:
  static constexpr int32_t kScopeCount = 16;

  bool SaveToStream(TStream* Stream) const override;
  bool LoadFromStream(TStream* Stream) override;
  void Clear() override;
  // Appends a block. A routine already holding kMaxScriptBlocks blocks
  // refuses it: the overflow is logged (which stops the statement loop) and
  // the result is null.
  TScriptDataInterface* AddNew() override;
  TScriptBlock* AddBlock() { return static_cast<TScriptBlock*>(AddNew()); }
  // AddBlock for a block statement: the block of that kind, its values
  // empty, and its position left for the statement to set next
  // (RecordPosition or ClearPosition) before anything reads it. A block
  // taken back from the spares still holds the position it had, so that
  // recording the same place again copies no names.
  TScriptBlock* OpenBlock(uint8_t Kind);
  // Clear, then one block of that kind, its values empty, as OpenBlock
  // gives it: its position is left for the caller to set next
  // (RecordPosition or SetPosition). A routine reused for a call keeps its
  // old entry block for that instead of retiring and taking it back, so
  // that a call made again from the same label copies no names.
  TScriptBlock* ClearWithEntry(uint8_t Kind);

  TScriptBlock* Block(int32_t Index) const { return static_cast<TScriptBlock*>(Item(Index)); }
  TScriptBlock* LastBlock() const { return Block(Count() - 1); }
  bool TruncateTo(int32_t Index) { return TruncateItems(Index); }
  // Index of the innermost block of that kind, -1 when none.
  int32_t FindBlockByKind(uint8_t Kind) const;
  // True when a block of the routine makes its statements skipped (asked
  // before nearly every statement: the blocks keep a count of the skipping
  // ones as their kinds are set).
  bool IsSkipping() const { return skipping_ != 0; }

  std::array<std::string, kScopeCount> ScopeNames;
  uint8_t WaitKind = 0;
  int32_t Timer1 = 0;  // milliseconds
  int32_t Timer2 = 0;
  std::string JumpLabel;      // where a click jumps during \time and \sndt waits
  int32_t Channel = 0;        // stream channel of \sndt and \wav waits
  std::string CallbackLabel;  // \stop waits
  std::string CallbackArgument;

 private:
  void SwapContents(TScriptRoutine& Other);
  // Removes every block but the first (out of line: a call seldom finds
  // more than its entry).
  [[gnu::noinline]] void DeleteAllButFirst();
  // True, logging the overflow, when the routine holds kMaxScriptBlocks
  // blocks.
  bool Full() const { return Count() >= kMaxScriptBlocks && LogFull(); }
  bool LogFull() const;
  // The count of skipping blocks: a block joins it as it is added to the
  // routine and leaves it as it is removed.
  void Removed(TScriptDataInterface& Item) override;
  void Attach(TScriptBlock& Block) {
    Block.Kind.skipping_ = &skipping_;
    skipping_ += IsSkippingBlockKind(Block.Kind) ? 1 : 0;
  }
  // Attaches every block of the routine again, after its blocks were
  // replaced.
  void AttachAll();

  int32_t skipping_ = 0;
  // Clear's part for everything but the blocks.
  void ClearFields();
};

class TScriptThreadBase : public TScriptDataListInterface {
 public:
  TScriptDataInterface* AddNew() override;

 protected:
  std::unique_ptr<TScriptDataInterface> NewItem() const override;
  int32_t MaxCount() const override;
};

class TScriptThread : public TScriptThreadBase {
 public:
  // Appends a routine. A call stack already holding kMaxScriptRoutines
  // routines refuses it: the overflow is logged and the result is null.
  TScriptDataInterface* AddNew() override;
  TScriptRoutine* AddRoutine() { return static_cast<TScriptRoutine*>(AddNew()); }
  // AddRoutine and OpenBlock(Kind) of the new routine in one step (a
  // call): the routine's first block, its position left for the caller to
  // set; null (logged) when the stack is full.
  TScriptBlock* AddRoutineWithEntry(uint8_t Kind);

  // The last routine; null when the stack is empty.
  TScriptRoutine* CurrentRoutine() const { return Routine(Count() - 1); }
  TScriptRoutine* Routine(int32_t Index) const { return static_cast<TScriptRoutine*>(Item(Index)); }
  bool TruncateTo(int32_t Index) { return TruncateItems(Index); }
  // Index of the innermost routine whose entry block holds the label (case
  // ignored), -1 when none.
  int32_t FindRoutineByPosition(std::string_view Label) const;

  // The thread's name (not saved).
  std::string Name;

 protected:
  // A routine needs nothing done as it leaves the stack (final: a return's
  // truncation calls nothing for it).
  void Removed(TScriptDataInterface& /*Item*/) final {}

 private:
  // Appends a routine as it comes, from the spares or new; false (logged)
  // when the stack is full.
  [[gnu::noinline]] bool PushRoutine();
};

}  // namespace kiv
