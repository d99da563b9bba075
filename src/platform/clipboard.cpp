#include "platform/clipboard.h"

#include <SDL.h>

#include "platform/codepage.h"
#include "platform/desktop.h"

namespace kiv::platform {

namespace {

// Text goes through SDL, which owns the game's window (and needs its video
// part started); pictures through GTK, which SDL cannot carry.
class TSystemClipboard final : public TClipboard {
 public:
  bool SetText(std::string_view sjis) override {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(SjisToUtf8(sjis).c_str()) == 0;
  }
  bool HasText() override { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_HasClipboardText() == SDL_TRUE; }
  std::string Text() override {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return std::string();
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return std::string();
    std::string text = Utf8ToSjis(utf8);
    SDL_free(utf8);
    return text;
  }
  bool HasImage() override { return Desktop().ClipboardHasImage(); }
  bool SetImage(int32_t width, int32_t height, const uint32_t* pixels) override {
    return Desktop().ClipboardSetImage(width, height, pixels);
  }
};

TClipboard* gClipboard = nullptr;

}  // namespace

TClipboard& Clipboard() {
  static TSystemClipboard system;
  return gClipboard ? *gClipboard : system;
}

void SetClipboard(TClipboard* clipboard) {
  gClipboard = clipboard;
}

}  // namespace kiv::platform
