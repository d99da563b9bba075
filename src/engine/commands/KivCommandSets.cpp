// The engine's command tables and the object-type registry.
//
// A script object type is one row below: its class (objects/types/, which
// names the type's code, word and layer in its `kType`), and the command
// tables its objects' commands go to, in order; the first table that takes
// a command wins. A type's commands live in a file of this folder named
// after its type word (sys.cpp, rep.cpp, snd.cpp ...), which keeps its
// handlers and rows in a namespace named after the file (`sys_commands`,
// as the folder is compiled in batches and the files share handler names)
// and defines its table with external linkage:
//
//   extern constinit const TCommandTable kSysCommands = CommandTable<sys_commands::kRows>();
//
// and gets its declaration beside the rows. A type with an empty chain has
// no commands: every command sent to its objects is reported as undefined.
// A code or a word given to two rows stops the compilation.
//
// Handlers follow the conventions of KivObjectCommands.h (arguments, labels,
// results, target thread, requests).
#include "engine/statements/KivStatements.h"
#include "engine/thread/KivObjectTypeRegistry.h"
#include "objects/types/KivObjectDataButton.h"
#include "objects/types/KivObjectDataDLLObject.h"
#include "objects/types/KivObjectDataFile.h"
#include "objects/types/KivObjectDataHolders.h"
#include "objects/types/KivObjectDataImage.h"
#include "objects/types/KivObjectDataMessage.h"
#include "objects/types/KivObjectDataScrollBar.h"
#include "objects/types/KivObjectDataSound.h"
#include "objects/types/KivObjectDataStringList.h"

namespace kiv {

// The command tables of the object types, one declaration per table:
extern const TCommandTable kSysCommands;          // sys.cpp
extern const TCommandTable kRepCommands;          // rep.cpp
extern const TCommandTable kSoundCommands;        // snd.cpp
extern const TCommandTable kDirectSoundCommands;  // dsnd.cpp
extern const TCommandTable kConfigCommands;       // cfg.cpp
extern const TCommandTable kMiscCommands;         // misc.cpp
extern const TCommandTable kMathCommands;         // math.cpp
extern const TCommandTable kListCommands;         // list.cpp
extern const TCommandTable kClipCommands;         // clip.cpp
extern const TCommandTable kFileCommands;         // file.cpp
extern const TCommandTable kPathCommands;         // path.cpp
extern const TCommandTable kFileLogCommands;      // flog.cpp
extern const TCommandTable kSkipLogCommands;      // slog.cpp
extern const TCommandTable kImageCommands;        // img.cpp
extern const TCommandTable kImageObjectCommands;  // img.cpp: "?hit"
extern const TCommandTable kInputCommands;        // inp.cpp
extern const TCommandTable kSystemKeyCommands;    // skey.cpp
extern const TCommandTable kEffectCommands;       // eff.cpp
extern const TCommandTable kCameraCommands;       // cam.cpp
extern const TCommandTable kLogCommands;          // log.cpp
extern const TCommandTable kDialogCommands;       // dlg.cpp
extern const TCommandTable kDialogsCommands;      // dlgs.cpp
extern const TCommandTable kMessageCommands;      // msg.cpp
extern const TCommandTable kButtonCommands;       // btn.cpp
extern const TCommandTable kScrollBarCommands;    // bar.cpp
extern const TCommandTable kExtendCommands;       // ext.cpp
extern const TCommandTable kGameDataCommands;     // dat.cpp
extern const TCommandTable kSystemDataCommands;   // sdat.cpp
extern const TCommandTable kDirectShowCommands;   // show.cpp
extern const TCommandTable kFlashCommands;        // flash.cpp
extern const TCommandTable kTcpCommands;          // tcp.cpp
extern const TCommandTable kRegistryCommands;     // reg.cpp
extern const TCommandTable kPluginCommands;       // plugin.cpp

namespace {

// The row of the class T, made by its type word.
template <class T>
constexpr TObjectTypeRow ObjectType(TCommandChain chain = {}) {
  return {&T::kType, MakeObject<T>, chain};
}

constexpr TObjectTypeRow kObjectTypes[] = {
    ObjectType<TKivObjectDataSystem>({&kSysCommands}),
    ObjectType<TKivObjectDataGameData>({&kGameDataCommands}),
    ObjectType<TKivObjectDataSystemData>({&kSystemDataCommands}),
    ObjectType<TKivObjectDataSound>({&kSoundCommands}),
    ObjectType<TKivObjectDataDirectSound>({&kDirectSoundCommands}),
    ObjectType<TKivObjectDataImage>({&kImageCommands, &kImageObjectCommands}),
    ObjectType<TKivObjectDataMessage>({&kImageCommands, &kImageObjectCommands, &kMessageCommands}),
    ObjectType<TKivObjectDataButton>(
        {&kImageCommands, &kImageObjectCommands, &kMessageCommands, &kButtonCommands}),
    ObjectType<TKivObjectDataScrollBar>({&kScrollBarCommands}),
    ObjectType<TKivObjectDataEffect>({&kEffectCommands}),
    ObjectType<TKivObjectDataSysCursor>({&kImageCommands}),
    ObjectType<TKivObjectDataCursor>({&kImageCommands}),
    ObjectType<TKivObjectDataLog>({&kLogCommands}),
    ObjectType<TKivObjectDataCamera>({&kCameraCommands}),
    ObjectType<TKivObjectDataReplace>({&kRepCommands}),
    ObjectType<TKivObjectDataPath>({&kPathCommands}),
    ObjectType<TKivObjectDataDirectShow>({&kDirectShowCommands}),
    ObjectType<TKivObjectDataFlash>({&kFlashCommands}),
    ObjectType<TKivObjectDataSysImage>({&kImageCommands, &kImageObjectCommands}),
    ObjectType<TKivObjectDataSysButton>(
        {&kImageCommands, &kImageObjectCommands, &kMessageCommands, &kButtonCommands}),
    ObjectType<TKivObjectDataFile>({&kFileCommands}),
    ObjectType<TKivObjectDataTCP>({&kTcpCommands}),
    ObjectType<TKivObjectDataDialog>({&kDialogCommands}),
    ObjectType<TKivObjectDataSkipLog>({&kSkipLogCommands}),
    ObjectType<TKivObjectDataFileLog>({&kFileLogCommands}),
    ObjectType<TKivObjectMath>({&kMathCommands}),
    ObjectType<TKivObjectDataStringList>({&kListCommands}),
    ObjectType<TKivObjectConfig>({&kConfigCommands}),
    ObjectType<TKivObjectMisc>({&kMiscCommands}),
    ObjectType<TKivObjectInput>({&kInputCommands}),
    ObjectType<TKivObjectSystemKey>({&kSystemKeyCommands}),
    ObjectType<TKivObjectClipboard>({&kClipCommands}),
    ObjectType<TKivObjectDialogs>({&kDialogsCommands}),
    {&TKivObjectDataDLLObject::kType, nullptr, {&kPluginCommands}},
    ObjectType<TKivObjectRegistry>({&kRegistryCommands}),
    ObjectType<TKivObjectDataExtend>({&kExtendCommands}),
};

constexpr bool SameWord(const char* a, const char* b) {
  return std::string_view(a) == std::string_view(b);
}

// Each code once, each word made by a factory once, no row made by the word
// "none" (the word of an object without a type).
// Whether the row's objects are made by its type word: every type but the
// plug-in objects. Told by the code, not by the factory pointer, because the
// sanitizer builds cannot compare a function's address at compile time.
constexpr bool MadeByWord(const TObjectTypeRow& row) { return row.Type->Code != otPlugin; }

constexpr bool RowsAreDistinct() {
  for (size_t i = 0; i < std::size(kObjectTypes); ++i) {
    const TObjectTypeRow& row = kObjectTypes[i];
    if (row.Type->Code == otNone) return false;
    if (MadeByWord(row) && SameWord(row.Type->Tag, kNoObjectType.Tag)) return false;
    for (size_t j = i + 1; j < std::size(kObjectTypes); ++j) {
      const TObjectTypeRow& other = kObjectTypes[j];
      if (row.Type->Code == other.Type->Code) return false;
      if (MadeByWord(row) && MadeByWord(other) && SameWord(row.Type->Tag, other.Type->Tag)) return false;
    }
  }
  return true;
}
static_assert(RowsAreDistinct(), "an object type code or type word is in the registry twice");

constexpr TCommandTables EngineCommandTables() {
  TCommandTables tables{&kBlockStatements, &kJumpStatements, &kLabelLines, &kGeneralStatements, {}};
  for (const TObjectTypeRow& row : kObjectTypes) tables.Objects[row.Type->Code] = row.Chain;
  return tables;
}

}  // namespace

const TObjectTypeRow* FindObjectType(std::string_view tag) {
  for (const TObjectTypeRow& row : kObjectTypes)
    if (row.Make && tag == row.Type->Tag) return &row;
  return nullptr;
}

constinit const TCommandTables kEngineCommandTables = EngineCommandTables();

}  // namespace kiv
