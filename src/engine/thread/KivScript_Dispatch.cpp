// The statement loop of a frame and statement dispatch: a statement is split
// into its arguments, its command word packed into a code, and it is
// offered to the block statements, the jumps, the label lines, the general
// statements and last to the current routine's scope objects, each object
// through the chain of command tables of its type.
#include <algorithm>
#include <cstdio>

#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivSplitArguments.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivCommandTable.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "engine/thread/KivScriptTrace.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Text.h"
#include "objects/manager/uKivObjectManager.h"
#include "platform/clock.h"

namespace kiv {

namespace {

// However many statements a frame may run, its statement loop stops after
// this many milliseconds and goes on at the next frame, so that a script
// looping without end under a high statement count leaves the engine time
// to answer its window and the close question.
constexpr uint32_t kStatementTimeBudget = 1000;
// The loop reads the clock once per this many statements (a power of two).
constexpr int32_t kClockInterval = 256;

// Keeps the nesting depth of ExecuteLine for the life of one statement.
class TDepthGuard {
 public:
  explicit TDepthGuard(size_t& depth) : depth_(depth) { ++depth_; }
  ~TDepthGuard() { --depth_; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;

 private:
  size_t& depth_;
};

bool IsLabelLine(const std::string& word) {
  return word.size() >= 3 && word[0] == '@' && word[1] == '@';
}

// Runs a table's handler, if there is one; true when it took the statement.
bool RunHandler(TCommandHandler handler, TCommandContext& context) {
  if (!handler) return false;
  context.Taken = true;
  handler(context);
  return context.Taken;
}

// Runs the handler the table has for the context's code (or its handler for
// other codes); true when one took the statement.
bool Offer(const TCommandTable& table, TCommandContext& context) {
  const TCommandHandler handler = table.Find(context.Code);
  return RunHandler(handler ? handler : table.Other(), context);
}

// The steps of the dispatch order: the block statements, the jumps, the
// label lines (label words only) and the general statements.
enum : uint8_t { kStepBlock, kStepJump, kStepLabelLine, kStepGeneral };

// The first handler the tables offer the statement while no block skips
// (the block statements take other words only while skipping); when none
// does, `scope` (the scope objects', at the last step).
void ResolveHandler(const TParsedStatement& statement, const TCommandTables& tables, TCommandHandler scope) {
  const int32_t code = statement.Code;
  const auto rowOrOther = [code](const TCommandTable& table) {
    const TCommandHandler handler = table.Find(code);
    return handler ? handler : table.Other();
  };
  TCommandHandler handler = tables.Block->Find(code);
  uint8_t step = kStepBlock;
  if (!handler) {
    handler = rowOrOther(*tables.Jump);
    step = kStepJump;
  }
  if (!handler && IsLabelLine(statement.Args[0])) {
    handler = rowOrOther(*tables.LabelLine);
    step = kStepLabelLine;
  }
  if (!handler) {
    handler = rowOrOther(*tables.General);
    step = kStepGeneral;
  }
  if (!handler) handler = scope;
  statement.Handler = handler;
  statement.HandlerStep = step;
  statement.HandlerTables = &tables;
}

}  // namespace

bool OfferCommand(const TCommandChain& chain, TCommandContext& context) {
  for (const TCommandTable* table : chain.Tables) {
    if (!table) break;
    if (Offer(*table, context)) return true;
  }
  return false;
}

int32_t PackCommand(std::string_view text) {
  const std::string lower = SjisLowerCase(text);
  uint32_t code = 0;
  int count = 0;
  for (const char c : lower) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte <= ' ') continue;
    if (count == 4) return -1;
    code |= uint32_t{byte} << (8 * count);
    ++count;
  }
  return static_cast<int32_t>(code);
}

// Runs for every statement, from a text or a script line: inline in both.
// True when an error is pending after it.
[[gnu::always_inline]] inline bool TKivScript::ExecuteParsed(const TParsedStatement& statement,
                                                             const TScriptRoutine* routine,
                                                             bool errorBefore) {
  // Only an error this statement raised gets the position: not one raised
  // before it (a statement after a failed one), and not one a statement it
  // ran has already placed.
  const uint32_t reportsBefore = positionReports_;

  const TCommandTables& tables = *commandTables_;
  TCommandContext context{*this, nullptr, statement.Code, statement.Args, true, &statement};
  // The handler of a statement's word is the same each time it runs: found
  // once. A block statement's runs whether or not a block skips; any other
  // statement goes first to the block statements' own handler while one
  // skips. A handler that does not take the statement after all passes it
  // on to the rest of the order.
  if (statement.HandlerTables != &tables) ResolveHandler(statement, tables, RunOnScopeObjectsOf);
  if (statement.HandlerStep != kStepBlock && routine && routine->IsSkipping()) {
    // The block statements have no row for the word (its handler was found
    // further on), so their handler for other words is the one they offer.
    if (!RunHandler(tables.Block->Other(), context)) OfferFrom(kStepJump, tables, context);
  } else {
    statement.Handler(context);
    if (!context.Taken) OfferFrom(static_cast<uint8_t>(statement.HandlerStep + 1), tables, context);
  }
  const bool errorAfter = ErrorPending;
  if (errorAfter && !errorBefore && positionReports_ == reportsBefore) ReportPosition();
  return errorAfter;
}

void TKivScript::ExecuteLine(std::string_view text) {
  const std::string_view statement = TrimText(text);
  if (statement.empty() || (statement[0] != '\\' && statement[0] != '@')) return;
  {
    TParsedStatement& parsed = TextStatement();
    // The statement stays in its slot while it runs: statements it runs in
    // turn take the next one.
    const TDepthGuard depth(executeDepth_);
    ParseStatement(statement, parsed);
    if (trace_) [[unlikely]]
      TraceStatement(parsed, CurrentRoutine(), ErrorPending, false);
    else
      ExecuteParsed(parsed, CurrentRoutine(), ErrorPending);
  }
  // A game the statement loaded replaces the thread's state now.
  if (pendingLoad_) CommitPendingLoad();
}

void TKivScript::ExecuteNext() {
  if (parts_.Reader) StepStatement(*parts_.Reader, CurrentRoutine(), ErrorPending);
}

// The loop runs a statement this way at every step: inline.
[[gnu::always_inline]] inline bool TKivScript::StepStatement(TKivReader& reader,
                                                             const TScriptRoutine* routine,
                                                             bool errorBefore) {
  if (!reader.BeginStatement()) return ErrorPending;
  // A statement read once is parsed into the slot of this depth, as a text
  // statement is.
  const TParsedStatement& statement = statementCache_.Current(
      reader, executeDepth_, [this]() -> TParsedStatement& { return TextStatement(); });
  reader.EndStatement(statement.Stop, statement.IsLabel, statement.LabelIndex);
  if (!statement.Runnable) return ErrorPending;
  const TDepthGuard depth(executeDepth_);
  if (trace_) [[unlikely]]
    return TraceStatement(statement, routine, errorBefore, true);
  return ExecuteParsed(statement, routine, errorBefore);
}

// Kept out of line: the loop's own step stays as small as it is untraced.
[[gnu::noinline]] bool TKivScript::TraceStatement(const TParsedStatement& statement,
                                                  const TScriptRoutine* routine, bool errorBefore,
                                                  bool fromReader) {
  // The position before the statement runs: a jump moves the reader.
  std::string file;
  int32_t line = 0;
  if (fromReader && parts_.Reader) {
    if (const TKivLabel* label = parts_.Reader->CurrentLabelEntry()) {
      file = label->File;
      line = label->FileLine + parts_.Reader->LineOffset() + 1;
    } else {
      file = parts_.Reader->CurrentFile();
      line = parts_.Reader->CurrentLine() + 1;
    }
  }
  const bool skipping = routine && routine->IsSkipping();
  std::string objects;
  std::string* const outer = traceObjects_;
  traceObjects_ = &objects;
  const bool error = ExecuteParsed(statement, routine, errorBefore);
  traceObjects_ = outer;
  // (The block statements' handler for other words takes every statement
  // while a block skips.)
  TScriptTrace::TResult result = TScriptTrace::TResult::Ok;
  if (error && !errorBefore)
    result = TScriptTrace::TResult::Error;
  else if (skipping && statement.HandlerStep != kStepBlock)
    result = TScriptTrace::TResult::Skipped;
  trace_->Statement(name_, file, line, statement.Args[0], objects, result);
  return error;
}

void TKivScript::RunStatements() {
  const int32_t limit = std::max(state_.StatementsPerFrame, 1);
  const uint32_t start = limit > kClockInterval ? platform::TimeGetTime() : 0;
  // Nothing runs while the frame is held, a request waits for the engine,
  // an error was logged before the loop (by an action or an event), or
  // there is no routine or reader. Only Setup replaces the call stack and
  // the reader, never a statement.
  if (frame_.HoldFrames > 0 || requests_.Code != srNone || ErrorPending || !parts_.Reader ||
      !parts_.CallStack)
    return;
  const TScriptThread& stack = *parts_.CallStack;
  TScriptRoutine* routine = stack.CurrentRoutine();
  if (!routine) return;
  TKivReader& reader = *parts_.Reader;
  // The step at which the loop next looks at the limit and the clock.
  int32_t check = std::min(limit, kClockInterval);
  uint8_t wait = routine->WaitKind;
  for (int32_t n = 1;; ++n) {
    bool error;
    if (wait == wkNone) {
      // (The loop stops at the first error: none is pending here.)
      frame_.StatementsRan = true;
      error = StepStatement(reader, routine, false);
    } else {
      TestWait(*routine);
      error = ErrorPending;
    }
    // A game the statement loaded replaces the thread's state now, before
    // the loop looks at the routine again.
    if (pendingLoad_ && executeDepth_ == 0) CommitPendingLoad();
    // What a statement may have changed, each asked once: a wait other than
    // play, an error, the end of the script, the hold and the request.
    routine = stack.CurrentRoutine();
    if (!routine) break;
    wait = routine->WaitKind;
    if (wait > wkPlay) break;
    if (error || reader.AtEnd() || frame_.HoldFrames > 0 || requests_.Code != srNone) break;
    if (n == check) {
      if (n >= limit || static_cast<uint32_t>(platform::TimeGetTime() - start) >= kStatementTimeBudget) break;
      check = n < limit - kClockInterval ? n + kClockInterval : limit;
    }
  }
  // Lines forgotten while statements ran (by statements they ran) are
  // freed at the next line the cache learns, or here.
  if (executeDepth_ == 0) statementCache_.Collect();
}

void TKivScript::OfferFrom(uint8_t step, const TCommandTables& tables, TCommandContext& context) {
  const TArguments& args = context.Args;
  const bool taken = (step <= kStepBlock && Offer(*tables.Block, context)) ||
                     (step <= kStepJump && Offer(*tables.Jump, context)) ||
                     (step <= kStepLabelLine && IsLabelLine(args[0]) && Offer(*tables.LabelLine, context)) ||
                     (step <= kStepGeneral && Offer(*tables.General, context));
  if (!taken) RunOnScopeObjects(*context.Statement);
}

void TKivScript::RunOnScopeObjectsOf(TCommandContext& context) {
  context.Thread.RunOnScopeObjects(*context.Statement);
}

void TKivScript::RunOnScopeObjects(const TParsedStatement& statement) {
  TScriptRoutine* routine = CurrentRoutine();
  TKivScript* objectThread = state_.ParentObjects != 0 && parent_ ? parent_ : this;
  TKivObjectManager* manager = objectThread->Parts().ObjectManager.get();
  if (!routine || routine->ScopeNames[0].empty()) {
    LogError(script_texts::kNoScopeObject);
    return;
  }
  // A handler may change the scope: go by a copy of the names.
  const auto names = routine->ScopeNames;
  const TCommandTables& tables = *commandTables_;
  for (const std::string& name : names) {
    if (name.empty()) break;
    if (traceObjects_) [[unlikely]]
      *traceObjects_ += (traceObjects_->empty() ? "" : " ") + name;
    TKivObjectDataCustom* object = manager ? manager->FindByName(name) : nullptr;
    if (!object) {
      LogError(std::string(script_texts::kUndefinedObject) + name);
      continue;
    }
    TCommandContext context{*this, object, statement.Code, statement.Args};
    context.Statement = &statement;
    if (!OfferCommand(tables.Objects[object->TypeCode], context))
      ReportUndefinedCommand(*object, statement.Text);
  }
}

void TKivScript::ReportUndefinedCommand(const TKivObjectDataCustom& object, std::string_view statement) {
  const std::string tag = object.TypeTag();
  const std::string text(statement);
  const int size = std::snprintf(nullptr, 0, script_texts::kUndefinedCommand, object.Name().c_str(),
                                 tag.c_str(), text.c_str());
  std::string message(size > 0 ? size_t(size) : 0, '\0');
  std::snprintf(message.data(), message.size() + 1, script_texts::kUndefinedCommand, object.Name().c_str(),
                tag.c_str(), text.c_str());
  LogError(message);
}

}  // namespace kiv
