#include "objects/uDllSystemInfo.h"

#include <array>
#include <cstring>
#include <memory>

namespace kiv {

namespace {

std::unique_ptr<TDllSystemInfo> gSystemInfo;

}  // namespace

bool TDllSystemInfo::BindExports() {
  GetProc("Get", get_);
  return true;
}

std::string TDllSystemInfo::GetInfo(std::string_view question) {
  if (!get_) return std::string();
  const std::string text(question);  // zero-terminated for the library
  std::array<char, kSystemInfoAnswerSize> answer{};
  if (get_(text.c_str(), answer.data()) == 0) return std::string();
  // The library may fill the whole buffer without a terminating zero.
  return std::string(answer.data(), strnlen(answer.data(), answer.size()));
}

bool LoadSystemInfoDLL(std::string_view path) {
  FreeSystemInfoDLL();
  gSystemInfo = std::make_unique<TDllSystemInfo>();
  return gSystemInfo->Load(path);
}

void FreeSystemInfoDLL() {
  gSystemInfo.reset();
}

TDllSystemInfo* SystemInfoDLL() {
  return gSystemInfo.get();
}

}  // namespace kiv
