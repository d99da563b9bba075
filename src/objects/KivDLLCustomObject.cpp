/*
 * Fills and empties the plug-in registry. LoadDLLs appends a library and its lower-cased type name
 * together, so both vectors share length and index. The getters check the index against Count.
 */
#include "objects/KivDLLCustomObject.h"

#include "foundation/uMisc_Sjis.h"
#include "platform/dynlib.h"

namespace kiv {

TKivDLLCustomObject::~TKivDLLCustomObject() {
  Clear();
}

void TKivDLLCustomObject::LoadDLLs(const TSystemData& settings) {
  for (int32_t i = 0; i < kPluginSlotCount; ++i) {
    const std::string& path = settings.DLLObjectPath[size_t(i)];
    if (path.empty() || !platform::ResolveGameLibraryPath(path)) continue;
    auto dll = std::make_unique<TScriptObjectDLL>(path);
    dlls_.push_back(std::move(dll));
    typeNames_.push_back(SjisLocaleLowerCase(settings.DLLObjectType[size_t(i)]));
  }
}

TScriptObjectDLL* TKivDLLCustomObject::GetDLL(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return dlls_[size_t(index)].get();
}

std::string TKivDLLCustomObject::GetTypeName(int32_t index) const {
  if (index < 0 || index >= Count()) return std::string();
  return typeNames_[size_t(index)];
}

void TKivDLLCustomObject::Clear() {
  // Each library is freed in turn, front to back, before both vectors are emptied.
  for (auto& dll : dlls_) dll.reset();
  dlls_.clear();
  typeNames_.clear();
}

}  // namespace kiv
