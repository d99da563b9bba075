// The system-information library "DLL\SystemInfo.dll": one export "Get"
// that answers text questions about the machine.
#pragma once
#include <string_view>

namespace kiv {

// Loads the library (freeing an earlier one); false when it cannot be
// loaded. A library without "Get" loads but answers nothing.
bool LoadSystemInfoDLL(std::string_view path);
void FreeSystemInfoDLL();
bool SystemInfoDLLLoaded();

}  // namespace kiv
