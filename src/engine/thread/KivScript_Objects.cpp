// The object factory of a script thread, the exchange of two objects'
// contents, and the hooks through which the evaluator's object variables
// create, free, save and load the objects of the thread's object manager.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivNumberText.h"
#include "engine/eval/KivValueLib.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Text.h"
#include "graphics/AnimationBmpLib.h"
#include "objects/KivDLLCustomObject.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataButton.h"
#include "objects/types/KivObjectDataDLLObject.h"
#include "objects/types/KivObjectDataFile.h"
#include "objects/types/KivObjectDataHolders.h"
#include "objects/types/KivObjectDataImage.h"
#include "objects/types/KivObjectDataMessage.h"
#include "objects/types/KivObjectDataScrollBar.h"
#include "objects/types/KivObjectDataSound.h"
#include "objects/types/KivObjectDataStringList.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace {

using TObjectPtr = std::unique_ptr<TKivObjectDataCustom>;
using TMaker = TObjectPtr (*)(const TKivScriptServices& services, std::string name);

template <class T>
TObjectPtr Make(const TKivScriptServices&, std::string name) {
  return std::make_unique<T>(std::move(name));
}

TObjectPtr MakeSound(const TKivScriptServices& services, std::string name) {
  return std::make_unique<TKivObjectDataSound>(std::move(name),
                                               services.Sound ? services.Sound->Streams() : nullptr);
}

TObjectPtr MakeDirectSound(const TKivScriptServices& services, std::string name) {
  return std::make_unique<TKivObjectDataDirectSound>(std::move(name),
                                                     services.Sound ? services.Sound->Statics() : nullptr);
}

TObjectPtr MakeScrollBar(const TKivScriptServices& services, std::string name) {
  return std::make_unique<TKivObjectDataScrollBar>(std::move(name), services.Input);
}

struct TFactoryRow {
  std::string_view tag;
  TMaker make;
};

// The built-in tags in the order they are tested. (The image, message and
// button widgets take the sound front and the message log once they play
// sounds and log pages.)
constexpr std::array<TFactoryRow, 35> kFactory = {{
    {"sys", Make<TKivObjectDataSystem>},
    {"dat", Make<TKivObjectDataGameData>},
    {"sdat", Make<TKivObjectDataSystemData>},
    {"snd", MakeSound},
    {"dsnd", MakeDirectSound},
    {"eff", Make<TKivObjectDataEffect>},
    {"scsr", Make<TKivObjectDataSysCursor>},
    {"csr", Make<TKivObjectDataCursor>},
    {"log", Make<TKivObjectDataLog>},
    {"cam", Make<TKivObjectDataCamera>},
    {"rep", Make<TKivObjectDataReplace>},
    {"path", Make<TKivObjectDataPath>},
    {"show", Make<TKivObjectDataDirectShow>},
    {"flash", Make<TKivObjectDataFlash>},
    {"tcp", Make<TKivObjectDataTCP>},
    {"dlg", Make<TKivObjectDataDialog>},
    {"slog", Make<TKivObjectDataSkipLog>},
    {"flog", Make<TKivObjectDataFileLog>},
    {"math", Make<TKivObjectMath>},
    {"cfg", Make<TKivObjectConfig>},
    {"misc", Make<TKivObjectMisc>},
    {"inp", Make<TKivObjectInput>},
    {"skey", Make<TKivObjectSystemKey>},
    {"clip", Make<TKivObjectClipboard>},
    {"dlgs", Make<TKivObjectDialogs>},
    {"reg", Make<TKivObjectRegistry>},
    {"ext", Make<TKivObjectDataExtend>},
    {"img", Make<TKivObjectDataImage>},
    {"msg", Make<TKivObjectDataMessage>},
    {"btn", Make<TKivObjectDataButton>},
    {"bar", MakeScrollBar},
    {"simg", Make<TKivObjectDataSysImage>},
    {"sbtn", Make<TKivObjectDataSysButton>},
    {"file", Make<TKivObjectDataFile>},
    {"list", Make<TKivObjectDataStringList>},
}};

template <class T>
bool SwapContent(TKivObjectDataCustom& a, TKivObjectDataCustom& b) {
  static_cast<T&>(a).SwapContent(static_cast<T&>(b));
  return true;
}

}  // namespace

std::unique_ptr<TKivObjectDataCustom> TKivScript::CreateObject(std::string_view typeTag,
                                                               std::string_view name) {
  const std::string tag = SjisLowerCase(typeTag);
  // The last match wins, so a plug-in type named like a built-in tag
  // replaces it; only the winner is made.
  TMaker maker = nullptr;
  for (const TFactoryRow& row : kFactory)
    if (row.tag == tag) maker = row.make;
  int32_t plugin = -1;
  if (TKivDLLCustomObject* plugins = Services.Plugins)
    for (int32_t i = 0; i < plugins->Count(); ++i)
      if (plugins->GetTypeName(i) == tag) plugin = i;
  if (plugin >= 0)
    return std::make_unique<TKivObjectDataDLLObject>(std::string(name), Services.Plugins->GetDLL(plugin),
                                                     tag);
  return maker ? maker(Services, std::string(name)) : nullptr;
}

bool TKivScript::SwapObjects(std::string_view a, std::string_view b) {
  if (!ObjectManager) return false;
  TKivObjectDataCustom* first = ObjectManager->FindByName(a);
  TKivObjectDataCustom* second = ObjectManager->FindByName(b);
  if (!first || !second || first == second || first->TypeCode != second->TypeCode) return false;
  switch (first->TypeCode) {
    case otSound: {
      TSSound* streams = Services.Sound ? Services.Sound->Streams() : nullptr;
      if (!streams) return false;
      streams->SwapChannels(ObjectChannel(*first), ObjectChannel(*second));
      return true;
    }
    case otDirectSound: {
      TDSound* statics = Services.Sound ? Services.Sound->Statics() : nullptr;
      if (!statics) return false;
      statics->SwapChannels(ObjectChannel(*first), ObjectChannel(*second));
      return true;
    }
    case otImage:
    case otSysImage:
      return SwapContent<TKivObjectDataImage>(*first, *second);
    case otMessage:
      return SwapContent<TKivObjectDataMessage>(*first, *second);
    case otButton:
    case otSysButton:
      return SwapContent<TKivObjectDataButton>(*first, *second);
    case otFile:
      return SwapContent<TKivObjectDataFile>(*first, *second);
    case otStringList:
      return SwapContent<TKivObjectDataStringList>(*first, *second);
    case otScrollBar:
      return SwapContent<TKivObjectDataScrollBar>(*first, *second);
    case otPlugin:
      return SwapContent<TKivObjectDataDLLObject>(*first, *second);
    default:
      return false;
  }
}

int32_t TKivScript::ObjectChannel(const TKivObjectDataCustom& object) {
  const std::vector<std::string> pieces = SplitText(",", object.Name(), true, true);
  return pieces.size() >= 2 ? DecimalToIntDef(pieces[1], 0) : 0;
}

void TKivScript::SetMessageLayerAlpha(int32_t value) {
  MessageLayerAlpha = value;
}

bool TKivScript::CreateObjectCallback(const std::string& typeTag, const std::string& name) {
  std::unique_ptr<TKivObjectDataCustom> object = CreateObject(typeTag, name);
  return object && ObjectManager && ObjectManager->Add(std::move(object));
}

bool TKivScript::RemoveObjectCallback(const std::string& name) {
  return ObjectManager && ObjectManager->Remove(name);
}

bool TKivScript::SaveObjectCallback(TStream& stream, const std::string& name) {
  TKivObjectDataCustom* object = ObjectManager ? ObjectManager->FindByName(name) : nullptr;
  return object && object->SaveToStream(stream);
}

bool TKivScript::LoadObjectCallback(TStream& stream, const std::string& typeTag, const std::string& name) {
  std::unique_ptr<TKivObjectDataCustom> object = CreateObject(typeTag, name);
  if (!object || !ObjectManager) return false;
  const bool loaded = object->LoadFromStream(stream);
  return ObjectManager->Add(std::move(object)) && loaded;
}

}  // namespace kiv
