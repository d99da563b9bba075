// A plug-in object: an object of a type that a plug-in library registered
// by name. It answers that name as its type word and holds the library it
// belongs to and its own instance in that library: the library makes the
// instance with the object ("ObjectCreate"), initialises it with the
// object ("ObjectInit") and frees it with the object ("ObjectDestroy").
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "objects/manager/KivObjectDataCustom.h"

namespace kiv {

class TScriptObjectClass;
class TScriptObjectDLL;

class TKivObjectDataDLLObject final : public TKivObjectDataCustom {
 public:
  // Made by the thread's factory from the plug-in registry, not by a type
  // word of its own.
  static constexpr TKivObjectTypeInfo kType{otPlugin, "none", 0};

  // The library is the registry's, not owned; without one the object has
  // no instance.
  TKivObjectDataDLLObject(std::string name, TScriptObjectDLL* library, std::string typeName);
  ~TKivObjectDataDLLObject() override;

  std::string TypeTag() const override { return typeName_; }
  TScriptObjectDLL* Library() const { return library_; }
  // The object's instance in the library; nullptr without a library.
  TScriptObjectClass* Instance() const { return instance_.get(); }
  // Exchanges what the objects drive: the library, its type and the
  // instances.
  bool SwapContent(TKivObjectDataCustom& other) override;

  // The identity transform, then the instance initialised again.
  void Initialize() override;
  // "ObjectName(type name)".
  std::string GetStateText() override { return "ObjectName(" + typeName_ + ")"; }
  // What the instance answers (it keeps nothing in a saved game).
  bool SaveToStream(TStream& stream) override;
  bool LoadFromStream(TStream& stream) override;

 private:
  TScriptObjectDLL* library_;
  std::string typeName_;
  std::unique_ptr<TScriptObjectClass> instance_;
};

}  // namespace kiv
