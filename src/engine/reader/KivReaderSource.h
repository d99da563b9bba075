// Where the script reader gets its files. Scripts are data files: a source
// takes a data-file name, finds the file and answers the name it was found
// under (the normalised data path) and, when asked for them, its bytes; it
// answers false when there is no such file. The engine's source reads
// through the data-file layer (packs and the engine's hooks); tests install
// one of their own.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace kiv {

// Bytes is null when only the name is wanted.
using TScriptFileSource =
    std::function<bool(std::string_view Name, std::string& ResolvedName, std::string* Bytes)>;

// The process-wide source the readers use: the data-file layer
// (OpenDataFileStream) unless another one is installed; installing an empty
// source puts the data-file layer back.
void SetScriptFileSource(TScriptFileSource Source);
const TScriptFileSource& ScriptFileSource();

// The name the file is found under; empty when it is not found.
std::string ResolveScriptFile(std::string_view Name);
// The file's bytes; false when it is not found or cannot be read.
bool ReadScriptFile(std::string_view Name, std::string& Bytes);

}  // namespace kiv
