// The text-input dialog of a script thread: its title, prompt, text and
// byte limit, kept between shows and saved with the game. Execute shows the
// text-input form (platform/script_forms.h) over the main window.
#pragma once
#include <cstdint>
#include <string>

namespace kiv {

class TStream;
namespace platform {
class TWindow;
}

class TKivTextDialog {
 public:
  // The owner is the window the form stays above (not owned); null takes
  // the dialogs' default owner.
  explicit TKivTextDialog(const platform::TWindow* owner = nullptr);

  // The default title and prompt, an empty text, no limit.
  void Clear();
  void SetTitle(const std::string& title) { Title = title; }
  void SetPrompt(const std::string& prompt) { Prompt = prompt; }
  void SetText(const std::string& text) { Text = text; }
  // Bytes; -1 for none.
  void SetMaxLength(int32_t maxLength) { MaxLength = maxLength; }

  // Shows the form: true when the player confirmed with OK. Text takes
  // what the edit holds however the form closed. False, with Text kept,
  // when no form can be shown.
  bool Execute();

  // Title, prompt and text as WordStrings, then the limit (i32). Nothing
  // without a stream; false when the stream fails. A text too long for a
  // WordString is cut at a character boundary (it cannot be entered, but a
  // script can set it).
  bool SaveToStream(TStream* stream) const;
  // Reads what SaveToStream wrote; false, with the dialog unchanged, when
  // the stream ends early.
  bool LoadFromStream(TStream* stream);

  const platform::TWindow* Owner;
  std::string Title;
  std::string Prompt;
  int32_t MaxLength = -1;
  std::string Text;
};

}  // namespace kiv
