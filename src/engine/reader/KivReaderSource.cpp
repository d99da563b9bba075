#include "engine/reader/KivReaderSource.h"

#include <memory>
#include <utility>

#include "foundation/PackLib.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

namespace {

// The engine's own source: the data-file layer (packs first; loose scripts
// are never read).
bool DataFileScriptSource(std::string_view Name, std::string& ResolvedName, std::string* Bytes) {
  if (!Bytes) {
    ResolvedName = ResolveDataFileName(Name);
    return !ResolvedName.empty();
  }
  std::unique_ptr<TMemoryStream> stream = OpenDataFileStream(Name);
  if (!stream) return false;
  // A file that opens was found under its normalised name.
  ResolvedName = NormaliseDataPath(Name);
  Bytes->assign(reinterpret_cast<const char*>(stream->Memory()), static_cast<size_t>(stream->Size()));
  return true;
}

TScriptFileSource& Source() {
  static TScriptFileSource source = DataFileScriptSource;
  return source;
}

}  // namespace

void SetScriptFileSource(TScriptFileSource NewSource) {
  Source() = NewSource ? std::move(NewSource) : TScriptFileSource(DataFileScriptSource);
}

const TScriptFileSource& ScriptFileSource() {
  return Source();
}

std::string ResolveScriptFile(std::string_view Name) {
  std::string resolved;
  const TScriptFileSource& source = Source();
  if (!source || !source(Name, resolved, nullptr)) resolved.clear();
  return resolved;
}

bool ReadScriptFile(std::string_view Name, TScriptFileBytes& Bytes) {
  Bytes.Stream.reset();
  Bytes.Text.clear();
  const TScriptFileSource& source = Source();
  // The engine's own source: the stream is kept as it was read.
  if (const auto* plain = source.target<bool (*)(std::string_view, std::string&, std::string*)>();
      plain && *plain == DataFileScriptSource) {
    Bytes.Stream = OpenDataFileStream(Name);
    return Bytes.Stream != nullptr;
  }
  std::string resolved;
  if (source && source(Name, resolved, &Bytes.Text)) return true;
  Bytes.Text.clear();
  return false;
}

}  // namespace kiv
