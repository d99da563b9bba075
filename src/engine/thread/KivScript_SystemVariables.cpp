// The built-in variables every script thread declares at set-up and at
// each reset, in the game table at level 0 (so they are saved with each
// game): the engine objects, the result variables, the save-file names,
// the current script file, the lock bits and the stream sound types.
#include <algorithm>
#include <cstdint>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/thread/KivScriptLib.h"
#include "objects/manager/uKivObjectManager.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace {

struct TEngineObject {
  const char* name;
  const char* typeTag;
};

// In the order they are made; "snd" and "dsnd" make one object per channel.
constexpr TEngineObject kEngineObjects[] = {
    {"sys", "sys"},   {"dat", "dat"},   {"sdat", "sdat"}, {"snd", "snd"},     {"dsnd", "dsnd"},
    {"eff", "eff"},   {"csr", "csr"},   {"scsr", "scsr"}, {"log", "log"},     {"cam", "cam"},
    {"rep", "rep"},   {"path", "path"}, {"show", "show"}, {"flash", "flash"}, {"tcp", "tcp"},
    {"dlg", "dlg"},   {"llog", "slog"}, {"flog", "flog"}, {"math", "math"},   {"cfg", "cfg"},
    {"misc", "misc"}, {"inp", "inp"},   {"skey", "skey"}, {"clip", "clip"},   {"dlgs", "dlgs"},
    {"reg", "reg"},   {"ext", "ext"},
};

struct TConstant {
  const char* name;
  int32_t value;
};

constexpr TConstant kConstants[] = {
    {"_lkScreen", _lkScreen},  {"_lkSave", _lkSave},
    {"_lkLoad", _lkLoad},      {"_lkConfig", _lkConfig},
    {"_lkLog", _lkLog},        {"_lkView", _lkView},
    {"_lkAuto", _lkAuto},      {"_lkSkip", _lkSkip},
    {"_lkJump", _lkJump},      {"_lkMenu", _lkMenu},
    {"_lkReset", _lkReset},    {"_lkMinimize", _lkMinimize},
    {"_stBGM", kSoundTypeBGM}, {"_stVOICE", kSoundTypeVoice},
    {"_stSE", kSoundTypeSE},
};

// Lock words: read only, and readable and writable.
constexpr uint16_t kReadOnly = 1;
constexpr uint16_t kReadWrite = 3;

}  // namespace

void TKivScript::ClearVariablesAndObjects() {
  if (parts_.Evaluator) {
    // Freeing object variables removes their objects.
    parts_.Evaluator->GameTable()->Clear();
    parts_.Evaluator->LocalTable()->Clear();
  }
  if (parts_.ObjectManager) parts_.ObjectManager->Clear();
}

void TKivScript::DeclareSystemVariables() {
  ClearVariablesAndObjects();
  if (!parts_.Evaluator) return;
  TValue& game = *parts_.Evaluator->GameTable();
  auto declare = [&game](const char* name, const char* typeTag, bool namesOnly, uint16_t lock, uint8_t type,
                         int32_t count) {
    game.Declare(name, typeTag, namesOnly, lock, type, 0, count, 1, 1, 1);
  };

  // One object per sound channel; a variable has at least one element.
  TSSound* streams = services_.Sound ? services_.Sound->Streams() : nullptr;
  TDSound* statics = services_.Sound ? services_.Sound->Statics() : nullptr;
  const int32_t streamChannels = std::max(streams ? streams->ChannelCount() : 0, 1);
  const int32_t staticChannels = std::max(statics ? statics->ChannelCount() : 0, 1);
  for (const TEngineObject& object : kEngineObjects) {
    const std::string_view name = object.name;
    const int32_t count = name == "snd" ? streamChannels : name == "dsnd" ? staticChannels : 1;
    declare(object.name, object.typeTag, false, kReadOnly, svtObject, count);
  }

  declare("ResultInt", "int", false, kReadWrite, svtInteger, 16);
  declare("ResultStr", "str", false, kReadWrite, svtString, 16);
  declare("ResultObj", "obj", true, kReadWrite, svtObject, 16);
  declare("ResultStopInt", "Int", false, kReadWrite, svtInteger, 1);
  declare("ResultClkInt", "Int", false, kReadWrite, svtInteger, 1);
  declare("ResultBtn", "obj", true, kReadWrite, svtObject, 1);
  declare("ResultBtnInt", "int", false, kReadWrite, svtInteger, 4);
  declare("ResultBtnStr", "str", false, kReadWrite, svtString, 4);
  declare("NULL", "obj", true, kReadOnly, svtObject, 1);
  declare("NIL", "obj", true, kReadOnly, svtObject, 1);
  declare("#quot", "str", false, kReadOnly, svtString, 1);
  SetObjVariable("NULL", 0, "");
  SetObjVariable("NIL", 0, "");
  SetStrVariable("#quot", 0, "\"");

  declare("_SelectSaveFilename", "str", false, kReadOnly, svtString, 1);
  declare("_BackUpSaveFilename", "str", false, kReadOnly, svtString, 1);
  declare("_QuickSaveFilename", "str", false, kReadOnly, svtString, 1);
  SetStrVariable("_SelectSaveFilename", 0, "SelectSaveData.svd");
  SetStrVariable("_BackUpSaveFilename", 0, "BackUpSaveData.svd");
  SetStrVariable("_QuickSaveFilename", 0, "QuickSaveData.svd");
  declare("SelfFilePath", "str", false, kReadOnly, svtString, 1);
  declare("SelfFileName", "str", false, kReadOnly, svtString, 1);

  for (const TConstant& constant : kConstants) {
    declare(constant.name, "", false, kReadOnly, svtInteger, 1);
    SetIntVariable(constant.name, 0, constant.value);
  }
}

}  // namespace kiv
