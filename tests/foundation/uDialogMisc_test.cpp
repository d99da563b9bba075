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

}  // namespace
}  // namespace kiv
