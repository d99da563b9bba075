// Where the script reader gets its files. Scripts are data files: a source
// takes a data-file name, finds the file and answers the name it was found
// under (the normalised data path) and, when asked for them, its bytes; it
// answers false when there is no such file. The engine's source reads
// through the data-file layer (packs and the engine's hooks); tests install
// one of their own.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/PackLib.h"

namespace kiv {

// Bytes is null when only the name is wanted.
using TScriptFileSource =
    std::function<bool(std::string_view Name, std::string& ResolvedName, std::string* Bytes)>;

// The process-wide source the readers use: the data-file layer
// (OpenDataFileStream) unless another one is installed; installing an empty
// source puts the data-file layer back.
void SetScriptFileSource(TScriptFileSource Source);

// The name the file is found under; empty when it is not found.
std::string ResolveScriptFile(std::string_view Name);
// A script file's bytes as the source gave them: the data-file layer's
// bytes themselves (a file of megabytes is not copied again, and the room
// of a pack entry's bytes is used again when the same object reads the next
// file), or the text an installed source wrote.
struct TScriptFileBytes {
  TDataFileBytes File;
  std::string Text;
  bool InText = false;
  std::string_view View() const { return InText ? std::string_view(Text) : File.View(); }
  // The same bytes, to be written over (the reader strips a file's lines
  // where they lie).
  char* Data() { return InText ? Text.data() : File.Data(); }
};

// The file's bytes; false when it is not found or cannot be read.
bool ReadScriptFile(std::string_view Name, TScriptFileBytes& Bytes);

}  // namespace kiv
