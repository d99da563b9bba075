// Dialogs for tests: answers come from a queue and every box asked is kept.
// Install them with platform::TDialogsOverride.
#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/forms.h"

namespace kiv::platform {

class TFakeDialogs : public TDialogs {
 public:
  void QueueAnswer(std::optional<int> answer) { answers_.push_back(answer); }
  // The answer once the queue is empty (closed, unless changed).
  void SetDefaultAnswer(std::optional<int> answer) { defaultAnswer_ = answer; }
  std::optional<int> ShowMessageBox(const TMessageBox& box, const TWindow* owner) override;

  const std::vector<TMessageBox>& Asked() const { return asked_; }
  const std::vector<const TWindow*>& Owners() const { return owners_; }

 private:
  std::vector<std::optional<int>> answers_;
  size_t next_ = 0;
  std::optional<int> defaultAnswer_ = kMessageBoxClosed;
  std::vector<TMessageBox> asked_;
  std::vector<const TWindow*> owners_;
};

}  // namespace kiv::platform
