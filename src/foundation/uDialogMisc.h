// The modal one-, two- and three-button message dialogs. Every text comes
// from the caller (mostly from `MessageTexts`); "%%%n" in the message breaks
// the line and "%%%app" in the caption stands for the game title. An empty
// message shows nothing.
#pragma once
#include <cstdint>
#include <string>

namespace kiv {

void ShowOneButtonDialog(const std::string& caption, const std::string& text, const std::string& buttonCaption);
// 1 yes, 0 no or closed otherwise; 1 at once for an empty message.
int32_t ShowTwoButtonDialog(const std::string& caption, const std::string& text, const std::string& yesCaption,
                            const std::string& noCaption);
// 1 yes, 0 no or closed otherwise, -1 cancel; 1 at once for an empty message.
int32_t ShowThreeButtonDialog(const std::string& caption, const std::string& text, const std::string& yesCaption,
                              const std::string& noCaption, const std::string& cancelCaption);

}  // namespace kiv
