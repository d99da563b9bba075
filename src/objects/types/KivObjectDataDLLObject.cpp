/*
 * Wraps one instance in a plug-in library as a script object: the constructor makes the instance
 * only when a library is given, and Initialize, SaveToStream and LoadFromStream pass on to it,
 * answering true with no work when there is none.
 */
#include "objects/types/KivObjectDataDLLObject.h"

#include "objects/uScriptObjectDLL.h"

namespace kiv {

TKivObjectDataDLLObject::TKivObjectDataDLLObject(std::string name, TScriptObjectDLL* library,
                                                 std::string typeName)
    : TKivObjectDataCustom(std::move(name), kType),
      library_(library),
      typeName_(std::move(typeName)),
      instance_(library ? std::make_unique<TScriptObjectClass>(library) : nullptr) {}

TKivObjectDataDLLObject::~TKivObjectDataDLLObject() = default;

bool TKivObjectDataDLLObject::SwapContent(TKivObjectDataCustom& other) {
  // The cast is unchecked, so other must be a plug-in object; library, type name and instance swap
  // together so each instance stays with its own library.
  auto& plugin = static_cast<TKivObjectDataDLLObject&>(other);
  std::swap(library_, plugin.library_);
  typeName_.swap(plugin.typeName_);
  instance_.swap(plugin.instance_);
  return true;
}

void TKivObjectDataDLLObject::Initialize() {
  TKivObjectDataCustom::Initialize();
  if (instance_) instance_->Init();
}

bool TKivObjectDataDLLObject::SaveToStream(TStream& stream) {
  return !instance_ || instance_->SaveToStream(&stream);
}

bool TKivObjectDataDLLObject::LoadFromStream(TStream& stream) {
  return !instance_ || instance_->LoadFromStream(&stream);
}

}  // namespace kiv
