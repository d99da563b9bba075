// The system-information library "DLL\SystemInfo.dll": one export "Get"
// that answers text questions about the machine ("OS,Name",
// "MEM,TotalMemory", "DRIVE,Avail,<drive>" ...). An empty answer means
// "unknown"; memory and drive sizes are decimal byte counts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "objects/uDLLObject.h"

namespace kiv {

// "Get": the question (zero-terminated Shift-JIS) and a zero-filled answer
// buffer of kSystemInfoAnswerSize bytes; not 0 when the buffer holds an
// answer.
using TSystemInfoGetProc = int32_t(const char* question, char* answer);
constexpr size_t kSystemInfoAnswerSize = 1024;

class TDllSystemInfo : public TDLLObject {
 public:
  // The answer to a question: the buffer's text up to its first zero byte
  // (all 1024 bytes when the library left none); empty when the library
  // lacks "Get" or answers 0.
  std::string GetInfo(std::string_view question);
  bool HasGet() const { return get_ != nullptr; }

 protected:
  // A library without "Get" still loads; it answers nothing.
  bool BindExports() override;

 private:
  TSystemInfoGetProc* get_ = nullptr;
};

// The process-wide instance: LoadSystemInfoDLL frees the previous one and
// answers whether the new one loaded (it stays, without a module, when it
// did not); FreeSystemInfoDLL frees it at the end.
bool LoadSystemInfoDLL(std::string_view path);
void FreeSystemInfoDLL();
// The instance, or nullptr before the first load and after the free.
TDllSystemInfo* SystemInfoDLL();

}  // namespace kiv
