// The "dlg" and "dlgs" objects' commands through the engine's tables, with
// the dialogs played by the test (fake dialogs): what each dialog is shown,
// the results the script reads, the input reset after each, and the
// memo's, font slot's and file dialog's guards.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/support/ScriptThreadFixture.h"
#include "foundation/KivTextDialog.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "objects/types/KivObjectDataHolders.h"
#include "objects/types/KivObjectDataStringList.h"
#include "platform/chosen_files.h"
#include "platform/files.h"
#include "platform/script_forms.h"
#include "support/fakes/fake_dialogs.h"

namespace kiv {
namespace {

using platform::TModalResult;

// Fixture that plays every dialog through TFakeDialogs and adds a list object "names" holding
// three lines.
class DialogCommandsTest : public test::TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    list_ = AddObject(std::make_unique<TKivObjectDataStringList>("names"));
    list_->Lines = {"one", "two", "three"};
  }

  // These helpers check nothing themselves; each test checks Taken, Ints, Strs or Errors as it
  // needs.
  test::TCommandOutcome Dlg(const std::string& statement) { return Command(dlg_, statement); }
  test::TCommandOutcome Dlgs(const std::string& statement) { return Command(dlgs_, statement); }

  platform::TFakeDialogs dialogs;
  // use_ is built from dialogs, so dialogs must be declared first: members are initialised in
  // declaration order.
  platform::TDialogsOverride use_{dialogs};
  TKivObjectDataDialog dlg_{"dlg"};
  TKivObjectDialogs dlgs_{"dlgs"};
  TKivObjectDataStringList* list_ = nullptr;
};

TEST_F(DialogCommandsTest, TextDialogKeepsItsSettingsAndAnswers) {
  // "t", "c" and "l" set the thread's TKivTextDialog title, prompt and maximum length. "p" presets
  // the text the form opens with.
  for (const char* statement : {"t,\"Name\"", "c,\"Who?\"", "p,\"Taro\"", "l,16"})
    ASSERT_TRUE(Dlg(statement).Taken) << statement;
  TKivTextDialog& dialog = *thread->Parts().TextDialog;
  EXPECT_EQ(dialog.Title, "Name");
  EXPECT_EQ(dialog.Prompt, "Who?");
  EXPECT_EQ(dialog.MaxLength, 16);

  std::string typed = "Hanako";
  bool ok = true;
  // The fake checks the preset text and length, types into the form, and presses OK only while ok
  // is true. Here OkClick gives back no value.
  dialogs.textInputDlg = [&](platform::TTextInputDlg& form) {
    EXPECT_EQ(form.Text, "Taro");
    EXPECT_EQ(form.MaxLength, 16);
    form.FormShow();
    form.Text = typed;
    if (ok) {
      EXPECT_FALSE(form.OkClick().has_value());
    }
  };
  // Each "e" resets the input once, counted by input.resets.
  const int resets = input.resets;
  auto outcome = Dlg("e");
  EXPECT_EQ(outcome.Ints[0], 1);
  EXPECT_EQ(outcome.Strs[0], "Hanako");
  EXPECT_EQ(input.resets, resets + 1);

  // Cancelled: 0 and an empty text, while the dialog keeps what was typed.
  ok = false;
  typed = "Jiro";
  dialog.SetText("Taro");
  outcome = Dlg("e");
  EXPECT_EQ(outcome.Ints[0], 0);
  EXPECT_EQ(outcome.Strs[0], "");
  EXPECT_EQ(dialog.Text, "Jiro");

  // "i" empties the text and sets the maximum length back to -1.
  ASSERT_TRUE(Dlg("i").Taken);
  EXPECT_EQ(dialog.Text, "");
  EXPECT_EQ(dialog.MaxLength, -1);
  EXPECT_FALSE(Dlg("x").Taken);
}

TEST_F(DialogCommandsTest, MessageDialogsAndTheirAnswers) {
  // answer is the button index queued for the fake, result is ResultInt[0], and an empty buttons
  // list means no box was shown. For d2, index 0 gives 1 and index 1 gives 0. An empty message
  // shows no box and answers 1. For d3, index 2 (Cancel) gives -1.
  struct TCase {
    const char* statement;
    std::optional<int> answer;  // the button index the player chose
    int result;
    std::vector<std::string> buttons;  // the buttons shown, empty for no box
  } cases[] = {
      {"d2,\"Quit?\",\"\",\"Yes\",\"No\"", 0, 1, {"Yes", "No"}},
      {"d2,\"Quit?\",\"\",\"Yes\",\"No\"", 1, 0, {"Yes", "No"}},
      {"d2,\"\",\"\",\"Yes\",\"No\"", 1, 1, {}},
      // Cancel is argument 3 but placed last.
      {"d3,\"Save?\",\"\",\"Cancel\",\"Yes\",\"No\"", 2, -1, {"Yes", "No", "Cancel"}},
      {"d3,\"Save?\",\"\",\"Cancel\",\"Yes\",\"No\"", 0, 1, {"Yes", "No", "Cancel"}},
      {"d3,\"Save?\",\"\",\"Cancel\",\"Yes\",\"No\"", 1, 0, {"Yes", "No", "Cancel"}},
      {"d,\"Go?\",\"\",\"Go\",\"Stay\"", 1, 0, {"Go", "Stay"}},
      {"d,\"Done\",\"\",\"Fine\"", 0, 1, {"Fine"}},
  };
  for (const TCase& c : cases) {
    const size_t before = dialogs.Asked().size();
    dialogs.QueueAnswer(c.answer);
    const auto outcome = Dlgs(c.statement);
    ASSERT_TRUE(outcome.Taken) << c.statement;
    EXPECT_EQ(outcome.Ints[0], c.result) << c.statement;
    if (c.buttons.empty()) {
      EXPECT_EQ(dialogs.Asked().size(), before) << c.statement;
      // A fresh fake drops the queued answer that no box used, so the next case cannot take it.
      // use_ still refers to the same object.
      dialogs = platform::TFakeDialogs();  // the unused answer goes
      continue;
    }
    ASSERT_EQ(dialogs.Asked().size(), before + 1) << c.statement;
    std::vector<std::string> shown;
    for (const auto& button : dialogs.Asked().back().buttons) shown.push_back(button.caption);
    EXPECT_EQ(shown, c.buttons) << c.statement;
  }
  // d1 shows its text and writes no result.
  Command(dlgs_, "d2,\"\",\"\",\"\",\"\"");  // ResultInt[0] := 1
  const auto outcome = Dlgs("d1,\"Hello\",\"Title\",\"OK\"");
  EXPECT_EQ(outcome.Ints[0], 1);
  EXPECT_EQ(dialogs.Asked().back().caption, "Title");
  EXPECT_EQ(dialogs.Asked().back().text, "Hello");
}

// "t" with one button hides OK and answers 1 either way. With two buttons OK is shown, and the
// answer is 0 unless OK was clicked. The typed text comes back in both cases.
TEST_F(DialogCommandsTest, PlainTextInputWithOneOrTwoButtons) {
  bool accept = false;
  bool okVisible = false;
  dialogs.textInputForm = [&](platform::TTextInputDialogForm& form) {
    EXPECT_EQ(form.Text, "start");
    EXPECT_EQ(form.GroupCaption, "Prompt");
    okVisible = form.OkVisible;
    form.Text = "typed";
    if (accept) form.OkClick();
  };
  auto outcome = Dlgs("t,\"start\",\"Cap\",\"Prompt\",\"Close\"");
  EXPECT_FALSE(okVisible);
  EXPECT_EQ(outcome.Ints[0], 1);  // one button: always 1
  EXPECT_EQ(outcome.Strs[0], "typed");

  outcome = Dlgs("t,\"start\",\"Cap\",\"Prompt\",\"OK\",\"Cancel\"");
  EXPECT_TRUE(okVisible);
  EXPECT_EQ(outcome.Ints[0], 0);
  EXPECT_EQ(outcome.Strs[0], "typed");
  accept = true;
  EXPECT_EQ(Dlgs("t,\"start\",\"Cap\",\"Prompt\",\"OK\",\"Cancel\"").Ints[0], 1);
}

// The "sl" arguments are: list name, caption, group caption, copy caption, OK, Cancel, an editable
// flag, then optional minimum width and height. The fake replaces the text with two lines and sets
// the modal result.
TEST_F(DialogCommandsTest, MemoWritesTheListBackOnlyOnOk) {
  struct TCase {
    const char* statement;
    TModalResult result;
    std::vector<std::string> lines;
    int answer;
  } cases[] = {
      {"sl,\"names\",\"Cap\",\"Group\",\"Copy\",\"OK\",\"Cancel\",1,300,200",
       TModalResult::Ok,
       {"one", "three"},
       1},
      // The player deleted a line and cancelled: the list stays.
      {"sl,\"names\",\"Cap\",\"Group\",\"Copy\",\"OK\",\"Cancel\",1",
       TModalResult::Cancel,
       {"one", "two", "three"},
       0},
      // Read-only: OK changes nothing.
      {"sl,\"names\",\"Cap\",\"Group\",\"\",\"OK\",\"\",0", TModalResult::Ok, {"one", "two", "three"}, 1},
  };
  for (const TCase& c : cases) {
    // The list is restored each case, because the first case rewrites it.
    list_->Lines = {"one", "two", "three"};
    dialogs.memoForm = [&](platform::TKivMemoDialogForm& form) {
      EXPECT_EQ(form.Lines(), (std::vector<std::string>{"one", "two", "three"}));
      EXPECT_EQ(form.GroupCaption, "Group");
      form.Text = "one\r\nthree";
      form.Result = c.result;
    };
    const auto outcome = Dlgs(c.statement);
    EXPECT_EQ(outcome.Ints[0], c.answer) << c.statement;
    EXPECT_EQ(list_->Lines, c.lines) << c.statement;
  }
  // Trailing 300,200 reach the form as its minimum client size, and an empty copy argument leaves
  // CopyCaption empty.
  dialogs.memoForm = [](platform::TKivMemoDialogForm& form) {
    EXPECT_EQ(form.MinClientWidth, 300);
    EXPECT_EQ(form.MinClientHeight, 200);
    EXPECT_TRUE(form.CopyCaption.empty());
  };
  Dlgs("sl,\"names\",\"\",\"\",\"\",\"OK\",\"Cancel\",1,300,200");
  // A name that is no list: logged, the memo shows empty.
  dialogs.memoForm = [](platform::TKivMemoDialogForm& form) { EXPECT_EQ(form.Text, ""); };
  EXPECT_EQ(Dlgs("sl,\"nothing\",\"\",\"\",\"\",\"OK\"").Errors.size(), 1u);
}

// Slots 8 and -1 answer 0 with one error, and no form is shown (formsShown unchanged, and the fake
// fails the test if called). Slot 3 gets its OK caption from the third argument and a preview of
// Width×Height pixels, and slot 0's font name stays untouched.
TEST_F(DialogCommandsTest, FontFormRefusesSlotsTheEngineDoesNotHave) {
  InitFontSlots();
  for (const char* statement : {"f,8", "f,-1"}) {
    const int shown = dialogs.formsShown;
    dialogs.fontForm = [](platform::TFontFormModel&) { ADD_FAILURE() << "no form for a slot out of range"; };
    const auto outcome = Dlgs(statement);
    EXPECT_EQ(outcome.Ints[0], 0) << statement;
    EXPECT_EQ(outcome.Errors.size(), 1u) << statement;
    EXPECT_EQ(dialogs.formsShown, shown);
  }
  const std::string slot0Name = SystemSettings.FontName[0];
  dialogs.fontForm = [](platform::TFontFormModel& form) {
    EXPECT_EQ(form.OkCaption, "Use");
    EXPECT_EQ(form.PreviewWidth * form.PreviewHeight, static_cast<int32_t>(form.Preview.size()));
    form.Result = TModalResult::Ok;
    form.Closed();
  };
  EXPECT_EQ(Dlgs("f,3,\"\",\"Use\",\"\",\"\",16,16").Ints[0], 1);
  EXPECT_EQ(SystemSettings.FontName[0], slot0Name);
  FreeFontSlots();
}

// "c,$FF" opens the dialog on 0xFF. The result is the flag in Ints[0], the colour as an integer in
// Ints[1], and the colour as "$" plus six lowercase hex digits in Strs[0]. On cancel the flag is 0
// and the colour stays 255 ("$0000ff").
TEST_F(DialogCommandsTest, ColourAnswersInWindowsOrder) {
  struct TCase {
    const char* statement;
    bool choose;
    uint32_t chosen;
    int ok, colour;
    const char* text;
  } cases[] = {
      {"c,$FF", true, 0xFF, 1, 255, "$0000ff"},
      {"c,$FF", true, 0x123456, 1, 0x123456, "$123456"},
      {"c,$FF", false, 0, 0, 255, "$0000ff"},
  };
  for (const TCase& c : cases) {
    dialogs.colour = [&](uint32_t& colour) {
      EXPECT_EQ(colour, 0xFFu);
      if (c.choose) colour = c.chosen;
      return c.choose;
    };
    const auto outcome = Dlgs(c.statement);
    EXPECT_EQ(outcome.Ints[0], c.ok);
    EXPECT_EQ(outcome.Ints[1], c.colour);
    EXPECT_EQ(outcome.Strs[0], c.text);
  }
}

// The "s" arguments fill the save request: default name, title, then default extension and filter.
// The fake moves the current folder, and the command restores it. The returned slash path comes
// back with backslashes and is then allowed for script writes. Chosen files are forgotten at both
// ends so no other test sees them.
TEST_F(DialogCommandsTest, FileDialogsGiveAWritablePathAndKeepTheCurrentFolder) {
  platform::ForgetChosenFiles();
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path elsewhere = std::filesystem::temp_directory_path();
  dialogs.file = [&](const platform::TFileDialogRequest& request) -> std::optional<std::string> {
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.title, "Save as");
    EXPECT_EQ(request.filter, "Text|*.txt");
    EXPECT_EQ(request.defaultExtension, "txt");
    std::filesystem::current_path(elsewhere);  // as some dialogs do
    return "/tmp/kiv-dlgs/out.txt";
  };
  auto outcome = Dlgs("s,\"out.txt\",\"Save as\",\"\",\"txt\",\"Text|*.txt\"");
  EXPECT_EQ(outcome.Ints[0], 1);
  EXPECT_EQ(outcome.Strs[0], "\\tmp\\kiv-dlgs\\out.txt");
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_TRUE(platform::ScriptMayWrite(outcome.Strs[0]));

  dialogs.file = [](const platform::TFileDialogRequest& request) -> std::optional<std::string> {
    EXPECT_FALSE(request.save);
    return std::nullopt;
  };
  // A cancelled "o" gives 0 and an empty path.
  outcome = Dlgs("o,\"\",\"\",\"\",\"\",\"\"");
  EXPECT_EQ(outcome.Ints[0], 0);
  EXPECT_EQ(outcome.Strs[0], "");
  platform::ForgetChosenFiles();
}

}  // namespace
}  // namespace kiv
