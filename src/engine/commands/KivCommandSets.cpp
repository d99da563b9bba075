// The engine's command tables: the statement groups and, by type code, the
// command set of each script object type.
//
// A type's commands live in a file of this folder named after its type tag
// (sys.cpp, rep.cpp, snd.cpp ...), which defines the type's table with
// external linkage:
//
//   extern constinit const TCommandTable kSysCommands = CommandTable<kRows>();
//
// The type then gets two lines here, marked below: the declaration of its
// table and its entry by type code. A type without an entry has no commands:
// every command sent to its objects is reported as undefined.
//
// Handlers follow the conventions of KivObjectCommands.h (arguments, labels,
// results, target thread, requests).
#include "engine/statements/KivStatements.h"
#include "objects/manager/uKivObjectManager.h"

namespace kiv {

// The tables of the object types, one declaration per type:
extern const TCommandTable kSysCommands;          // sys.cpp
extern const TCommandTable kRepCommands;          // rep.cpp
extern const TCommandTable kSoundCommands;        // snd.cpp
extern const TCommandTable kDirectSoundCommands;  // dsnd.cpp

namespace {

constexpr TCommandTables EngineCommandTables() {
  TCommandTables tables{&kBlockStatements, &kJumpStatements, &kLabelLines, &kGeneralStatements, {}};
  // The object types, one entry per type:
  tables.Objects[otSystem] = &kSysCommands;
  tables.Objects[otReplace] = &kRepCommands;
  tables.Objects[otSound] = &kSoundCommands;
  tables.Objects[otDirectSound] = &kDirectSoundCommands;
  return tables;
}

}  // namespace

constinit const TCommandTables kEngineCommandTables = EngineCommandTables();

}  // namespace kiv
