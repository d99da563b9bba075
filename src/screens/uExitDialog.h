// The question shown when the player closes the main window: quit, back to
// the title, or cancel.
#pragma once
#include <cstdint>
#include <string>

namespace kiv {

// Caption, question, then the captions of the quit, title and cancel
// buttons. 1 quit, 0 back to the title, -1 cancel or closed otherwise; 1 at
// once when the question is empty.
int32_t ShowExitDialog(const std::string& caption, const std::string& text, const std::string& quitCaption,
                       const std::string& titleCaption, const std::string& cancelCaption);

}  // namespace kiv
