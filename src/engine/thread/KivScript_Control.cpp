// What the control statements need of their thread: the call level and
// argument evaluation, label and file arguments, skipping, the return from
// a subroutine, the file variables of the current label, the scene return
// and the read-text test. The statements themselves are in statements/.
#include <array>
#include <string>
#include <string_view>

#include "engine/eval/KivCalculationLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivCommandTable.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"
#include "objects/input/KivLabelLog.h"
#include "objects/input/KivPath.h"

namespace kiv {

namespace {

const char kSelfFileName[] = "SelfFileName";
const char kSelfFilePath[] = "SelfFilePath";

bool IsLabelText(std::string_view text) {
  return text.size() > 2 && text[0] == '@' && text[1] == '@';
}

// A label whose lines count as read text: "@@" and a name that does not
// begin with "!".
bool IsTextLabel(std::string_view label) {
  return IsLabelText(label) && label[2] != '!';
}

// Length of the folder part of a data path, up to and including its last
// "\" (a trail byte 0x5C of a two-byte character is no separator).
size_t FolderLength(std::string_view path) {
  size_t end = 0;
  for (size_t i = 0; i < path.size(); i += SjisCharSize(path, i))
    if (path[i] == '\\') end = i + 1;
  return end;
}

// Writes a built-in text variable, lock ignored; nothing when the thread's
// game table does not declare it.
void WriteBuiltInText(TValue& table, const char* name, std::string_view value) {
  const int position = table.IndexOf(name, 0);
  if (position >= 0) table.WriteValue(position, {0, 0, 0, 0}, true, TReturnValue::Str(value));
}

}  // namespace

bool TKivScript::Evaluate(std::string_view expression, TReturnValue& result) {
  if (!parts_.Evaluator) {
    result.SetError();
    return false;
  }
  return parts_.Evaluator->Evaluate(expression, CallLevel(), result);
}

bool TKivScript::EvaluateUnkeptArgument(const TCommandContext& context, size_t index, TReturnValue& result) {
  if (index >= context.Args.size()) {
    result.Clear();
    return true;
  }
  if (!parts_.Evaluator) {
    result.SetError();
    return false;
  }
  return parts_.Evaluator->Evaluate(context.Args[index], CallLevel(), result);
}

std::string TKivScript::ResolveLabelArgument(std::string_view text) {
  if (IsLabelText(text)) return std::string(text);
  TReturnValue value;
  Evaluate(text, value);
  return std::move(value.StrValue);
}

std::string TKivScript::ResolveFileArgument(std::string_view text) {
  if (text.empty() || text == "self" || SjisSameText(text, "self")) return "self";
  TReturnValue value;
  Evaluate(text, value);
  if (parts_.Path) {
    std::string resolved = parts_.Path->ResolveFile(value.StrValue, true, true);
    if (!resolved.empty()) return resolved;
  }
  return std::move(value.StrValue);
}

bool TKivScript::ReturnFromSubroutine(std::string_view label) {
  TScriptThread& stack = *parts_.CallStack;
  int32_t target = -1;
  if (label.empty()) {
    target = stack.Count() - 2;
  } else {
    const int32_t called = stack.FindRoutineByPosition(label);
    if (called >= 0) target = called - 1;
  }
  if (target < 0) {
    LogError(std::string(control_texts::kRetWithoutSub) + " : " + std::string(label));
    return false;
  }
  // Inside an event a return reaches at most the code the event
  // interrupted: returning past it would end routines that still run.
  if (eventBase_ > 0 && target < eventBase_ - 1) target = eventBase_ - 1;
  if (const TScriptBlock* entry = stack.Routine(target + 1)->Block(0)) {
    // The entry goes with its routine, which stays until the reader is
    // back where it was called. Mostly the call was made in the file still
    // loaded: then there is nothing to load.
    entry->ReturnTo(*parts_.Reader);
  }
  stack.TruncateTo(target);
  return true;
}

inline bool TKivScript::SelfFileKnownIn(const TKivReader& reader, const TKivCalculation& evaluator) const {
  if (&reader != selfFileReader_ || reader.LoadSerial() != selfFileSerial_ ||
      !selfFileStamps_.Holds(evaluator.StampSources(0)))
    return false;
  // The few labels are compared all at once, without a loop.
  const int32_t labelIndex = reader.CurrentLabelIndex();
  static_assert(std::tuple_size_v<decltype(selfFileLabels_)> == 4);
  return (selfFileLabels_[0] == labelIndex) | (selfFileLabels_[1] == labelIndex) |
         (selfFileLabels_[2] == labelIndex) | (selfFileLabels_[3] == labelIndex);
}

bool TKivScript::SelfFileKnown() const {
  if (!parts_.Evaluator || !parts_.Reader) return true;  // nothing to set
  return SelfFileKnownIn(*parts_.Reader, *parts_.Evaluator);
}

void TKivScript::AfterJump(int32_t routinesBefore) {
  // Without an evaluator there are no variables: neither locals to remove
  // nor the file variables to set.
  TKivCalculation* evaluator = parts_.Evaluator.get();
  if (!evaluator) return;
  if (parts_.CallStack && parts_.CallStack->Count() != routinesBefore)
    evaluator->LocalTable()->RemoveDeeperThan(CallLevel());
  if (parts_.Reader && !SelfFileKnownIn(*parts_.Reader, *evaluator)) UpdateSelfFile();
}

void TKivScript::UpdateSelfFile() {
  const TKivReader& reader = *parts_.Reader;
  TValue& game = *parts_.Evaluator->GameTable();
  // Scripts cannot write the two variables: they change only here, and
  // when the game table is replaced (a reset, a load).
  const int32_t labelIndex = reader.CurrentLabelIndex();
  const bool sameLines = &reader == selfFileReader_ && reader.LoadSerial() == selfFileSerial_;
  const TKivLabel* label = reader.CurrentLabelEntry();
  const std::string_view file = label ? std::string_view(label->File) : std::string_view();
  const TStampSources sources = parts_.Evaluator->StampSources(0);
  const bool changed = !selfFileStamps_.Holds(sources) || file != selfFile_;
  if (changed || !sameLines) {
    // The labels seen before lie in another file, or in lines since
    // replaced.
    selfFileLabels_.fill(kNoSelfFileLabel);
    selfFileReader_ = &reader;
    selfFileSerial_ = reader.LoadSerial();
  }
  if (changed) {
    const size_t folder = FolderLength(file);
    WriteBuiltInText(game, kSelfFilePath, file.substr(0, folder));
    WriteBuiltInText(game, kSelfFileName, file.substr(folder));
    selfFile_ = file;
    selfFileStamps_.Take(TStampSnapshot::kOuter, sources);
  }
  selfFileLabels_[selfFileNextSlot_++ % selfFileLabels_.size()] = labelIndex;
}

// ---- scene return and play-mode questions ----

bool TKivScript::SceneReturnPossible() {
  if ((state_.LockBits & _lkJump) || !parts_.Reader || !parts_.CallStack) return false;
  // Without a label there is no scene to return to; and the routine must
  // have been called from the label (the first routine was called by no
  // one), or the return would fail.
  if (state_.SceneReturnLabel.empty() || SjisSameText(state_.SceneReturnLabel, parts_.Reader->CurrentLabel()))
    return false;
  return parts_.CallStack->FindRoutineByPosition(state_.SceneReturnLabel) >= 1;
}

bool TKivScript::SceneReturnFlag() {
  return (state_.LockBits & _lkJump) == 0 && state_.SceneReturnFlag != 0;
}

bool TKivScript::SceneReturn() {
  if (!SceneReturnPossible()) return false;
  const int32_t before = parts_.CallStack->Count();
  // The label goes to the return as it is: a stored text is never
  // evaluated.
  const std::string label = state_.SceneReturnLabel;
  ReturnFromSubroutine(label);
  AfterJump(before);
  if (TScriptRoutine* routine = CurrentRoutine()) {
    routine->WaitKind = wkNone;
    routine->Timer1 = 0;
    routine->Timer2 = 0;
  }
  return true;
}

bool TKivScript::IsTextRead() {
  TLabelLog* log = services_.ReadTextLog;
  if (!log || !parts_.Reader) return false;
  // The key is the one the reader's label-passed callback logs under: the
  // label's own file followed by the label.
  std::string key;
  int32_t line = 0;
  const TKivLabel* current = parts_.Reader->CurrentLabelEntry();
  if (current && IsTextLabel(current->Name)) {
    key = current->Key;
    line = parts_.Reader->LineOffset();
  } else {
    const TScriptThread* stack = parts_.CallStack.get();
    bool found = false;
    for (int32_t i = stack ? stack->Count() - 1 : -1; i >= 0 && !found; --i) {
      const TScriptBlock* entry = stack->Routine(i)->Block(0);
      if (!entry || !IsTextLabel(entry->Label)) continue;
      const int32_t index = parts_.Reader->FindLabel(entry->Label);
      key = index >= 0 ? parts_.Reader->Label(index).Key : entry->File + entry->Label;
      line = entry->LineOffset;
      found = true;
    }
    if (!found) return false;
  }
  return log->GetValue(key) > line;
}

}  // namespace kiv
