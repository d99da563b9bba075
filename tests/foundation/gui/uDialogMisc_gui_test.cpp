// The one-, two- and three-button dialogs on the desktop under Xvfb,
// answered as a player would: by the key letters of their captions, by
// Return on the button that has the focus, by Tab, and by the close button.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "KivBuildPaths.h"
#include "foundation/support/SjisLiteral.h"
#include "foundation/uDialogMisc.h"
#include "support/XTools.h"

namespace kiv {
namespace {

using test::ToSjis;

// Runs `act` on the dialog (found by its title) from another thread while
// the dialog runs here. A dialog still open long after is closed, so that a
// failing test does not hang; that counts as not answered.
struct TAnswered {
  int32_t answer = 0;
  bool byPlayer = false;
};

TAnswered AnswerWith(const std::string& title, std::function<int32_t()> show,
                     std::function<void(uint64_t)> act) {
  std::atomic<bool> done{false};
  auto helper = std::async(std::launch::async, [&] {
    const uint64_t id = test::FindWindow(title);
    if (id == 0) return false;
    act(id);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done) return true;
    test::SendCloseRequest(id);
    return false;
  });
  TAnswered result;
  result.answer = show();
  done = true;
  result.byPlayer = helper.get();
  return result;
}

void Press(uint64_t id, const std::string& keys) {
  // A loaded machine may map the form before it handles its events: once
  // it is drawn, the first key is not lost.
  EXPECT_TRUE(test::WaitUntilDrawn(id)) << "the form stayed blank";
  test::RunCommand("xdotool windowfocus --sync " + std::to_string(id) + " key --delay 50 " + keys);
}

class DesktopDialogs : public ::testing::Test {
 protected:
  DesktopDialogs() { ApplicationTitle = "kivform-app"; }
  ~DesktopDialogs() override { ApplicationTitle = "Untitle"; }
  const std::string yes = ToSjis("はい(Y)"), no = ToSjis("いいえ(N)"), cancel = ToSjis("キャンセル(C)");
  // "保存しますか？" and "ソフト" on two lines.
  const std::string text = ToSjis("保存しますか？%%%nソフト");
};

TEST_F(DesktopDialogs, EachFormIsAnsweredByItsKeysAndFocus) {
  struct Case {
    const char* what;
    int buttons;
    std::string keys;  // xdotool key names; "close" closes the form instead
    int32_t expected;
  };
  const Case cases[] = {
      {"one button, its letter", 1, "o", 0},
      {"two buttons, n", 2, "n", 0},
      {"two buttons, N", 2, "shift+n", 0},
      {"two buttons, y", 2, "y", 1},
      {"two buttons, Return on No (the focus)", 2, "Return", 0},
      {"two buttons, Tab to Yes", 2, "Tab Return", 1},
      {"two buttons, closed", 2, "close", 0},
      {"three buttons, y", 3, "y", 1},
      {"three buttons, n", 3, "n", 0},
      {"three buttons, c", 3, "c", -1},
      {"three buttons, other keys do nothing", 3, "x q C", -1},
      {"three buttons, Return on Yes (the focus)", 3, "Return", 1},
      {"three buttons, Tab twice to Cancel", 3, "Tab Tab Return", -1},
      {"three buttons, closed without a button", 3, "close", 0},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The caption holds "%%%app": the title is the application's.
    const std::string caption = "%%%app-" + std::to_string(++serial);
    const std::string title = "kivform-app-" + std::to_string(serial);
    auto show = [&]() -> int32_t {
      if (c.buttons == 1) {
        ShowOneButtonDialog(caption, text, "OK(O)");
        return 0;
      }
      if (c.buttons == 2) return ShowTwoButtonDialog(caption, text, yes, no);
      return ShowThreeButtonDialog(caption, text, yes, no, cancel);
    };
    const TAnswered got = AnswerWith(title, show, [&](uint64_t id) {
      EXPECT_EQ(test::WindowName(id), title);
      if (c.keys == "close")
        test::SendCloseRequest(id);
      else
        Press(id, c.keys);
    });
    EXPECT_TRUE(got.byPlayer) << "the form did not answer";
    EXPECT_EQ(got.answer, c.expected);
  }
}

// The three-button form is 420 x 100 inside; a picture of it is kept beside
// the build for a person to look at.
TEST_F(DesktopDialogs, ThreeButtonFormLayout) {
  const TAnswered got = AnswerWith(
      "kivform-app-layout", [&] { return ShowThreeButtonDialog("%%%app-layout", text, yes, no, cancel); },
      [](uint64_t id) {
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(test::WindowGeometry(id, x, y, width, height));
        EXPECT_EQ(width, 420);
        EXPECT_EQ(height, 100);
        // Once it is drawn, keep its picture.
        EXPECT_TRUE(test::WaitUntilDrawn(id));
        test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_three_button_dialog.png", x, y, width, height);
        Press(id, "c");
      });
  EXPECT_TRUE(got.byPlayer);
  EXPECT_EQ(got.answer, -1);
}

}  // namespace
}  // namespace kiv
