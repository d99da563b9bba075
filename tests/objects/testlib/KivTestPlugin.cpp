// A plug-in object library for the tests, which also answers as a
// system-information library. With KIV_TEST_PLUGIN_LOG set in the
// environment it appends one line per event to that file: its own file
// name and the event ("load", "init", "final", "unload", "create <h>",
// "destroy <h>", "op <h>"), so that calls are seen even after the library
// is gone.
//
// Unsteered, "Get" answers "answer:" + the question; "fill" fills all 1024
// bytes without a zero, "none" writes a text but answers 0. "ObjectOP"
// answers 0 to the command "no"; to any other it writes into the block the
// command's length (integer 0), whether its buffer ends in a zero at byte
// 255 (integer 1), twice the incoming integer 0 (integer 2) and the whole
// 256-byte command buffer (text slot 0), and answers 2.
//
// KivTestPluginScript(bytes, size, result) makes every later "Get" and
// "ObjectOP" copy those bytes over its buffer (as far as the buffer goes)
// and answer the result, until KivTestPluginReset().
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define KIV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t kAnswerSize = 1024;
constexpr size_t kCommandSize = 256;
constexpr size_t kParamsSize = 2080;

[[maybe_unused]] uint32_t gNextHandle = 0x10000;
bool gScripted = false;
std::string gScript;
int32_t gScriptResult = 0;

void Log(const std::string& event) {
  const char* path = std::getenv("KIV_TEST_PLUGIN_LOG");
  if (!path || !*path) return;
  Dl_info info{};
  std::string name = "?";
  if (dladdr(reinterpret_cast<void*>(&Log), &info) && info.dli_fname) {
    name = info.dli_fname;
    name = name.substr(name.rfind('/') + 1);
  }
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s %s\n", name.c_str(), event.c_str());
    std::fclose(file);
  }
}

int32_t Scripted(void* buffer, size_t size) {
  std::memcpy(buffer, gScript.data(), gScript.size() < size ? gScript.size() : size);
  return gScriptResult;
}

[[maybe_unused]] void PutInt(uint8_t* params, int slot, int32_t value) {
  std::memcpy(params + 4 * slot, &value, 4);
}

__attribute__((constructor)) void Loaded() {
  Log("load");
}
__attribute__((destructor)) void Unloaded() {
  Log("unload");
}

}  // namespace

KIV_EXPORT void KivTestPluginScript(const void* bytes, size_t size, int32_t result) {
  gScripted = true;
  gScript.assign(static_cast<const char*>(bytes), size);
  gScriptResult = result;
}

KIV_EXPORT void KivTestPluginReset() {
  gScripted = false;
  gScript.clear();
}

KIV_EXPORT int32_t Get(const char* question, char* answer) {
  if (gScripted) return Scripted(answer, kAnswerSize);
  if (std::strcmp(question, "fill") == 0) {
    std::memset(answer, 'A', kAnswerSize);
    return 1;
  }
  const std::string text = std::string("answer:") + question;
  std::memcpy(answer, text.c_str(), text.size() < kAnswerSize - 1 ? text.size() : kAnswerSize - 1);
  return std::strcmp(question, "none") == 0 ? 0 : 1;
}

#ifndef KIV_OMIT__DLLInitialize
KIV_EXPORT void _DLLInitialize() {
  Log("init");
}
#endif

#ifndef KIV_OMIT__DLLFinalize
KIV_EXPORT void _DLLFinalize() {
  Log("final");
}
#endif

#ifndef KIV_OMIT_ObjectCreate
KIV_EXPORT uint32_t ObjectCreate() {
  const uint32_t handle = gNextHandle++;
  Log("create " + std::to_string(handle));
  return handle;
}
#endif

#ifndef KIV_OMIT_ObjectDestroy
KIV_EXPORT void ObjectDestroy(uint32_t handle) {
  Log("destroy " + std::to_string(handle));
}
#endif

#ifndef KIV_OMIT_ObjectInit
KIV_EXPORT int32_t ObjectInit(uint32_t handle) {
  return static_cast<int32_t>(handle) + 1;
}
#endif

#ifndef KIV_OMIT_ObjectTimeMove
KIV_EXPORT void ObjectTimeMove() {
  Log("timemove");
}
#endif

#ifndef KIV_OMIT_ObjectOP
KIV_EXPORT int32_t ObjectOP(uint32_t handle, char* command, uint8_t* params) {
  Log("op " + std::to_string(handle));
  if (gScripted) return Scripted(params, kParamsSize);
  if (std::strcmp(command, "no") == 0) return 0;
  int32_t incoming = 0;
  std::memcpy(&incoming, params, 4);
  PutInt(params, 0, static_cast<int32_t>(strnlen(command, kCommandSize)));
  PutInt(params, 1, command[kCommandSize - 1] == '\0' ? 1 : 0);
  PutInt(params, 2, incoming * 2);
  std::memcpy(params + 32, command, kCommandSize);
  return 2;
}
#endif
