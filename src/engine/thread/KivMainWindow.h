// What the engine asks of the main window: its caption, focus, colour, the
// stop and error screens' lines and the platform window the input device
// reads. The main window (engine/app) implements it; the engine object and
// the script threads reach the window only through it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kiv {

namespace platform {
class TWindow;
}

// A line of the stop or error screen at its place in the window.
struct TStatusText {
  int32_t x = 0;
  int32_t y = 0;
  std::string text;
};

class TKivMainWindow {
 public:
  virtual ~TKivMainWindow() = default;
  virtual void SetCaption(const std::string& sjisCaption) = 0;
  // Whether the window has the keyboard focus.
  virtual bool IsActiveWindow() = 0;
  virtual void Minimize() = 0;
  // Draws the stop or error screen's lines over the presented frame, pale
  // yellow on black, and shows it.
  virtual void DrawStatusTexts(const std::vector<TStatusText>& texts) = 0;
  // The window's background colour, 0xFFRRGGBB (the running thread sets it
  // from its transition layer's colour).
  virtual uint32_t Color() const = 0;
  virtual void SetColor(uint32_t color) = 0;
  // The platform's window the input device reads; nullptr when none.
  virtual platform::TWindow* InputWindow() { return nullptr; }
};

}  // namespace kiv
