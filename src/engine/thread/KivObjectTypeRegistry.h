// The object-type registry: one row per script object type, giving its
// class (type code, type word and layer, from the class's `kType`), the
// factory that makes its objects and its ordered chain of command tables.
// The engine's command tables (kEngineCommandTables) take their chains from
// it, and a thread makes objects by type word through it. The thread only
// declares it here; the rows and their command tables are laid out with the
// command sets (commands/KivCommandSets.cpp), above the thread.
#pragma once
#include <string_view>

#include "engine/thread/KivCommandTable.h"
#include "objects/manager/KivObjectFactory.h"

namespace kiv {

struct TObjectTypeRow {
  const TKivObjectTypeInfo* Type;
  // nullptr: objects of the type are not made by its type word (a
  // plug-in object is made from the plug-in registry).
  TKivObjectFactory Make;
  TCommandChain Chain;
};

// The row whose type word is the lower-cased tag, nullptr when no type made
// by a word has it.
const TObjectTypeRow* FindObjectType(std::string_view tag);

}  // namespace kiv
