// Commands of the "clip" object: the system clipboard's text (Shift-JIS in
// scripts) and pictures, and list objects copied to and from its text.
#include <exception>
#include <string>
#include <vector>

#include "engine/thread/KivObjectCommands.h"
#include "foundation/PackLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivFileIO.h"
#include "objects/types/KivObjectDataStringList.h"
#include "platform/clipboard.h"

namespace kiv {

namespace clip_commands {
namespace {

// The list object of that name in the target thread; nullptr for none or
// another type.
TKivObjectDataStringList* NamedList(TCommandContext& context, size_t k) {
  TKivObjectDataCustom* object = ObjectNamed(TargetThread(context), TextArgument(context, k));
  if (!object || object->TypeCode != otStringList) return nullptr;
  return static_cast<TKivObjectDataStringList*>(object);
}

void CopyText(TCommandContext& context) {
  platform::Clipboard().SetText(TextArgument(context, 1));
}

void PasteText(TCommandContext& context) {
  BeginQuery(context);
  SetResultStr(context, 0, platform::Clipboard().Text());
}

// 2 for a picture, else 1 for text, else 0.
void ContentKind(TCommandContext& context) {
  platform::TClipboard& clipboard = platform::Clipboard();
  const int32_t kind = clipboard.HasImage() ? 2 : clipboard.HasText() ? 1 : 0;
  BeginQuery(context);
  SetResultInt(context, 0, kind);
}

// The entries, each followed by CR LF.
void CopyList(TCommandContext& context) {
  const TKivObjectDataStringList* list = NamedList(context, 1);
  if (!list) return;
  std::string text;
  for (const std::string& line : list->Lines) {
    text += line;
    text += "\r\n";
  }
  platform::Clipboard().SetText(text);
}

void PasteList(TCommandContext& context) {
  TKivObjectDataStringList* list = NamedList(context, 1);
  platform::TClipboard& clipboard = platform::Clipboard();
  if (list && clipboard.HasText()) list->Lines = SplitTextLines(clipboard.Text());
}

// A picture file of the game's data onto the clipboard; a file that does
// not resolve, open or decode does nothing (and reports nothing).
void CopyPicture(TCommandContext& context) {
  const std::string name = TextArgument(context, 1);
  const std::string resolved = ResolvedFileOf(context.Thread, name, false);
  const std::unique_ptr<TMemoryStream> stream = resolved.empty() ? nullptr : OpenDataFileStream(resolved);
  if (!stream) return;
  TARGB8888 image;
  try {
    if (!image.LoadFromStream(stream.get(), resolved)) return;
  } catch (const std::exception&) {
    return;
  }
  const int32_t width = image.Width();
  const int32_t height = image.Height();
  if (width <= 0 || height <= 0) return;
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = image.ScanLine(y);
    pixels.insert(pixels.end(), row, row + width);
  }
  platform::Clipboard().SetImage(width, height, pixels.data());
}

void Accepted(TCommandContext&) {}

constexpr TCommandRow kRows[] = {
    {"ct", CopyText}, {"pt", PasteText}, {"gt", ContentKind}, {"cl", CopyList},
    {"pl", PasteList}, {"cb", CopyPicture}, {"ci", Accepted},
};

}  // namespace
}  // namespace clip_commands

extern constinit const TCommandTable kClipCommands = CommandTable<clip_commands::kRows>();

}  // namespace kiv
