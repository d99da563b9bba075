// The system clipboard as scripts use it: text (Shift-JIS inside the engine,
// UTF-8 on the clipboard) and pictures. The clipboard in use can be replaced
// (tests hand in one held in memory, tests/support/fakes).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::platform {

class TClipboard {
 public:
  virtual ~TClipboard() = default;

  // Puts the text on the clipboard in place of what it held; false when
  // there is no clipboard to put it on.
  virtual bool SetText(std::string_view sjis) = 0;
  // Whether the clipboard holds text, and that text (empty when none).
  virtual bool HasText() = 0;
  virtual std::string Text() = 0;
  // Whether the clipboard holds a picture.
  virtual bool HasImage() = 0;
  // Puts a picture on the clipboard: Width x Height pixels 0xAARRGGBB, rows
  // top to bottom without gaps. False for an empty picture or when there is
  // no clipboard.
  virtual bool SetImage(int32_t width, int32_t height, const uint32_t* pixels) = 0;
};

// The clipboard in use: the system's (text through the window layer's SDL,
// pictures through GTK) unless one was set.
TClipboard& Clipboard();
// Uses another clipboard (not owned) until it is set back to nullptr.
void SetClipboard(TClipboard* clipboard);

}  // namespace kiv::platform
