// Plug-in object libraries: a library named in the game's settings adds one
// kind of script object, whose commands it answers. A library exports seven
// entry points, all with the C calling convention; texts are zero-terminated
// Shift-JIS, and an object is known to the engine by the 32-bit handle the
// library gave it (also on 64-bit systems: a library that keeps pointers
// maps them to handles itself).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/dynlib.h"

namespace kiv {

class TStream;

// A plug-in library that cannot be loaded or lacks an entry point. The
// message is the Shift-JIS text shown to the player.
class EDLLObjectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The parameter block of a command: eight signed 32-bit integers (bytes
// 0..31, little-endian), then eight zero-terminated Shift-JIS texts in
// slots of 256 bytes (bytes 32..2079). The library reads it and may write
// its results into it.
struct TScriptObjectParams {
  static constexpr int32_t kSlotCount = 8;
  static constexpr size_t kTextSize = 256;
  static constexpr size_t kTextOffset = 32;
  static constexpr size_t kSize = kTextOffset + kSlotCount * kTextSize;  // 2080

  std::array<uint8_t, kSize> Bytes{};

  void Clear() { Bytes.fill(0); }
  // Slots outside 0..7 read as 0 and an empty text and take nothing.
  int32_t Integer(int32_t slot) const;
  void SetInteger(int32_t slot, int32_t value);
  // The slot's text up to its first zero byte; all 256 bytes when the
  // library left no zero in it (never the next slot's bytes).
  std::string Text(int32_t slot) const;
  // At most 255 bytes, so that the slot keeps its terminating zero.
  void SetText(int32_t slot, std::string_view text);
};

// The entry points, in the order they are looked up.
using TDLLInitializeProc = void();
using TDLLFinalizeProc = void();
using TObjectCreateProc = uint32_t();
using TObjectDestroyProc = void(uint32_t handle);
using TObjectInitProc = int32_t(uint32_t handle);
// Must be exported; the engine never calls it, so its form is not fixed.
using TObjectTimeMoveProc = void();
// The command in a 256-byte buffer, the parameter block of 2080 bytes; 0
// when the object does not take the command, 1 taken, 2 taken with results
// in the block.
using TObjectOPProc = int32_t(uint32_t handle, char* command, uint8_t* params);

// One plug-in library, loaded from inside the program folder (a name ending
// in ".dll" is looked up as ".so" first).
class TScriptObjectDLL {
 public:
  // Loads the library, finds its seven entry points and calls
  // "_DLLInitialize". Raises EDLLObjectError when the library cannot be
  // loaded ("Not Found ObjectDLL" with its absolute path) or lacks an entry
  // point (named in the message); the library is then unloaded again.
  explicit TScriptObjectDLL(std::string_view path);
  // "_DLLFinalize", then the library is unloaded.
  ~TScriptObjectDLL();
  TScriptObjectDLL(const TScriptObjectDLL&) = delete;
  TScriptObjectDLL& operator=(const TScriptObjectDLL&) = delete;

  // The loaded module's full file name (Shift-JIS).
  const std::string& ModuleFileName() const { return moduleFileName_; }

  TObjectCreateProc* ObjectCreate = nullptr;
  TObjectDestroyProc* ObjectDestroy = nullptr;
  TObjectInitProc* ObjectInit = nullptr;
  TObjectOPProc* ObjectOP = nullptr;

 private:
  platform::TDynamicLibrary library_;
  std::string moduleFileName_;
  TDLLInitializeProc* dllInitialize_ = nullptr;
  TDLLFinalizeProc* dllFinalize_ = nullptr;
  TObjectTimeMoveProc* objectTimeMove_ = nullptr;
};

// One plug-in object: created by the library when the script object is,
// destroyed with it.
class TScriptObjectClass {
 public:
  // The library is not owned and outlives the object.
  explicit TScriptObjectClass(TScriptObjectDLL* library);
  ~TScriptObjectClass();
  TScriptObjectClass(const TScriptObjectClass&) = delete;
  TScriptObjectClass& operator=(const TScriptObjectClass&) = delete;

  // "ObjectInit": its answer goes back to the caller.
  int32_t Init();
  // Hands a command to "ObjectOP" in a zero-filled 256-byte buffer (at most
  // 255 bytes of it, so that a zero follows) with the parameter block; an
  // empty command answers 0 without a call.
  int32_t Operate(std::string_view command, TScriptObjectParams& params);
  // Plug-in objects keep no state in saved games: nothing is written or
  // read, and both answer true.
  bool SaveToStream(TStream* stream);
  bool LoadFromStream(TStream* stream);

  uint32_t Handle() const { return handle_; }
  TScriptObjectDLL* Library() const { return library_; }

 private:
  TScriptObjectDLL* library_;  // not owned
  uint32_t handle_ = 0;
};

}  // namespace kiv
