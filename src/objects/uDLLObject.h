// A library loaded at run time by its game path, with the entry points a
// subclass looks up once it is loaded.
#pragma once
#include <string>
#include <string_view>

#include "platform/dynlib.h"

namespace kiv {

class TDLLObject {
 public:
  TDLLObject() = default;
  // Unloads the library when one is loaded.
  virtual ~TDLLObject() = default;
  TDLLObject(const TDLLObject&) = delete;
  TDLLObject& operator=(const TDLLObject&) = delete;

  // Loads the library when none is loaded yet; false when the file is
  // missing or does not load. The answer is then BindExports (also for a
  // library loaded earlier).
  bool Load(std::string_view path);
  bool Loaded() const { return library_.Loaded(); }
  // The loaded module's full file name (Shift-JIS); empty before a load.
  const std::string& ModuleFileName() const { return moduleFileName_; }

  // The address of an export, typed; false when nothing is loaded or the
  // library lacks it.
  template <class F>
  bool GetProc(const char* name, F*& function) {
    return library_.Loaded() && library_.Bind(function, name);
  }

 protected:
  // Looks up the subclass's entry points.
  virtual bool BindExports() { return true; }

 private:
  platform::TDynamicLibrary library_;
  std::string moduleFileName_;
};

}  // namespace kiv
