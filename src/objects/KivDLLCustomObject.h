// The engine's registry of plug-in object libraries: the libraries the
// game's settings name (`DLLObjectPath`[0..15]) with the script type name
// each registers (`DLLObjectType`[0..15], lower-cased). Entry i of the
// libraries belongs to entry i of the type names. A script object created
// under a registered type name is a plug-in object of that library; the
// object factory asks only Count, GetDLL and GetTypeName (virtual, so that
// a test can stand in for the registry).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/SystemConfigLib.h"
#include "objects/uScriptObjectDLL.h"

namespace kiv {

class TKivDLLCustomObject {
 public:
  // Empty; the engine loads the settings' libraries into it at set-up.
  TKivDLLCustomObject() = default;
  // Clear.
  virtual ~TKivDLLCustomObject();
  TKivDLLCustomObject(const TKivDLLCustomObject&) = delete;
  TKivDLLCustomObject& operator=(const TKivDLLCustomObject&) = delete;

  // Appends, in slot order, each library whose file exists below the
  // program folder with its type name; an empty or missing path is skipped
  // without a message. A library that exists but cannot be loaded, or lacks
  // an entry point, raises EDLLObjectError; those loaded before it stay.
  void LoadDLLs(const TSystemData& settings = SystemSettings);

  virtual int32_t Count() const { return static_cast<int32_t>(dlls_.size()); }
  // The library of an entry; nullptr outside 0..Count-1.
  virtual TScriptObjectDLL* GetDLL(int32_t index) const;
  // The lower-cased type name of an entry; empty outside 0..Count-1.
  virtual std::string GetTypeName(int32_t index) const;

  // Frees every library, first to last ("_DLLFinalize", then unloaded),
  // with its type name.
  void Clear();

 private:
  std::vector<std::unique_ptr<TScriptObjectDLL>> dlls_;
  std::vector<std::string> typeNames_;
};

}  // namespace kiv
