/*
 * Runs one object command outside the dispatcher: RunCommand splits the statement, packs its first
 * word, offers the context to the table chain of the object's type, then reads back the ResultInt
 * and ResultStr elements and the error lines logged during the call. Results are read from the
 * evaluator's game table.
 */
#include "engine/support/CommandRunner.h"

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/reader/KivSplitArguments.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/ErrorLogLib.h"
#include "objects/manager/uKivObjectManager.h"

namespace kiv::test {

namespace {

// At most eight result elements are read, indices 0 to 7.
constexpr int32_t kResultElements = 8;

// Elements 0..7 of a game variable, as far as they can be read.
template <class T, class Get>
std::vector<T> ReadResults(TKivScript& thread, const char* name, Get get) {
  std::vector<T> values;
  // With no evaluator or no such variable the vector stays empty.
  if (!thread.Parts().Evaluator) return values;
  TValue& table = *thread.Parts().Evaluator->GameTable();
  const int position = table.IndexOf(name, 0);
  if (position < 0) return values;
  for (int32_t element = 0; element < kResultElements; ++element) {
    TReturnValue value;
    // Reading stops at the first element that cannot be read, so a shorter variable gives a
    // shorter vector.
    if (!table.ReadValue(position, {element, 0, 0, 0}, true, value)) break;
    values.push_back(get(value));
  }
  return values;
}

}  // namespace

TCommandOutcome RunCommand(TKivScript& thread, TKivObjectDataCustom& object, const std::string& statement,
                           const TCommandTables& tables) {
  // The log size is taken first so that only lines added by this command are collected.
  const size_t linesBefore = ErrorLogLines().size();
  // args[0] is the command word; it is packed into the code the tables match on.
  const std::vector<std::string> args = SplitArguments(statement, ',', TKivScript::kMinArguments);
  TCommandContext context{thread, &object, PackCommand(args[0]), args};

  TCommandOutcome outcome;
  outcome.Taken = OfferCommand(tables.Objects[object.TypeCode], context);
  outcome.Ints = ReadResults<int32_t>(thread, "ResultInt", [](const TReturnValue& v) { return v.IntValue; });
  outcome.Strs =
      ReadResults<std::string>(thread, "ResultStr", [](const TReturnValue& v) { return v.StrValue; });
  const std::vector<std::string> lines = ErrorLogLines();
  const std::string prefix = "[ERROR]:";
  // Lines without the "[ERROR]:" prefix are skipped here, unlike in TakeLoggedMessages, which
  // keeps them whole.
  for (size_t i = linesBefore; i < lines.size(); ++i)
    if (lines[i].compare(0, prefix.size(), prefix) == 0)
      outcome.Errors.push_back(lines[i].substr(prefix.size()));
  return outcome;
}

}  // namespace kiv::test
