/*
 * Installs, for the object's life, a script file source that answers from an in-memory map keyed
 * by the lower-cased name, so any letter case finds a file and resolves to the name it was added
 * under.
 */
#include "engine/support/MemoryScriptFiles.h"

#include "engine/reader/KivReaderSource.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv::test {

TMemoryScriptFiles::TMemoryScriptFiles() {
  SetScriptFileSource([this](std::string_view Name, std::string& Resolved, std::string* Bytes) {
    TFile* file = Find(Name);
    if (file == nullptr) return false;
    Resolved = file->name;
    // Only a lookup that asks for the bytes counts as a read; one with null Bytes only resolves
    // the name.
    if (Bytes != nullptr) {
      *Bytes = file->bytes;
      ++file->reads;
    }
    return true;
  });
}

TMemoryScriptFiles::~TMemoryScriptFiles() {
  // Removing the source here keeps the lambda, which captures this, from outliving the object.
  SetScriptFileSource(nullptr);
}

void TMemoryScriptFiles::Add(const std::string& Name, const std::string& Bytes) {
  // Adding a name again in any case replaces the file and starts its read count at 0.
  files_[SjisAsciiLowerCase(Name)] = TFile{Name, Bytes, 0};
}

int TMemoryScriptFiles::ReadCount(const std::string& Name) const {
  const auto it = files_.find(SjisAsciiLowerCase(Name));
  return it == files_.end() ? 0 : it->second.reads;
}

TMemoryScriptFiles::TFile* TMemoryScriptFiles::Find(std::string_view Name) {
  const auto it = files_.find(SjisAsciiLowerCase(Name));
  return it == files_.end() ? nullptr : &it->second;
}

}  // namespace kiv::test
