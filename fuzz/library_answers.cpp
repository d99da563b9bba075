// The engine's side of the outside libraries on arbitrary answers: a test
// library steered by the input fills the system-information answer buffer
// or a plug-in's parameter block with any bytes (no terminating zeros, huge
// numbers) and answers any result code; the engine reads no byte past the
// buffers and its texts stay within them.
//
// Input: byte 0 picks the library (even: system information, odd: plug-in
// object); bytes 1..4 are the result code; byte 5 the command length for
// the plug-in (doubled, so past the 255 bytes the buffer takes); the rest
// is what the library writes into its buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "WorkingFolderKept.h"
#include "objects/uDllSystemInfo.h"
#include "objects/uScriptObjectDLL.h"
#include "platform/dynlib.h"
#include "platform/files.h"

namespace {

using kiv::fuzz::Check;
using TScriptProc = void(const void* bytes, size_t size, int32_t result);

struct TLibraries {
  TLibraries() {
    // Plug-ins come only from the program folder; the fuzzer's working
    // folder comes back once they are loaded.
    const kiv::fuzz::TWorkingFolderKept workingFolderKept;
    kiv::platform::SetProgramFolder(std::string(KIV_BUILD_DIR) + "/testplugins");
    Check(kiv::LoadSystemInfoDLL("KivTestPlugin.dll"));
    plugin = std::make_unique<kiv::TScriptObjectDLL>("KivTestPlugin.dll");
    object = std::make_unique<kiv::TScriptObjectClass>(plugin.get());
    // The same library once more (the same module) for its steering entry.
    Check(steering.Load("KivTestPlugin.dll") && steering.Bind(script, "KivTestPluginScript"));
  }
  std::unique_ptr<kiv::TScriptObjectDLL> plugin;
  std::unique_ptr<kiv::TScriptObjectClass> object;
  kiv::platform::TDynamicLibrary steering;
  TScriptProc* script = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TLibraries libraries;
  if (size < 6) return 0;
  int32_t result = 0;
  std::memcpy(&result, data + 1, 4);
  const std::string command(2 * size_t(data[5]) + 1, 'c');
  libraries.script(data + 6, size - 6, result);

  if (data[0] % 2 == 0) {
    const std::string answer = kiv::SystemInfoDLL()->GetInfo("DRIVE,Total,C");
    Check(answer.size() <= kiv::kSystemInfoAnswerSize);
    Check(answer.find('\0') == std::string::npos);
    Check(result != 0 || answer.empty());
  } else {
    kiv::TScriptObjectParams params;
    params.SetText(0, command);
    Check(libraries.object->Operate(command, params) == result);
    for (int32_t slot = -1; slot <= kiv::TScriptObjectParams::kSlotCount; ++slot) {
      const std::string text = params.Text(slot);
      Check(text.size() <= kiv::TScriptObjectParams::kTextSize);
      Check(text.find('\0') == std::string::npos);
      (void)params.Integer(slot);
    }
  }
  return 0;
}
