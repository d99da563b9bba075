// Event labels: a label the script defines for an event ("@@OnFrameEvent",
// thread stop and resume, Flash events) runs at once as a subroutine,
// inside the frame, with the result variables kept.
#include <array>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"

namespace kiv {

namespace {

constexpr int32_t kSavedResultCount = 16;
const char* const kResultVariables[] = {"ResultInt", "ResultStr", "ResultObj"};

// Elements 0..15 of the result variables, kept across an event.
class TSavedResults {
 public:
  explicit TSavedResults(TValue* table) : table_(table) {
    if (!table_) return;
    for (size_t v = 0; v < std::size(kResultVariables); ++v) {
      positions_[v] = table_->IndexOf(kResultVariables[v], 0);
      if (positions_[v] < 0) continue;
      for (int32_t i = 0; i < kSavedResultCount; ++i)
        if (!table_->ReadValue(positions_[v], {i, 0, 0, 0}, true, values_[v][size_t(i)]))
          values_[v][size_t(i)].Clear();
    }
  }

  void Restore() {
    if (!table_) return;
    for (size_t v = 0; v < std::size(kResultVariables); ++v) {
      if (positions_[v] < 0) continue;
      // The event may have removed or declared variables: find it again.
      const int position = table_->IndexOf(kResultVariables[v], 0);
      if (position < 0) continue;
      for (int32_t i = 0; i < kSavedResultCount; ++i)
        table_->WriteValue(position, {i, 0, 0, 0}, true, values_[v][size_t(i)]);
    }
  }

 private:
  TValue* table_;
  std::array<int, std::size(kResultVariables)> positions_{-1, -1, -1};
  std::array<std::array<TReturnValue, kSavedResultCount>, std::size(kResultVariables)> values_;
};

}  // namespace

void TKivScript::RaiseEvent(const std::string& first, const std::string& second,
                            const std::string& argument) {
  if (!parts_.Reader) return;
  if (!first.empty() && parts_.Reader->FindLabel(first) >= 0)
    CallEventLabel(first, argument);
  else if (!second.empty() && parts_.Reader->FindLabel(second) >= 0)
    CallEventLabel(second, argument);
}

void TKivScript::CallEventLabel(const std::string& label, const std::string& argument) {
  if (!parts_.CallStack || !parts_.Reader) return;
  TSavedResults results(parts_.Evaluator ? parts_.Evaluator->GameTable() : nullptr);
  const int32_t depth = parts_.CallStack->Count();
  // The routines up to here belong to the code the event interrupts: no
  // jump or return inside the event may cut them.
  const int32_t outerBase = eventBase_;
  eventBase_ = depth;

  ExecuteLine("\\sub," + label + ",self,\"" + argument + "\"");
  // Waits are not kept inside an event: statements run until the event
  // returns, an error is logged or the script ends, and never more than
  // the event limit.
  for (int32_t n = 0; n < kEventStatementLimit && parts_.CallStack->Count() > depth; ++n) {
    if (ErrorPending || parts_.Reader->AtEnd()) break;
    ExecuteNext();
  }

  if (parts_.CallStack->Count() > depth) {
    // The event did not return (its limit, an error, the end of the
    // script): the reader goes back to where the event was called, as a
    // return would have taken it, so the thread does not carry on inside
    // the event's lines.
    const TScriptRoutine* called = parts_.CallStack->Routine(depth);
    if (called && called->Count() > 0) {
      const TScriptBlock& entry = *called->Block(0);
      if (!entry.File.empty()) parts_.Reader->LoadScript(entry.File, false);
      parts_.Reader->Seek(entry.Label, entry.LineOffset, entry.Column);
    }
    while (parts_.CallStack->Count() > depth) parts_.CallStack->DeleteLast();
    SetSelfFile();
  }
  eventBase_ = outerBase;
  if (parts_.Evaluator && depth > 0) parts_.Evaluator->LocalTable()->RemoveDeeperThan(depth - 1);
  results.Restore();
}

}  // namespace kiv
