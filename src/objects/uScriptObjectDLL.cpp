/*
 * Loads a plug-in object library, binds its entry points and passes commands, with a raw parameter
 * block, to objects the library creates. TScriptObjectDLL owns the loaded module. It calls
 * _DLLInitialize once all seven exports are bound, and calls _DLLFinalize when it is destroyed.
 * Each TScriptObjectClass borrows a library pointer: it asks the library for a handle when
 * constructed and hands that handle back when destroyed, so every object must be gone before its
 * library. TScriptObjectParams is the byte block shared with the library, reached through slot
 * accessors that ignore slots outside 0..7.
 */
#include "objects/uScriptObjectDLL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/uMisc_LittleEndian.h"
#include "objects/ObjectsTexts.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace kiv {

namespace {

constexpr size_t kCommandBufferSize = 256;
// A library that cannot be loaded, with its absolute path on a line of its
// own.
constexpr char kNotFoundObjectDLL[] = "Not Found ObjectDLL \r\n(%s)";

// The message formats with their one text field filled in.
std::string FormatMessage(const char* format, const std::string& text) {
  // A first call with no buffer only measures the formatted length; a format error (negative) or
  // an empty result gives an empty message.
  const int length = std::snprintf(nullptr, 0, format, text.c_str());
  if (length <= 0) return std::string();
  // One extra byte for the terminating zero that snprintf writes; the resize below drops it again.
  std::string message(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(message.data(), message.size(), format, text.c_str());
  message.resize(static_cast<size_t>(length));
  return message;
}

bool ValidSlot(int32_t slot) {
  return slot >= 0 && slot < TScriptObjectParams::kSlotCount;
}

}  // namespace

// ---- TScriptObjectParams ---------------------------------------------------

int32_t TScriptObjectParams::Integer(int32_t slot) const {
  if (!ValidSlot(slot)) return 0;
  // Integer slot n sits at byte 4n, so slot 3 is bytes 12..15, read in the block's little-endian
  // layout.
  return GetFixed<int32_t>(Bytes.data() + 4 * static_cast<size_t>(slot));
}

void TScriptObjectParams::SetInteger(int32_t slot, int32_t value) {
  if (ValidSlot(slot)) PutFixed<int32_t>(Bytes.data() + 4 * static_cast<size_t>(slot), value);
}

std::string TScriptObjectParams::Text(int32_t slot) const {
  if (!ValidSlot(slot)) return std::string();
  // Text slot n starts at byte 32 + 256n, so slot 2 starts at byte 544.
  const char* text = reinterpret_cast<const char*>(Bytes.data() + kTextOffset + kTextSize * size_t(slot));
  return std::string(text, strnlen(text, kTextSize));
}

void TScriptObjectParams::SetText(int32_t slot, std::string_view text) {
  if (!ValidSlot(slot)) return;
  uint8_t* target = Bytes.data() + kTextOffset + kTextSize * size_t(slot);
  // A 300-byte text is cut to 255 bytes; the slot is zeroed first so that no tail of an earlier,
  // longer text follows the new terminator.
  const size_t length = std::min(text.size(), kTextSize - 1);
  std::fill(target, target + kTextSize, uint8_t{0});
  std::memcpy(target, text.data(), length);
}

// ---- TScriptObjectDLL -------------------------------------------------------

TScriptObjectDLL::TScriptObjectDLL(std::string_view path) {
  // Plug-ins come with the game: only its own folder is searched.
  const std::optional<std::filesystem::path> file = platform::ResolveGameLibraryPath(path);
  if (!file || !library_.LoadFile(*file)) {
    // When the name did not resolve, the message shows where the game folder maps it, so the
    // player still sees an absolute path.
    const std::filesystem::path shown = file ? *file : platform::MapGamePath(path);
    throw EDLLObjectError(FormatMessage(kNotFoundObjectDLL, platform::Utf8ToSjis(shown.string())));
  }
  moduleFileName_ = platform::Utf8ToSjis(library_.FileName().string());
  if (!library_.BindExports({{dllInitialize_, "_DLLInitialize"},
                             {dllFinalize_, "_DLLFinalize"},
                             {ObjectCreate, "ObjectCreate"},
                             {ObjectDestroy, "ObjectDestroy"},
                             {ObjectInit, "ObjectInit"},
                             {objectTimeMove_, "ObjectTimeMove"},
                             {ObjectOP, "ObjectOP"}})) {
    // Never initialised, so never finalised: the library is only unloaded.
    throw EDLLObjectError(FormatMessage(plugin_texts::kMissingEntryPoint, library_.MissingExport()));
  }
  // Reached only when every export is bound, so the destructor's _DLLFinalize pairs with this
  // call.
  dllInitialize_();
}

TScriptObjectDLL::~TScriptObjectDLL() {
  if (dllFinalize_) dllFinalize_();
  library_.Free();
}

// ---- TScriptObjectClass -----------------------------------------------------

TScriptObjectClass::TScriptObjectClass(TScriptObjectDLL* library) : library_(library) {
  // The returned handle is stored without any check and passed to every later call for this
  // object.
  handle_ = library_->ObjectCreate();
}

TScriptObjectClass::~TScriptObjectClass() {
  library_->ObjectDestroy(handle_);
}

int32_t TScriptObjectClass::Init() {
  return library_->ObjectInit(handle_);
}

int32_t TScriptObjectClass::Operate(std::string_view command, TScriptObjectParams& params) {
  if (command.empty()) return 0;
  std::array<char, kCommandBufferSize> buffer{};
  // Commands longer than 255 bytes are cut. The zero-filled buffer keeps a terminator after them,
  // and the library gets a writable copy rather than the caller's text.
  std::memcpy(buffer.data(), command.data(), std::min(command.size(), buffer.size() - 1));
  return library_->ObjectOP(handle_, buffer.data(), params.Bytes.data());
}

bool TScriptObjectClass::SaveToStream(TStream*) {
  return true;
}

bool TScriptObjectClass::LoadFromStream(TStream*) {
  return true;
}

}  // namespace kiv
