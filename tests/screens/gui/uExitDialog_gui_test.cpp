// The exit question on the desktop under Xvfb, answered as a player would:
// by the key letter of each button in either case, by Return on Cancel
// (which has the focus), and by the close button.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "KivBuildPaths.h"
#include "foundation/uDialogMisc.h"
#include "platform/codepage.h"
#include "screens/uExitDialog.h"
#include "support/XTools.h"

namespace kiv {
namespace {

// Shows the question titled Title here while another thread finds it and
// plays Keys on it ("close": the close button). A question still open long
// after is closed so that a failing test cannot hang; that is not answered.
struct TAnswer {
  int32_t value = 0;
  bool byPlayer = false;
};

TAnswer Answer(const std::string& title, const std::string& keys) {
  std::atomic<bool> done{false};
  auto player = std::async(std::launch::async, [&] {
    const uint64_t id = test::FindWindow(title);
    if (id == 0) return false;
    if (keys == "close") {
      test::SendCloseRequest(id);
    } else {
      EXPECT_TRUE(test::WaitUntilDrawn(id)) << "the question stayed blank";
      test::RunCommand("xdotool windowfocus --sync " + std::to_string(id) + " key --delay 50 " + keys);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done) return true;
    test::SendCloseRequest(id);
    return false;
  });
  TAnswer answer;
  answer.value =
      ShowExitDialog(title, platform::Utf8ToSjis("終了しますか？%%%n内容は失われます"),
                     platform::Utf8ToSjis("ゲームの終了(Q)"), platform::Utf8ToSjis("タイトルに戻る(T)"),
                     platform::Utf8ToSjis("キャンセル(C)"));
  done = true;
  answer.byPlayer = player.get();
  return answer;
}

TEST(ExitDialogGui, EachKeyLetterAnswers) {
  const struct {
    const char* keys;
    int32_t expected;
  } cases[] = {
      {"q", 1},       {"shift+q", 1}, {"t", 0},
      {"shift+t", 0}, {"c", -1},      {"x Return", -1},  // other letters do nothing; Return presses Cancel
      {"close", -1},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const TAnswer got = Answer("kiv-exit-" + std::to_string(++serial), c.keys);
    EXPECT_TRUE(got.byPlayer) << "the question did not answer";
    EXPECT_EQ(got.value, c.expected);
  }
}

TEST(ExitDialogGui, FormIs420By100) {
  std::atomic<bool> done{false};
  auto player = std::async(std::launch::async, [&] {
    const uint64_t id = test::FindWindow("kiv-exit-layout");
    if (id == 0) return;
    int x = 0, y = 0, width = 0, height = 0;
    EXPECT_TRUE(test::WindowGeometry(id, x, y, width, height));
    EXPECT_EQ(width, 420);
    EXPECT_EQ(height, 100);
    EXPECT_TRUE(test::WaitUntilDrawn(id));
    test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_exit_dialog.png", x, y, width, height);
    test::RunCommand("xdotool windowfocus --sync " + std::to_string(id) + " key c");
    for (int i = 0; i < 1200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) test::SendCloseRequest(id);
  });
  EXPECT_EQ(ShowExitDialog("kiv-exit-layout", "x", "", "", platform::Utf8ToSjis("キャンセル(C)")), -1);
  done = true;
  player.get();
}

}  // namespace
}  // namespace kiv
