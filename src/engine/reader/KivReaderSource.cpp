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
  Bytes.Text.clear();
  Bytes.InText = false;
  const TScriptFileSource& source = Installed();
  // The engine's own source: the bytes are kept as they were read.
  if (!source) return ReadDataFile(Name, Bytes.File);
  Bytes.File.Stream.reset();
  Bytes.File.InBuffer = false;
  std::string resolved;
  Bytes.InText = source(Name, resolved, &Bytes.Text);
  if (!Bytes.InText) Bytes.Text.clear();
  return Bytes.InText;
}

}  // namespace kiv
