// Runs one object command the way the dispatcher does, for the tests of the
// command sets: the statement is split and packed, offered to the chain of
// command tables of the object's type (first match wins), and what it left
// is collected.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/thread/KivCommandTable.h"

namespace kiv::test {

struct TCommandOutcome {
  // Whether a table of the chain took the command.
  bool Taken = false;
  // ResultInt[0..7] and ResultStr[0..7] after the command (empty when the
  // thread has no such variables).
  std::vector<int32_t> Ints;
  std::vector<std::string> Strs;
  // The errors it logged, without "[ERROR]:".
  std::vector<std::string> Errors;
};

// The statement is written as in a script, with or without its "\"
// ("l,\"a.ogg\"", "\\?p"); it runs on `object` through the chain its type
// has in `tables` (the engine's own unless a test gives others). The
// command runs outside any kept statement, as a direct call does.
TCommandOutcome RunCommand(TKivScript& thread, TKivObjectDataCustom& object, const std::string& statement,
                           const TCommandTables& tables = kEngineCommandTables);

}  // namespace kiv::test
