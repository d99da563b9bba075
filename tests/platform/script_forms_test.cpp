// The script forms' models without a display: what typing lets into an
// edit, the text-input form's tests at OK, the memo's lines and layout,
// and file-dialog filters.
#include "platform/script_forms.h"

#include <gtest/gtest.h>

#include "platform/chosen_files.h"
#include "platform/files.h"

namespace kiv::platform {
namespace {

// "あ" in UTF-8 (two Shift-JIS bytes), "한" and "😀" (no Shift-JIS form).
const std::string kA = "\xE3\x81\x82";
const std::string kHangul = "\xED\x95\x9C";
const std::string kEmoji = "\xF0\x9F\x98\x80";

TEST(AcceptTypedText, KeepsWhatHasAShiftJisFormAndFitsTheLimit) {
  struct TCase {
    std::string typed;
    size_t current, limit;
    std::string accepted;
  } cases[] = {
      {"abc", 0, 16, "abc"},
      {kA, 14, 16, kA},                                // exactly at the limit
      {kA, 15, 16, ""},                                // a two-byte character would pass it
      {"a", 15, 16, "a"},                              // one byte still fits
      {"a" + kA + "b", 14, 16, "a"},                   // typing stops at the first that does not fit
      {kHangul + "x" + kEmoji + kA, 0, 16, "x" + kA},  // characters without a form are dropped
      {kEmoji, 0, 16, ""},
      {std::string(70000, 'z'), 0, kMaxEditBytes, std::string(kMaxEditBytes, 'z')},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(AcceptTypedText(c.typed, c.current, c.limit), c.accepted) << c.typed.substr(0, 20);
}

TTextInputDlg Form(int32_t maxLength, const std::string& text) {
  TTextInputDlg form;
  form.MaxLength = maxLength;
  form.Text = text;
  form.LimitLabelFormat = "max %d (%d)";
  form.LengthMessageFormat = "too long %d/%d";
  form.ForbiddenMessage = "forbidden";
  return form;
}

TEST(TextInputDlg, LimitLabelAndEditLimit) {
  TTextInputDlg form = Form(16, "");
  form.Accepted = true;
  form.FormShow();
  EXPECT_FALSE(form.Accepted);
  EXPECT_EQ(form.LimitLabel, "max 16 (8)");
  EXPECT_EQ(form.EditLimit(), 16u);
  TTextInputDlg unlimited = Form(-1, "");
  unlimited.FormShow();
  EXPECT_EQ(unlimited.LimitLabel, "");
  // No limit of the script's: still no more than a saved text holds.
  EXPECT_EQ(unlimited.EditLimit(), size_t{kMaxEditBytes});
}

TEST(TextInputDlg, OkTestsLengthThenCharacters) {
  const std::string eightWide =
      "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD";  // 16 bytes
  struct TCase {
    int32_t maxLength;
    std::string text;
    std::optional<std::string> message;
  } cases[] = {
      {16, eightWide, std::nullopt},
      {16, eightWide + "a", "too long 16/8"},
      {16, "a,b", "forbidden"},
      {16, "a\tb", "forbidden"},
      {16, "{x}", "forbidden"},
      {16, "\"", "forbidden"},
      {16, "a\\b", "forbidden"},
      // "ソ" ends in the byte of "\": one character, which passes.
      {16, "\x83\x5C", std::nullopt},
      {-1, std::string(kMaxEditBytes, 'x'), std::nullopt},
      // Without a limit a text still has to fit where it is saved.
      {-1, std::string(kMaxEditBytes + 1, 'x'), "too long 65535/32767"},
      {0, "", std::nullopt},
      {0, "a", "too long 0/0"},
  };
  for (const TCase& c : cases) {
    TTextInputDlg form = Form(c.maxLength, c.text);
    form.FormShow();
    EXPECT_EQ(form.OkClick(), c.message) << c.maxLength << " " << c.text.substr(0, 20);
    EXPECT_EQ(form.Accepted, !c.message.has_value());
  }
}

TEST(MemoForm, LinesAndLayout) {
  TKivMemoDialogForm form;
  form.SetLines({"one", "", "three"});
  EXPECT_EQ(form.Text, "one\r\n\r\nthree");
  EXPECT_EQ(form.Lines(), (std::vector<std::string>{"one", "", "three"}));
  form.Text = "a\nb\r\nc\r\n";
  EXPECT_EQ(form.Lines(), (std::vector<std::string>{"a", "b", "c"}));
  form.Text = "";
  EXPECT_TRUE(form.Lines().empty());

  const auto layout = TKivMemoDialogForm::FormResize(600, 400);
  EXPECT_EQ(layout.group.x, 8);
  EXPECT_EQ(layout.group.width, 584);
  EXPECT_EQ(layout.group.height, 344);
  EXPECT_EQ(layout.copy.y, 368);
  EXPECT_EQ(layout.ok.x, 322);
  EXPECT_EQ(layout.cancel.x, 466);
}

TEST(FileFilter, DescriptionsAndPatterns) {
  const auto filters = ParseFileFilter("Text|*.txt; *.log|All files|*.*|Broken|");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].name, "Text");
  EXPECT_EQ(filters[0].patterns, (std::vector<std::string>{"*.txt", "*.log"}));
  EXPECT_EQ(filters[1].patterns, (std::vector<std::string>{"*.*"}));
  EXPECT_TRUE(ParseFileFilter("").empty());
}

TEST(ChosenFiles, AChosenFileOutsideTheProgramFolderMayBeWritten) {
  ForgetChosenFiles();
  const std::string outside = "\\tmp\\kiv-chosen\\save.txt";
  EXPECT_FALSE(ScriptMayWrite(outside));
  RememberChosenFile("/tmp/kiv-chosen/./save.txt");
  EXPECT_TRUE(ScriptMayWrite(outside));
  EXPECT_TRUE(ScriptMayWrite("/tmp/kiv-chosen/save.txt"));
  EXPECT_FALSE(ScriptMayWrite("\\tmp\\kiv-chosen\\other.txt"));
  EXPECT_TRUE(ScriptMayWrite("inside.txt"));
  ForgetChosenFiles();
  EXPECT_FALSE(ScriptMayWrite(outside));
}

}  // namespace
}  // namespace kiv::platform
