// The script's text dialog: its defaults, what Execute hands the form and
// takes back, and its saved state.
#include "foundation/KivTextDialog.h"

#include <gtest/gtest.h>

#include "foundation/FoundationTexts.h"
#include "foundation/uMisc_Stream.h"
#include "support/fakes/fake_dialogs.h"

namespace kiv {
namespace {

TEST(KivTextDialog, ClearGivesTheDefaults) {
  TKivTextDialog dialog;
  dialog.SetTitle("t");
  dialog.SetPrompt("p");
  dialog.SetText("x");
  dialog.SetMaxLength(4);
  dialog.Clear();
  EXPECT_EQ(dialog.Title, text_dialog_texts::kDefaultTitle);
  EXPECT_EQ(dialog.Prompt, text_dialog_texts::kDefaultPrompt);
  EXPECT_EQ(dialog.Text, "");
  EXPECT_EQ(dialog.MaxLength, -1);
}

TEST(KivTextDialog, ExecuteFillsTheFormAndTakesTheTextHoweverItCloses) {
  platform::TFakeDialogs dialogs;
  platform::TDialogsOverride use(dialogs);
  TKivTextDialog dialog;
  dialog.SetTitle("Name");
  dialog.SetPrompt("Your name?");
  dialog.SetText("Taro");
  dialog.SetMaxLength(16);

  dialogs.textInputDlg = [](platform::TTextInputDlg& form) {
    EXPECT_EQ(form.Caption, "Name");
    EXPECT_EQ(form.GroupCaption, "Name");
    EXPECT_EQ(form.Prompt, "Your name?");
    EXPECT_EQ(form.Text, "Taro");
    EXPECT_EQ(form.MaxLength, 16);
    form.FormShow();
    form.Text = "Hanako";
    EXPECT_FALSE(form.OkClick().has_value());
  };
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Text, "Hanako");

  dialogs.textInputDlg = [](platform::TTextInputDlg& form) {
    form.FormShow();
    form.Text = "Jiro";
    form.CancelClick();
  };
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Text, "Jiro");

  // No form can be shown: nothing changes.
  dialogs.textInputDlg = nullptr;
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Text, "Jiro");
}

TEST(KivTextDialog, SavedStateRoundTrips) {
  TKivTextDialog dialog;
  dialog.SetTitle("");
  dialog.SetPrompt("\x93\xFC\x97\xCD");  // 入力
  dialog.SetText("abc");
  dialog.SetMaxLength(-1);
  TMemoryStream stream;
  ASSERT_TRUE(dialog.SaveToStream(&stream));
  // Title (empty), prompt, text as a u16 length and the bytes, then the
  // limit.
  const std::string expected(
      "\0\0"
      "\x04\0\x93\xFC\x97\xCD"
      "\x03\0abc"
      "\xFF\xFF\xFF\xFF",
      2 + 6 + 5 + 4);
  ASSERT_EQ(stream.Size(), static_cast<int64_t>(expected.size()));
  std::string bytes(expected.size(), '\0');
  stream.SetPosition(0);
  ASSERT_EQ(stream.Read(bytes.data(), bytes.size()), bytes.size());
  EXPECT_EQ(bytes, expected);

  TKivTextDialog loaded;
  stream.SetPosition(0);
  ASSERT_TRUE(loaded.LoadFromStream(&stream));
  EXPECT_EQ(loaded.Title, "");
  EXPECT_EQ(loaded.Prompt, dialog.Prompt);
  EXPECT_EQ(loaded.Text, "abc");
  EXPECT_EQ(loaded.MaxLength, -1);

  // A stream that ends early leaves the dialog as it was.
  TMemoryStream cut;
  cut.Write(expected.data(), expected.size() - 2);
  cut.SetPosition(0);
  TKivTextDialog kept;
  EXPECT_FALSE(kept.LoadFromStream(&cut));
  EXPECT_EQ(kept.Title, text_dialog_texts::kDefaultTitle);
  EXPECT_EQ(kept.MaxLength, -1);
}

TEST(KivTextDialog, AnOverlongTextIsSavedCutAtACharacter) {
  TKivTextDialog dialog;
  // 0xFFFE single bytes, then a two-byte character that would pass the
  // length a saved text holds.
  dialog.SetText(std::string(0xFFFE, 'a') + "\x82\xA0");
  TMemoryStream stream;
  ASSERT_TRUE(dialog.SaveToStream(&stream));
  TKivTextDialog loaded;
  stream.SetPosition(0);
  ASSERT_TRUE(loaded.LoadFromStream(&stream));
  EXPECT_EQ(loaded.Text, std::string(0xFFFE, 'a'));
}

}  // namespace
}  // namespace kiv
