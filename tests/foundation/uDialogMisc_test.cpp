// The message dialogs' answers and texts, on the fake dialogs.
#include "foundation/uDialogMisc.h"

#include <gtest/gtest.h>

#include "platform/forms.h"
#include "screens/uExitDialog.h"
#include "support/fakes/fake_dialogs.h"

namespace kiv {
namespace {

class Dialogs : public ::testing::Test {
 protected:
  Dialogs() : override_(fake) { ApplicationTitle = "Game"; }
  ~Dialogs() override { ApplicationTitle = "Untitle"; }
  platform::TFakeDialogs fake;
  platform::TDialogsOverride override_;
};

TEST_F(Dialogs, AnswersByButton) {
  // Button index chosen (or closed / no display) -> answer.
  const std::pair<std::optional<int>, int32_t> two[] = {
      {0, 1}, {1, 0}, {platform::kMessageBoxClosed, 0}, {std::nullopt, 0}};
  for (const auto& [chosen, answer] : two) {
    fake.QueueAnswer(chosen);
    EXPECT_EQ(ShowTwoButtonDialog("", "text", "", ""), answer);
  }
  const std::pair<std::optional<int>, int32_t> three[] = {
      {0, 1}, {1, 0}, {2, -1}, {platform::kMessageBoxClosed, 0}};
  for (const auto& [chosen, answer] : three) {
    fake.QueueAnswer(chosen);
    EXPECT_EQ(ShowThreeButtonDialog("", "text", "", "", ""), answer);
  }
  // The exit dialog: back to the title, quit, cancel; closed is cancel; a
  // box that cannot be shown at all quits.
  const std::pair<std::optional<int>, int32_t> exit[] = {
      {0, 0}, {1, 1}, {2, -1}, {platform::kMessageBoxClosed, -1}, {std::nullopt, 1}};
  for (const auto& [chosen, answer] : exit) {
    fake.QueueAnswer(chosen);
    EXPECT_EQ(ShowExitDialog("", "text", "", "", ""), answer);
  }
}

TEST_F(Dialogs, EmptyMessageShowsNothing) {
  ShowOneButtonDialog("", "", "OK");
  EXPECT_EQ(ShowTwoButtonDialog("", "", "", ""), 1);
  EXPECT_EQ(ShowThreeButtonDialog("", "", "", "", ""), 1);
  EXPECT_EQ(ShowExitDialog("", "", "", "", ""), 1);
  EXPECT_TRUE(fake.Asked().empty());
}

TEST_F(Dialogs, TextsAndDefaultCaptions) {
  fake.QueueAnswer(0);
  ShowThreeButtonDialog("%%%app - save", "one%%%ntwo", "Yes(Y)", "", "Cancel(C)");
  const platform::TMessageBox& box = fake.Asked().back();
  EXPECT_EQ(box.caption, "Game - save");
  EXPECT_EQ(box.text, "one\r\ntwo");
  ASSERT_EQ(box.buttons.size(), 3u);
  EXPECT_EQ(box.buttons[1].caption, "No");
  EXPECT_EQ(box.buttons[0].key, 'Y');
  EXPECT_EQ(box.buttons[1].key, 0);
  EXPECT_TRUE(box.buttons[2].atLeft);
  // Keys are compared with No, then Yes, then Cancel.
  EXPECT_EQ(box.keyOrder, (std::vector<int>{1, 0, 2}));
  ShowOneButtonDialog("", "x", "");
  EXPECT_EQ(fake.Asked().back().caption, "Game");
  EXPECT_EQ(fake.Asked().back().buttons[0].caption, "OK");
  // A caption ending in "(" has no key letter.
  EXPECT_EQ(DialogKeyLetter("Exit("), 0);
  EXPECT_EQ(DialogKeyLetter("Exit(E)"), 'E');
}

// The three forms as laid out: 420 x 100, the message at (8, 8) in
// 409 x 49, the rule at 64, buttons 25 high at 72; per button its default
// caption, place and width; the focus, Tab order and key order.
TEST_F(Dialogs, FormsFollowTheirTable) {
  fake.SetDefaultAnswer(0);
  ShowOneButtonDialog("", "x", "");
  ShowTwoButtonDialog("", "x", "", "");
  ShowThreeButtonDialog("", "x", "", "", "");
  ASSERT_EQ(fake.Asked().size(), 3u);
  struct Form {
    std::vector<std::string> captions;
    std::vector<int> x, width;
    int focus;
    std::vector<int> tabOrder, keyOrder;
  };
  const Form forms[] = {
      {{"OK"}, {312}, {97}, 0, {0}, {}},
      {{"Yes", "No"}, {176, 296}, {113, 113}, 1, {1, 0}, {1, 0}},
      {{"Yes", "No", "Cancel"}, {176, 296, 8}, {113, 113, 113}, 0, {0, 1, 2}, {1, 0, 2}},
  };
  for (size_t f = 0; f < 3; ++f) {
    const platform::TMessageBox& box = fake.Asked()[f];
    const Form& form = forms[f];
    SCOPED_TRACE(f + 1);
    EXPECT_EQ(box.layout.width, 420);
    EXPECT_EQ(box.layout.height, 100);
    EXPECT_EQ(box.layout.labelX, 8);
    EXPECT_EQ(box.layout.labelY, 8);
    EXPECT_EQ(box.layout.labelWidth, 409);
    EXPECT_EQ(box.layout.labelHeight, 49);
    EXPECT_EQ(box.layout.ruleY, 64);
    EXPECT_EQ(box.layout.buttonY, 72);
    EXPECT_EQ(box.layout.buttonHeight, 25);
    EXPECT_EQ(box.layout.fontHeight, 12);
    EXPECT_EQ(box.layout.labelFontHeight, 13);
    ASSERT_EQ(box.buttons.size(), form.captions.size());
    for (size_t b = 0; b < box.buttons.size(); ++b) {
      EXPECT_EQ(box.buttons[b].caption, form.captions[b]);
      EXPECT_EQ(box.buttons[b].x, form.x[b]);
      EXPECT_EQ(box.buttons[b].width, form.width[b]);
    }
    EXPECT_EQ(box.focusButton, form.focus);
    EXPECT_EQ(box.tabOrder, form.tabOrder);
    EXPECT_EQ(box.keyOrder, form.keyOrder);
  }
}

}  // namespace
}  // namespace kiv
