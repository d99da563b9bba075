#include "support/fakes/fake_dialogs.h"

namespace kiv::platform {

std::optional<int> TFakeDialogs::ShowMessageBox(const TMessageBox& box, const TWindow* owner) {
  asked_.push_back(box);
  owners_.push_back(owner);
  if (next_ < answers_.size()) return answers_[next_++];
  return defaultAnswer_;
}

}  // namespace kiv::platform
