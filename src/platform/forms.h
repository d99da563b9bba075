// Modal dialogs of the window system, behind a toolkit-neutral model. Texts
// are Shift-JIS. The dialogs in use can be replaced (tests answer them from
// a queue, tests/support/fakes).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kiv::platform {

class TWindow;

struct TMessageBoxButton {
  std::string caption;
  // The letter that chooses the button from the keyboard (either case); 0
  // for none.
  char key = 0;
  // Placed at the left edge instead of with the others at the right.
  bool atLeft = false;
};

struct TMessageBox {
  std::string caption;
  std::string text;                        // lines separated by CR LF or LF
  std::vector<TMessageBoxButton> buttons;  // one to three, in order of placement
  int focusButton = 0;                     // the button that has the focus first
  // The buttons whose key letters a key press is compared with, in this
  // order; when several match, the last of them is chosen. Empty: every
  // button, in order.
  std::vector<int> keyOrder;
};

// The answer of a box closed without a button.
constexpr int kMessageBoxClosed = -1;

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // Shows the box modally, above the owner when one is given; the index of
  // the button chosen, kMessageBoxClosed when the box was closed otherwise,
  // or nothing when no dialog can be shown (no display).
  virtual std::optional<int> ShowMessageBox(const TMessageBox& box, const TWindow* owner) = 0;
};

// The dialogs of the desktop (GTK).
TDialogs& DesktopDialogs();
// The dialogs in use: the desktop's unless others were installed.
TDialogs& CurrentDialogs();
// Installs dialogs (not owned); nullptr puts the desktop's back.
void SetCurrentDialogs(TDialogs* dialogs);

// Installs dialogs for the life of the object, then puts the earlier ones back.
class TDialogsOverride {
 public:
  explicit TDialogsOverride(TDialogs& dialogs);
  ~TDialogsOverride();
  TDialogsOverride(const TDialogsOverride&) = delete;
  TDialogsOverride& operator=(const TDialogsOverride&) = delete;

 private:
  TDialogs* previous_;
};

}  // namespace kiv::platform
