// The outside regular-expression library "DLL\BREGEXP.dll" and the optional
// text-replacement library "DLL\SCRREP.dll", bound by name at start-up.
#pragma once
#include <string>
#include <string_view>

namespace kiv {

// Loads the library and takes its six exports; false (with the reason in
// `error`) when the library or an export is missing.
bool LoadBregExpDLL(std::string_view path, std::string* error = nullptr);
void FreeBregExpDLL();
// False, leaving no binding, when the file is not there; otherwise loads it
// and takes "SRReplace".
bool LoadScriptReplaceDLL(std::string_view path);
void FreeScriptReplaceDLL();

}  // namespace kiv
