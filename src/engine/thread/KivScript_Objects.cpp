// The object factory of a script thread (by the object-type registry and
// the plug-in registry), the exchange of two objects' contents, and the hooks through which the evaluator's
// object variables create, free, save and load the objects of the thread's object manager.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivNumberText.h"
#include "engine/eval/KivValueLib.h"
#include "engine/thread/KivObjectTypeRegistry.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Text.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "objects/KivDLLCustomObject.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataDLLObject.h"
#include "objects/types/KivObjectDataSound.h"
#include "sound/uSoundLib.h"

namespace kiv {

// The tag is lowercased before the plug-in names and the built-in table are searched. The plug-in
// loop keeps the last matching index, so with two plug-ins named "foo" the second is made. A null
// result means neither source knows the tag. The caller owns the returned object.
std::unique_ptr<TKivObjectDataCustom> TKivScript::CreateObject(std::string_view typeTag,
                                                               std::string_view name) {
  const std::string tag = SjisLowerCase(typeTag);
  // A plug-in type named like a built-in tag replaces it (the last plug-in
  // of the name wins); only the winner is made.
  int32_t plugin = -1;
  if (TKivDLLCustomObject* plugins = services_.Plugins)
    for (int32_t i = 0; i < plugins->Count(); ++i)
      if (plugins->GetTypeName(i) == tag) plugin = i;
  if (plugin >= 0)
    return std::make_unique<TKivObjectDataDLLObject>(std::string(name), services_.Plugins->GetDLL(plugin),
                                                     tag);
  const TObjectTypeRow* row = FindObjectType(tag);
  if (!row) return nullptr;
  // Built-in types get the sound, input and log-data services.
  return row->Make(std::string(name), {services_.Sound, services_.Input, services_.LogData});
}

// Same lookup as CreateObject, but nothing is made: true if a plug-in or a built-in row knows the
// tag.
bool TKivScript::MakesObjectType(std::string_view typeTag) const {
  const std::string tag = SjisLowerCase(typeTag);
  if (const TKivDLLCustomObject* plugins = services_.Plugins)
    for (int32_t i = 0; i < plugins->Count(); ++i)
      if (plugins->GetTypeName(i) == tag) return true;
  return FindObjectType(tag) != nullptr;
}

bool TKivScript::SwapObjects(std::string_view a, std::string_view b) {
  if (!parts_.ObjectManager) return false;
  TKivObjectDataCustom* first = parts_.ObjectManager->FindByName(a);
  TKivObjectDataCustom* second = parts_.ObjectManager->FindByName(b);
  // Refused when a name is not found, both names find the same object, or the types differ.
  if (!first || !second || first == second || first->TypeCode != second->TypeCode) return false;
  switch (first->TypeCode) {
    // The two sound kinds swap their playing channels in the sound system, streams for otSound and
    // statics for otDirectSound. Each channel comes from its object's name, so the objects keep
    // their names and data. Without a sound system the swap fails.
    case otSound: {
      TSSound* streams = services_.Sound ? services_.Sound->Streams() : nullptr;
      if (!streams) return false;
      streams->SwapChannels(ObjectChannel(*first), ObjectChannel(*second));
      return true;
    }
    case otDirectSound: {
      TDSound* statics = services_.Sound ? services_.Sound->Statics() : nullptr;
      if (!statics) return false;
      statics->SwapChannels(ObjectChannel(*first), ObjectChannel(*second));
      return true;
    }
    default:
      // Every other type swaps its own content, and the result is whatever SwapContent reports.
      return first->SwapContent(*second);
  }
}

int32_t ObjectChannel(const TKivObjectDataCustom& object) {
  return ChannelOfName(object.Name());
}

bool TKivScript::CreateObjectCallback(const std::string& typeTag, const std::string& name) {
  std::unique_ptr<TKivObjectDataCustom> object = CreateObject(typeTag, name);
  if (!object || !parts_.ObjectManager) return false;
  // Initialize runs before Add hands ownership to the manager. False means the type is unknown,
  // there is no manager, or Add refused the object.
  object->Initialize();
  return parts_.ObjectManager->Add(std::move(object));
}

bool TKivScript::RemoveObjectCallback(const std::string& name) {
  return parts_.ObjectManager && parts_.ObjectManager->Remove(name);
}

bool TKivScript::SaveObjectCallback(TStream& stream, const std::string& name) {
  TKivObjectDataCustom* object = parts_.ObjectManager ? parts_.ObjectManager->FindByName(name) : nullptr;
  // False when the name is not found or the object fails to save.
  return object && object->SaveToStream(stream);
}

bool TKivScript::LoadObjectCallback(TStream& stream, const std::string& typeTag, const std::string& name) {
  std::unique_ptr<TKivObjectDataCustom> object = CreateObject(typeTag, name);
  if (!object || !parts_.ObjectManager) return false;
  object->Initialize();
  // The object is added even when loading fails. True only if both the load and the Add succeed,
  // so a false result can still leave a half-loaded object in the manager.
  const bool loaded = object->LoadFromStream(stream);
  return parts_.ObjectManager->Add(std::move(object)) && loaded;
}

std::unique_ptr<TKivObjectDataCustom> TKivScriptObjects::CreateObject(std::string_view typeTag,
                                                                      std::string_view name) {
  // Forwards to the owning thread, so object creation follows the same plug-in and built-in rules.
  return thread_.CreateObject(typeTag, name);
}

}  // namespace kiv
