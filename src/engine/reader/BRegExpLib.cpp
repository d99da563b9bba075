#include "engine/reader/BRegExpLib.h"

#include <filesystem>
#include <memory>

#include "platform/dynlib.h"

namespace kiv {

namespace {

struct TBregExpDLL {
  platform::TDynamicLibrary library;
  void* BMatch = nullptr;
  void* BSubst = nullptr;
  void* BTrans = nullptr;
  void* BSplit = nullptr;
  void* BRegfree = nullptr;
  void* BRegexpVersion = nullptr;
};

struct TScriptReplaceDLL {
  platform::TDynamicLibrary library;
  void* SRReplace = nullptr;
};

std::unique_ptr<TBregExpDLL> gBregExp;
std::unique_ptr<TScriptReplaceDLL> gScriptReplace;

}  // namespace

bool LoadBregExpDLL(std::string_view path, std::string* error) {
  FreeBregExpDLL();
  auto dll = std::make_unique<TBregExpDLL>();
  bool ok = dll->library.Load(path);
  ok = ok && (dll->BMatch = dll->library.FindExport("BMatch"));
  ok = ok && (dll->BSubst = dll->library.FindExport("BSubst"));
  ok = ok && (dll->BTrans = dll->library.FindExport("BTrans"));
  ok = ok && (dll->BSplit = dll->library.FindExport("BSplit"));
  ok = ok && (dll->BRegfree = dll->library.FindExport("BRegfree"));
  ok = ok && (dll->BRegexpVersion = dll->library.FindExport("BRegexpVersion"));
  if (!ok) {
    if (error) *error = dll->library.Error();
    return false;
  }
  gBregExp = std::move(dll);
  return true;
}

void FreeBregExpDLL() { gBregExp.reset(); }

bool LoadScriptReplaceDLL(std::string_view path) {
  FreeScriptReplaceDLL();
  std::error_code ec;
  if (!std::filesystem::exists(platform::ResolveLibraryPath(path), ec)) return false;
  auto dll = std::make_unique<TScriptReplaceDLL>();
  if (!dll->library.Load(path) || !(dll->SRReplace = dll->library.FindExport("SRReplace"))) return false;
  gScriptReplace = std::move(dll);
  return true;
}

void FreeScriptReplaceDLL() { gScriptReplace.reset(); }

}  // namespace kiv
