/*
 * Keeps a script's text-input dialog state, shows it through the platform's text-input form, and
 * writes or reads that state as three WordStrings and an i32. Clear sets the defaults the
 * constructor starts from. Execute builds a fresh form from every field and the fixed dialog texts
 * on each show, so changes made between shows take effect at the next one. SaveToStream first cuts
 * each string to at most 0xFFFF bytes.
 */
#include "foundation/KivTextDialog.h"

#include "foundation/FoundationTexts.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "platform/forms.h"
#include "platform/script_forms.h"

namespace kiv {

namespace {

// The start of the text that fits in a WordString, cut before a two-byte
// character that would not fit whole.
std::string WordStringPart(const std::string& text) {
  // Example: in a 0x10000-byte text whose last two-byte character starts at 0xFFFE, that character
  // ends at 0x10000, past kMax, so the loop stops and the first 0xFFFE bytes are kept.
  constexpr size_t kMax = 0xFFFF;
  if (text.size() <= kMax) return text;
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + SjisCharSize(text, end);
    if (next > kMax) break;
    end = next;
  }
  return text.substr(0, end);
}

}  // namespace

TKivTextDialog::TKivTextDialog(const platform::TWindow* owner) : Owner(owner) {
  Clear();
}

void TKivTextDialog::Clear() {
  Title = text_dialog_texts::kDefaultTitle;
  Prompt = text_dialog_texts::kDefaultPrompt;
  Text.clear();
  MaxLength = -1;
}

bool TKivTextDialog::Execute() {
  platform::TTextInputDlg form;
  form.Caption = Title;
  form.GroupCaption = Title;
  form.Prompt = Prompt;
  form.Text = Text;
  form.MaxLength = MaxLength;
  form.LimitLabelFormat = text_dialog_texts::kLimitLabel;
  form.LengthMessageFormat = text_dialog_texts::kLengthMessage;
  form.ForbiddenMessage = text_dialog_texts::kForbiddenMessage;
  form.NoticeLabel = text_dialog_texts::kNoticeLabel;
  form.ForbiddenLabel = text_dialog_texts::kForbiddenLabel;
  form.OkCaption = text_dialog_texts::kOkButton;
  form.CancelCaption = text_dialog_texts::kCancelButton;
  // Without a given owner the form goes above DialogOwnerWindow. When no form can be shown, Text
  // is left untouched.
  if (!platform::CurrentDialogs().ShowTextInputDlg(form, Owner ? Owner : DialogOwnerWindow)) return false;
  // The edit's text is kept even when the player cancels; only Accepted decides the result.
  Text = form.Text;
  return form.Accepted;
}

bool TKivTextDialog::SaveToStream(TStream* stream) const {
  // A missing stream counts as success, with nothing written.
  if (!stream) return true;
  return WriteWordStringToStream(stream, WordStringPart(Title)) &&
         WriteWordStringToStream(stream, WordStringPart(Prompt)) &&
         WriteWordStringToStream(stream, WordStringPart(Text)) && stream->WriteI32(MaxLength);
}

bool TKivTextDialog::LoadFromStream(TStream* stream) {
  if (!stream) return true;
  // Reads into locals first, so a stream that ends early leaves every field as it was.
  std::string title, prompt, text;
  int32_t maxLength = 0;
  if (!ReadWordStringFromStream(stream, title) || !ReadWordStringFromStream(stream, prompt) ||
      !ReadWordStringFromStream(stream, text) || !stream->ReadI32(maxLength))
    return false;
  Title = std::move(title);
  Prompt = std::move(prompt);
  Text = std::move(text);
  MaxLength = maxLength;
  return true;
}

}  // namespace kiv
