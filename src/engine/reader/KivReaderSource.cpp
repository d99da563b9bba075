#include "engine/reader/KivReaderSource.h"

#include <memory>
#include <utility>

#include "foundation/PackLib.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

namespace {

// The source a test installed; empty while the engine's own is in use: the
// data-file layer (packs first; loose scripts are never read).
TScriptFileSource& Installed() {
  static TScriptFileSource source;
  return source;
}

}  // namespace

void SetScriptFileSource(TScriptFileSource NewSource) {
  Installed() = std::move(NewSource);
}

std::string ResolveScriptFile(std::string_view Name) {
  const TScriptFileSource& source = Installed();
  if (!source) return ResolveDataFileName(Name);
  std::string resolved;
  if (!source(Name, resolved, nullptr)) resolved.clear();
  return resolved;
}

bool ReadScriptFile(std::string_view Name, TScriptFileBytes& Bytes) {
  Bytes.Stream.reset();
  Bytes.Text.clear();
  const TScriptFileSource& source = Installed();
  // The engine's own source: the stream is kept as it was read.
  if (!source) {
    Bytes.Stream = OpenDataFileStream(Name);
    return Bytes.Stream != nullptr;
  }
  std::string resolved;
  if (source(Name, resolved, &Bytes.Text)) return true;
  Bytes.Text.clear();
  return false;
}

}  // namespace kiv
