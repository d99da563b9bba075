// The outside Ogg Vorbis decoder "DLL\wuvorbis.dll": its 33 exports, bound
// by name when the engine starts.
#pragma once
#include <string>
#include <string_view>

namespace kiv {

// Loads the library and binds every export; false (with the reason in
// `error`) when the library or one of its exports is missing.
bool LoadVorbisDll(std::string_view path, std::string* error = nullptr);
void FreeVorbisDll();
bool VorbisDllLoaded();

}  // namespace kiv
