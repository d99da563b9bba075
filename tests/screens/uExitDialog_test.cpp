// The exit question as the dialog layer is asked it (fake dialogs): texts,
// default captions, key letters, focus and layout.
#include "screens/uExitDialog.h"

#include <gtest/gtest.h>

#include "foundation/uDialogMisc.h"
#include "platform/codepage.h"
#include "platform/forms.h"
#include "support/fakes/fake_dialogs.h"

namespace kiv {
namespace {

class ExitDialog : public ::testing::Test {
 protected:
  ExitDialog() : override_(fake) { ApplicationTitle = "Game"; }
  ~ExitDialog() override { ApplicationTitle = "Untitle"; }
  const platform::TMessageBox& Asked() { return fake.Asked().back(); }
  platform::TFakeDialogs fake;
  platform::TDialogsOverride override_;
};

TEST_F(ExitDialog, TextsAreExpandedInAnyCaseWithCrLfBreaks) {
  fake.QueueAnswer(2);
  EXPECT_EQ(ShowExitDialog("%%%APP end", "one%%%Ntwo%%%nthree %%%App", "Quit %%%app(Q)", "", ""), -1);
  const platform::TMessageBox& box = Asked();
  EXPECT_EQ(box.caption, "Game end");
  EXPECT_EQ(box.text, "one\r\ntwo\r\nthree Game");
  ASSERT_EQ(box.buttons.size(), 3u);
  // Title, quit, cancel from left to right; empty captions fall back.
  EXPECT_EQ(box.buttons[0].caption, "No");
  EXPECT_EQ(box.buttons[1].caption, "Quit Game(Q)");
  EXPECT_EQ(box.buttons[2].caption, "Cancel");
  // An empty caption is the application title.
  fake.QueueAnswer(2);
  ShowExitDialog("", "x", "", "", "");
  EXPECT_EQ(Asked().caption, "Game");
}

TEST_F(ExitDialog, KeyLettersFocusAndLayout) {
  fake.QueueAnswer(1);
  const std::string title = platform::Utf8ToSjis("タイトルに戻る(T)"),
                    quit = platform::Utf8ToSjis("ゲームの終了(e)"),
                    cancel = platform::Utf8ToSjis("キャンセル");
  EXPECT_EQ(ShowExitDialog("", "x", quit, title, cancel), 1);
  const platform::TMessageBox& box = Asked();
  EXPECT_EQ(box.buttons[0].key, 'T');
  EXPECT_EQ(box.buttons[1].key, 'e');
  EXPECT_EQ(box.buttons[2].key, 0);  // no "(": no key
  EXPECT_EQ(box.focusButton, 2);     // Cancel has the focus
  EXPECT_EQ(box.keyOrder, (std::vector<int>{2, 1, 0}));
  const int x[] = {8, 184, 304};
  for (size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(box.buttons[b].x, x[b]);
    EXPECT_EQ(box.buttons[b].width, 113);
  }
  const platform::TMessageBoxLayout& layout = box.layout;
  EXPECT_EQ(layout.width, 420);
  EXPECT_EQ(layout.height, 100);
  EXPECT_EQ(layout.labelX, 8);
  EXPECT_EQ(layout.labelY, 0);
  EXPECT_EQ(layout.labelWidth, 409);
  EXPECT_EQ(layout.labelHeight, 65);
  EXPECT_EQ(layout.ruleY, 64);
  EXPECT_EQ(layout.buttonY, 72);
  EXPECT_EQ(layout.buttonHeight, 25);
}

}  // namespace
}  // namespace kiv
