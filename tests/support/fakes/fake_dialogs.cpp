/*
 * Scripted dialogs for tests. Message boxes take queued answers in order and record each box and
 * owner. Each form or chooser runs the test's callback on the model, when one is set, and counts
 * it in formsShown.
 */
#include "support/fakes/fake_dialogs.h"

#include "platform/script_forms.h"

namespace kiv::platform {

std::optional<int> TFakeDialogs::ShowMessageBox(const TMessageBox& box, const TWindow* owner) {
  asked_.push_back(box);
  owners_.push_back(owner);
  // Queued answers are used once each in order; after that every box gets the default, closed
  // unless changed.
  if (next_ < answers_.size()) return answers_[next_++];
  return defaultAnswer_;
}

namespace {

template <class F, class T>
bool Play(const F& player, T& form, int& shown) {
  // With no callback the form counts as not shown: false, and formsShown is unchanged.
  if (!player) return false;
  ++shown;
  player(form);
  return true;
}

}  // namespace

bool TFakeDialogs::ShowTextInputDlg(TTextInputDlg& form, const TWindow*) {
  return Play(textInputDlg, form, formsShown);
}
bool TFakeDialogs::ShowTextInputDialogForm(TTextInputDialogForm& form, const TWindow*) {
  return Play(textInputForm, form, formsShown);
}
bool TFakeDialogs::ShowMemoForm(TKivMemoDialogForm& form, const TWindow*) {
  return Play(memoForm, form, formsShown);
}
bool TFakeDialogs::ShowFontForm(TFontFormModel& form, const TWindow*) {
  return Play(fontForm, form, formsShown);
}
bool TFakeDialogs::ShowPadForm(TPadFormModel& form, const TWindow*) {
  return Play(padForm, form, formsShown);
}
bool TFakeDialogs::ShowStartupForm(TStartupFormModel& form, const TWindow*) {
  return Play(startupForm, form, formsShown);
}
bool TFakeDialogs::ChooseColour(uint32_t& value, const std::string&, const TWindow*) {
  if (!colour) return false;
  ++formsShown;
  // The callback's result becomes the dialog's, so a test can both change the colour and cancel.
  return colour(value);
}
std::optional<std::string> TFakeDialogs::ChooseFile(const TFileDialogRequest& request, const TWindow*) {
  if (!file) return std::nullopt;
  ++formsShown;
  return file(request);
}

// Behaves as Play does, kept inline.
bool TFakeDialogs::ShowListForm(TListFormModel& form, const TWindow*) {
  if (!listForm) return false;
  ++formsShown;
  listForm(form);
  return true;
}

}  // namespace kiv::platform
