/*
 * Keeps one process-wide script-file source callback, replaced with SetScriptFileSource, and
 * answers name lookups and file reads through it. With no source set, or when it returns false, a
 * lookup gives an empty name and a read fails.
 */
#include "engine/KivReaderSource.h"

#include <utility>

namespace kiv {

namespace {

// A function-local static is built on first use, so it exists whichever caller reaches it first.
TScriptFileSource& Source() {
  static TScriptFileSource source;
  return source;
}

}  // namespace

void SetScriptFileSource(TScriptFileSource NewSource) {
  Source() = std::move(NewSource);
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

bool ReadScriptFile(std::string_view Name, std::string& Bytes) {
  Bytes.clear();
  std::string resolved;
  const TScriptFileSource& source = Source();
  if (source && source(Name, resolved, &Bytes)) return true;
  // A failed source may have filled part of Bytes, so it is cleared again before the false return.
  Bytes.clear();
  return false;
}

}  // namespace kiv
