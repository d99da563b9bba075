// A plug-in object: an object of a type that a plug-in library registered
// by name. It answers that name as its type word and holds the library it
// belongs to.
#pragma once
#include <string>
#include <utility>

#include "objects/manager/uKivObjectManager.h"

namespace kiv {

class TScriptObjectDLL;

class TKivObjectDataDLLObject final : public TKivObjectDataCustom {
 public:
  // The library is the registry's, not owned.
  // Made by the thread's factory from the plug-in registry, not by a type
  // word of its own.
  static constexpr TKivObjectTypeInfo kType{otPlugin, "none", 0};

  TKivObjectDataDLLObject(std::string name, TScriptObjectDLL* library, std::string typeName)
      : TKivObjectDataCustom(std::move(name), kType), library_(library), typeName_(std::move(typeName)) {}

  std::string TypeTag() const override { return typeName_; }
  TScriptObjectDLL* Library() const { return library_; }
  // Exchanges what the objects drive: the library and its type with it.
  bool SwapContent(TKivObjectDataCustom& other) override {
    auto& plugin = static_cast<TKivObjectDataDLLObject&>(other);
    std::swap(library_, plugin.library_);
    typeName_.swap(plugin.typeName_);
    return true;
  }

 private:
  TScriptObjectDLL* library_;
  std::string typeName_;
};

}  // namespace kiv
