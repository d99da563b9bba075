#include "objects/uDllSystemInfo.h"

#include <memory>

#include "platform/dynlib.h"

namespace kiv {

namespace {

using TGetFunction = int(const char* question, char* answer);

struct TDllSystemInfo {
  platform::TDynamicLibrary library;
  TGetFunction* get = nullptr;
};

std::unique_ptr<TDllSystemInfo> gSystemInfo;

}  // namespace

bool LoadSystemInfoDLL(std::string_view path) {
  FreeSystemInfoDLL();
  auto info = std::make_unique<TDllSystemInfo>();
  if (!info->library.Load(path)) return false;
  // A library without "Get" still loads; it answers nothing.
  info->library.BindExports({{info->get, "Get"}});
  gSystemInfo = std::move(info);
  return true;
}

void FreeSystemInfoDLL() {
  gSystemInfo.reset();
}

bool SystemInfoDLLLoaded() {
  return gSystemInfo != nullptr;
}

}  // namespace kiv
