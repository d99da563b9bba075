// Modal dialogs of the window system, behind a toolkit-neutral model. Texts
// are Shift-JIS. The dialogs in use can be replaced (tests answer them from
// a queue, tests/support/fakes).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::platform {

class TWindow;
class TTextInputDlg;
class TTextInputDialogForm;
class TKivMemoDialogForm;
class TFontFormModel;
class TListFormModel;
class TPadFormModel;
class TStartupFormModel;
struct TFileDialogRequest;

struct TMessageBoxButton {
  std::string caption;
  // The letter that chooses the button from the keyboard (either case); 0
  // for none.
  char key = 0;
  // Placed at the left edge instead of with the others at the right.
  bool atLeft = false;
  // In a box with a layout: the button's left edge and width in pixels.
  int x = 0;
  int width = 0;
};

// A box placed in pixels the way a form designer places it: its client
// area, the message label, a horizontal rule across the box and one row of
// buttons (each at its own x). Width 0: the toolkit lays the box out.
struct TMessageBoxLayout {
  int width = 0;
  int height = 0;
  int labelX = 0, labelY = 0, labelWidth = 0, labelHeight = 0;
  int ruleY = 0;
  int buttonY = 0;
  int buttonHeight = 0;
  // Faces (Shift-JIS names) and cell heights in pixels of the box's text
  // and of the message; empty or 0: the toolkit's.
  std::string font;
  int fontHeight = 0;
  std::string labelFont;
  int labelFontHeight = 0;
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
  // The order in which Tab moves the focus between the buttons. Empty: the
  // toolkit's order.
  std::vector<int> tabOrder;
  TMessageBoxLayout layout;
};

// A button caption (UTF-8) in the form the toolkit shows a key letter in:
// "&X" marks X ("_X", shown underlined and chosen with Alt+X), "&&" is a
// literal "&" (as is a lone "&" at the end), and an underscore stays text
// ("__").
std::string MnemonicCaption(std::string_view caption);

// The answer of a box closed without a button.
constexpr int kMessageBoxClosed = -1;

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // Shows the box modally, above the owner when one is given; the index of
  // the button chosen, kMessageBoxClosed when the box was closed otherwise,
  // or nothing when no dialog can be shown (no display).
  virtual std::optional<int> ShowMessageBox(const TMessageBox& box, const TWindow* owner) = 0;

  // The script forms (script_forms.h): each shows its model modally above
  // the owner and returns once the form closed, the model holding the
  // answer; false, with the model untouched, when no form can be shown.
  virtual bool ShowTextInputDlg(TTextInputDlg& /*form*/, const TWindow* /*owner*/) { return false; }
  virtual bool ShowTextInputDialogForm(TTextInputDialogForm& /*form*/, const TWindow* /*owner*/) {
    return false;
  }
  virtual bool ShowMemoForm(TKivMemoDialogForm& /*form*/, const TWindow* /*owner*/) { return false; }
  virtual bool ShowFontForm(TFontFormModel& /*form*/, const TWindow* /*owner*/) { return false; }
  // The forms shown before the game (startup_forms.h), the same way; a
  // form without an owner is centred on the screen.
  virtual bool ShowPadForm(TPadFormModel& /*form*/, const TWindow* /*owner*/) { return false; }
  virtual bool ShowStartupForm(TStartupFormModel& /*form*/, const TWindow* /*owner*/) { return false; }
  // The colour dialog with its title (Shift-JIS) starting at `colour`
  // (0x00BBGGRR): true with the chosen colour in `colour` when the player
  // confirmed one.
  virtual bool ChooseColour(uint32_t& /*colour*/, const std::string& /*title*/, const TWindow* /*owner*/) {
    return false;
  }
  // The file-open or file-save dialog: the chosen file's disk path (UTF-8),
  // or nothing when none was chosen. A save over an existing file was
  // confirmed by the player.
  virtual std::optional<std::string> ChooseFile(const TFileDialogRequest& /*request*/, const TWindow* /*owner*/) {
    return std::nullopt;
  }

  // The quick-load form: shows the list form (list_form.h) modally above
  // the owner and returns once it closed; false, with the model untouched,
  // when no form can be shown.
  virtual bool ShowListForm(TListFormModel& /*form*/, const TWindow* /*owner*/) { return false; }
};

// The dialogs of the desktop (GTK).
TDialogs& DesktopDialogs();
// The dialogs in use: the desktop's unless others were installed.
TDialogs& CurrentDialogs();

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
