/*
 * Loads a library only once, but binds its exports again on every Load call.
 */
#include "objects/uDLLObject.h"

#include "platform/codepage.h"

namespace kiv {

bool TDLLObject::Load(std::string_view path) {
  if (!library_.Loaded()) {
    if (!platform::LibraryFileExists(path) || !library_.Load(path)) return false;
    moduleFileName_ = platform::Utf8ToSjis(library_.FileName().string());
  }
  return BindExports();
}

}  // namespace kiv
