// The modal one-, two- and three-button message dialogs. Every text comes
// from the caller (mostly from `MessageTexts`); "%%%n" in the message breaks
// the line and "%%%app" in the caption stands for the application title. An
// empty message shows nothing. The owner defaults to the main window.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

namespace platform {
class TWindow;
struct TMessageBoxLayout;
}

// The application title ("Untitle" until the game's title is read).
extern std::string ApplicationTitle;
// The window dialogs stay above when no owner is given (not owned).
extern const platform::TWindow* DialogOwnerWindow;

// The layout the message dialogs share: a 420 x 100 client area, the
// message at (8, 8) in 409 x 49 pixels, a rule at y 64 and the buttons, 25
// pixels high, at y 72, in the dialogs' fonts. Other dialogs of the same
// form start from it.
platform::TMessageBoxLayout MessageDialogLayout();

void ShowOneButtonDialog(const std::string& caption, const std::string& text, const std::string& buttonCaption,
                         const platform::TWindow* owner = nullptr);
// 1 yes, 0 no or closed otherwise; 1 at once for an empty message.
int32_t ShowTwoButtonDialog(const std::string& caption, const std::string& text, const std::string& yesCaption,
                            const std::string& noCaption, const platform::TWindow* owner = nullptr);
// 1 yes, 0 no or closed otherwise, -1 cancel; 1 at once for an empty message.
int32_t ShowThreeButtonDialog(const std::string& caption, const std::string& text, const std::string& yesCaption,
                              const std::string& noCaption, const std::string& cancelCaption,
                              const platform::TWindow* owner = nullptr);

// The key letter of a button caption: the character after its first "(",
// 0 when there is none.
char DialogKeyLetter(std::string_view caption);

}  // namespace kiv
