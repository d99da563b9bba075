// The engine's registry of plug-in object libraries: each entry is one
// library and the script type name (lower-cased) whose objects it answers.
// Only what the object factory asks is here; loading the libraries named
// in the settings arrives with the plug-in libraries, and until then the
// registry holds none.
#pragma once
#include <cstdint>
#include <string>

namespace kiv {

class TScriptObjectDLL;

class TKivDLLCustomObject {
 public:
  virtual ~TKivDLLCustomObject() = default;
  virtual int32_t Count() const { return 0; }
  // The library of an entry; nullptr outside the entries.
  virtual TScriptObjectDLL* GetDLL(int32_t /*index*/) const { return nullptr; }
  // The lower-cased type name of an entry; empty outside the entries.
  virtual std::string GetTypeName(int32_t /*index*/) const { return std::string(); }
};

}  // namespace kiv
