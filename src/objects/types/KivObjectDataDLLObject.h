// A plug-in object: an object of a type that a plug-in library registered
// by name. It answers that name as its type word. The library's object
// instance it drives, and the commands that reach it, arrive with the
// plug-in libraries.
#pragma once
#include <string>
#include <utility>

#include "objects/manager/uKivObjectManager.h"

namespace kiv {

class TScriptObjectDLL;

class TKivObjectDataDLLObject final : public TKivObjectDataCustom {
 public:
  // The library is the registry's, not owned.
  TKivObjectDataDLLObject(std::string name, TScriptObjectDLL* library, std::string typeName)
      : TKivObjectDataCustom(std::move(name), otPlugin, 0),
        library_(library),
        typeName_(std::move(typeName)) {}

  std::string TypeTag() const override { return typeName_; }
  TScriptObjectDLL* Library() const { return library_; }
  // Exchanges what the objects drive: the library and its type with it.
  void SwapContent(TKivObjectDataDLLObject& other) {
    std::swap(library_, other.library_);
    typeName_.swap(other.typeName_);
  }

 private:
  TScriptObjectDLL* library_;
  std::string typeName_;
};

}  // namespace kiv
