// The engine's pseudo-files: pictures of a thread's scene, save-file
// thumbnails and disk files imported by name, served to the data-file layer
// under names beginning with "$$$".
#include "engine/app/KivSystemLib.h"
#include "engine/save/KivSaveData.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "foundation/uMisc_Text.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivGraphicLib.h"
#include "platform/files.h"

namespace kiv {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool HasBmpExtension(std::string_view lower) {
  return lower.size() >= 4 && lower.substr(lower.size() - 4) == ".bmp";
}

// The thread pictures, named before their ".bmp".
const char* const kThreadImagePrefixes[] = {
    "$$$gamethreadimage,",    "$$$systemthreadimage,",    "$$$gamethreadimagez,",
    "$$$systemthreadimagez,", "$$$gamethreadimagecam,",   "$$$systemthreadimagecam,",
};

// The text after a prefix, without the ".bmp" extension when it has one.
std::string Argument(std::string_view name, size_t prefixLength, bool dropExtension) {
  std::string_view rest = name.substr(prefixLength);
  if (dropExtension && rest.size() >= 4) rest.remove_suffix(4);
  return std::string(rest);
}

}  // namespace

bool TKivSystem::VirtualFileExists(const std::string& name) {
  const std::string lower = SjisLowerCase(name);
  if (HasBmpExtension(lower)) {
    for (const char* prefix : kThreadImagePrefixes)
      if (StartsWith(lower, prefix)) return true;
    if (StartsWith(lower, "$$$saveimage,"))
      return platform::GameFileExists("SaveData\\" + Argument(name, 13, true) + "");
  }
  if (StartsWith(lower, "$$$fileimport,")) return platform::GameFileExists(Argument(name, 14, false));
  return false;
}

namespace {

// Field i of a name's comma-separated fields (0 is the prefix), or the
// default when it is missing or not a number.
int64_t Field(const std::vector<std::string>& fields, size_t i, int64_t fallback) {
  if (i >= fields.size()) return fallback;
  return ParseIntegerText(fields[i], 32, false).value_or(fallback);
}

// The scene drawn for the picture is written as a bitmap; then the scene is
// drawn again the usual way, so that the next frame shows what it showed.
std::unique_ptr<TMemoryStream> WriteScene(TKivScript& thread) {
  auto stream = std::make_unique<TMemoryStream>();
  const bool written = thread.Graphic()->WriteScreenBitmap(stream.get());
  thread.DrawScene(false, true, 65535);
  if (!written) return nullptr;
  stream->Rewind();
  return stream;
}

}  // namespace

// A thread's picture: its scene drawn as the name asks and written as a
// bitmap. A save's thumbnail: read from the file's header part alone. An
// imported disk file is read whole. Anything that cannot be made opens as
// nothing.
std::unique_ptr<TMemoryStream> TKivSystem::VirtualFileOpen(const std::string& name) {
  const std::string lower = SjisLowerCase(name);
  const size_t at = lower.find("$$$fileimport,");
  if (at != std::string::npos) {
    std::string bytes;
    if (!platform::ReadGameFile(name.substr(at + 14), bytes)) return nullptr;
    return std::make_unique<TMemoryStream>(bytes.data(), bytes.size());
  }
  if (!HasBmpExtension(lower)) return nullptr;

  const size_t save = lower.find("$$$saveimage,");
  if (save != std::string::npos) {
    const std::string file = name.substr(save + 13, name.size() - 4 - (save + 13));
    TKivSaveData data(static_cast<uint32_t>(SystemSettings.CodeKey));
    if (file.empty() || !data.LoadFromFile("SaveData\\" + file, true, false) || !data.Thumbnail())
      return nullptr;
    auto stream = std::make_unique<TMemoryStream>();
    if (!data.Thumbnail()->SaveToStream(stream.get())) return nullptr;
    stream->Rewind();
    return stream;
  }

  const bool game = StartsWith(lower, "$$$gamethreadimage");
  if (!game && !StartsWith(lower, "$$$systemthreadimage")) return nullptr;
  TKivScript* thread = game ? GameThread.get() : SystemThread.get();
  if (!thread || !thread->Graphic()) return nullptr;
  const std::vector<std::string> fields = SplitText(",", lower.substr(0, lower.size() - 4));
  const std::string_view kind = std::string_view(fields[0]).substr(game ? 18 : 20);
  if (kind.empty()) {
    // Wait icons unless the flag is "0".
    thread->DrawScene(false, fields.size() < 2 || fields[1] != "0", 65535);
  } else if (kind == "z") {
    thread->DrawScene(false, false, static_cast<int32_t>(Field(fields, 1, 65535)));
  } else if (kind == "cam") {
    // The camera's fields are the point shown at the screen's centre, zooms
    // in percent and the angle in degrees.
    const int64_t x = Field(fields, 1, SystemSettings.ScreenWidth / 2);
    const int64_t y = Field(fields, 2, SystemSettings.ScreenHeight / 2);
    const int64_t zoomX = Field(fields, 3, 100), zoomY = Field(fields, 4, 100);
    const int64_t depth = Field(fields, 5, 65535), angle = Field(fields, 6, 0);
    DrawSceneAt(*thread, false, false, static_cast<int32_t>(depth),
                static_cast<float>(x - SystemSettings.ScreenWidth / 2),
                static_cast<float>(y - SystemSettings.ScreenHeight / 2), static_cast<float>(zoomX) / 100.0f,
                static_cast<float>(zoomY) / 100.0f, static_cast<float>(angle) / 360.0f);
  } else {
    return nullptr;
  }
  return WriteScene(*thread);
}

}  // namespace kiv
