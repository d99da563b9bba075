// Dialogs for tests: answers come from a queue and every box asked is kept.
// The script forms and the colour and file dialogs are answered by the
// function the test sets for them, which plays the player on the model;
// without one no form can be shown. Install them with
// platform::TDialogsOverride.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/list_form.h"
#include "platform/script_forms.h"
#include "platform/startup_forms.h"

namespace kiv::platform {

class TFakeDialogs : public TDialogs {
 public:
  void QueueAnswer(std::optional<int> answer) { answers_.push_back(answer); }
  // The answer once the queue is empty (closed, unless changed).
  void SetDefaultAnswer(std::optional<int> answer) { defaultAnswer_ = answer; }
  std::optional<int> ShowMessageBox(const TMessageBox& box, const TWindow* owner) override;

  std::function<void(TTextInputDlg&)> textInputDlg;
  std::function<void(TTextInputDialogForm&)> textInputForm;
  std::function<void(TKivMemoDialogForm&)> memoForm;
  std::function<void(TFontFormModel&)> fontForm;
  std::function<void(TPadFormModel&)> padForm;
  std::function<void(TStartupFormModel&)> startupForm;
  std::function<bool(uint32_t&)> colour;
  std::function<std::optional<std::string>(const TFileDialogRequest&)> file;
  std::function<void(TListFormModel&)> listForm;
  // How many script forms and colour and file dialogs were shown.
  int formsShown = 0;

  bool ShowTextInputDlg(TTextInputDlg& form, const TWindow* owner) override;
  bool ShowTextInputDialogForm(TTextInputDialogForm& form, const TWindow* owner) override;
  bool ShowMemoForm(TKivMemoDialogForm& form, const TWindow* owner) override;
  bool ShowFontForm(TFontFormModel& form, const TWindow* owner) override;
  bool ShowPadForm(TPadFormModel& form, const TWindow* owner) override;
  bool ShowStartupForm(TStartupFormModel& form, const TWindow* owner) override;
  bool ChooseColour(uint32_t& value, const std::string& title, const TWindow* owner) override;
  std::optional<std::string> ChooseFile(const TFileDialogRequest& request, const TWindow* owner) override;
  bool ShowListForm(TListFormModel& form, const TWindow* owner) override;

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
