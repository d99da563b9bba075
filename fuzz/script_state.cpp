// Reads arbitrary bytes as the interpreter's saved state: a call stack, and
// the reader's position record with its rules (the recorded script, when it
// is "main.s", exists). What loads must save again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"

namespace {

void InstallSource() {
  static const bool installed = [] {
    kiv::SetScriptFileSource([](std::string_view name, std::string& resolved, std::string* bytes) {
      if (!kiv::SjisSameText(name, "main.s")) return false;
      resolved = "main.s";
      if (bytes != nullptr) *bytes = "@@a\n\\a0\\a1\n@@b\n\\b0\n";
      return true;
    });
    return true;
  }();
  (void)installed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallSource();
  kiv::ClearErrorLog();

  kiv::TMemoryStream input(data, size);
  kiv::TScriptThread thread;
  if (thread.LoadFromStream(&input)) {
    const int64_t used = input.Position();
    kiv::TMemoryStream again;
    if (!thread.SaveToStream(&again) || again.Size() != used) __builtin_trap();
    for (int64_t i = 0; i < used; ++i)
      if (again.Memory()[i] != data[i]) __builtin_trap();
  }

  input.Rewind();
  kiv::TKivReader reader;
  if (reader.LoadFromStream(input)) {
    while (!reader.AtEnd()) reader.ReadStatement();
    kiv::TMemoryStream again;
    reader.SaveToStream(again);
  }
  kiv::ClearErrorLog();
  return 0;
}
