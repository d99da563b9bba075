#include "engine/reader/BRegExpLib.h"

#include <filesystem>
#include <memory>

#include "platform/dynlib.h"

namespace kiv {

namespace {

// The library's compiled-pattern record: its own, released with BRegfree.
struct TBRegexpRecord;

// Pattern, text, end of text, compiled record (in and out), an 80-byte
// message buffer.
using TBRegexpCall = int(const char* pattern, const char* text, const char* textEnd, TBRegexpRecord** record,
                         char* message);
using TBSplitCall = int(const char* pattern, const char* text, const char* textEnd, int limit,
                        TBRegexpRecord** record, char* message);

struct TBregExpDLL {
  platform::TDynamicLibrary library;
  TBRegexpCall* BMatch = nullptr;
  TBRegexpCall* BSubst = nullptr;
  TBRegexpCall* BTrans = nullptr;
  TBSplitCall* BSplit = nullptr;
  void (*BRegfree)(TBRegexpRecord* record) = nullptr;
  const char* (*BRegexpVersion)() = nullptr;

  bool BindExports() {
    return library.BindExports({{BMatch, "BMatch"},
                                {BSubst, "BSubst"},
                                {BTrans, "BTrans"},
                                {BSplit, "BSplit"},
                                {BRegfree, "BRegfree"},
                                {BRegexpVersion, "BRegexpVersion"}});
  }
};

// SRReplace rewrites the zero-terminated text in a 1024-byte buffer.
struct TScriptReplaceDLL {
  platform::TDynamicLibrary library;
  void (*SRReplace)(char* buffer) = nullptr;
};

std::unique_ptr<TBregExpDLL> gBregExp;
std::unique_ptr<TScriptReplaceDLL> gScriptReplace;

}  // namespace

bool LoadBregExpDLL(std::string_view path, std::string* error) {
  FreeBregExpDLL();
  auto dll = std::make_unique<TBregExpDLL>();
  if (!dll->library.Load(path) || !dll->BindExports()) {
    if (error) *error = dll->library.Error();
    return false;
  }
  gBregExp = std::move(dll);
  return true;
}

void FreeBregExpDLL() {
  gBregExp.reset();
}

bool LoadScriptReplaceDLL(std::string_view path) {
  FreeScriptReplaceDLL();
  std::error_code ec;
  if (!std::filesystem::exists(platform::ResolveLibraryPath(path), ec)) return false;
  auto dll = std::make_unique<TScriptReplaceDLL>();
  if (!dll->library.Load(path) || !dll->library.BindExports({{dll->SRReplace, "SRReplace"}})) return false;
  gScriptReplace = std::move(dll);
  return true;
}

void FreeScriptReplaceDLL() {
  gScriptReplace.reset();
}

}  // namespace kiv
