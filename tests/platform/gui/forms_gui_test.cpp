// Message boxes under Xvfb, answered through the keyboard and the close
// button as a player would.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "KivBuildPaths.h"
#include "foundation/uDialogMisc.h"
#include "platform/codepage.h"
#include "platform/forms.h"
#include "platform/window.h"
#include "support/XTools.h"

namespace kiv::platform {
namespace {

// A three-button box with Japanese text: はい(Y) / いいえ(N) / キャンセル(C),
// "保存しますか？" over two lines.
TMessageBox ThreeButtonBox(const std::string& caption) {
  TMessageBox box;
  box.caption = caption + "\x8A\x6D\x94\x46";  // + 確認
  box.text =
      "\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48\r\n\x83\x5C\x83\x74\x83\x67";  // 保存しますか？
                                                                                               // / ソフト
  box.buttons = {{"\x82\xCD\x82\xA2(Y)", 'Y'},
                 {"\x82\xA2\x82\xA2\x82\xA6(N)", 'N'},
                 {"\x83\x4C\x83\x83\x83\x93\x83\x5A\x83\x8B(C)", 'C', true}};
  box.keyOrder = {1, 0, 2};
  return box;
}

// Runs `act` on the dialog's window (found by its caption) from another
// thread while the dialog runs here; the dialog's answer. A dialog still
// open a minute after is closed, so that a failing test does not hang.
template <class F>
std::optional<int> AnswerWith(const TMessageBox& box, const std::string& caption, const TWindow* owner,
                              F act) {
  std::atomic<bool> answered{false};
  auto helper = std::async(std::launch::async, [&] {
    uint64_t id = test::FindWindow(caption);
    if (id == 0) return id;
    act(id);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!answered && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!answered) test::SendCloseRequest(id);
    return id;
  });
  auto answer = DesktopDialogs().ShowMessageBox(box, owner);
  answered = true;
  EXPECT_NE(helper.get(), 0u) << "the dialog never appeared";
  return answer;
}

// Once the box is drawn its keys are taken (a box just mapped may not be
// handling its events yet).
void Press(uint64_t id, const std::string& key) {
  EXPECT_TRUE(test::WaitUntilDrawn(id)) << "the box stayed blank";
  test::RunCommand("xdotool windowfocus --sync " + std::to_string(id) + " key " + key);
}

TEST(MessageBox, ThreeButtonBoxWithJapaneseTextIsAnsweredByKey) {
  const std::string caption = "kivdlg-keys";
  auto box = ThreeButtonBox(caption);
  EXPECT_EQ(AnswerWith(box, caption, nullptr,
                       [](uint64_t id) {
                         EXPECT_EQ(test::WindowName(id), "kivdlg-keys確認");
                         EXPECT_TRUE(test::WaitUntilDrawn(id)) << "the box stayed blank";
                         int x = 0, y = 0, w = 0, h = 0;
                         ASSERT_TRUE(test::WindowGeometry(id, x, y, w, h));
                         test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_message_box.png", x, y, w, h);
                         Press(id, "n");
                       }),
            1);
  // Each later box has a caption of its own: the window of the box before
  // may still exist for a moment and must not be the one found.
  EXPECT_EQ(AnswerWith(ThreeButtonBox(caption + "2"), caption + "2", nullptr,
                       [](uint64_t id) { Press(id, "shift+y"); }),
            0);
  EXPECT_EQ(
      AnswerWith(ThreeButtonBox(caption + "3"), caption + "3", nullptr, [](uint64_t id) { Press(id, "c"); }),
      2);
}

TEST(MessageBox, ReturnChoosesTheButtonWithTheFocusAndKeysWithoutLettersDoNothing) {
  const std::string caption = "kivdlg-focus";
  auto box = ThreeButtonBox(caption);
  box.focusButton = 1;
  EXPECT_EQ(AnswerWith(box, caption, nullptr, [](uint64_t id) { Press(id, "x q Return"); }), 1);
}

TEST(MessageBox, AKeyOfTwoButtonsChoosesTheLastInKeyOrder) {
  const std::string caption = "kivdlg-twice";
  TMessageBox box;
  box.caption = caption;
  box.text = "same letter";
  box.buttons = {{"Yes(A)", 'A'}, {"No(A)", 'a'}};
  box.keyOrder = {1, 0};
  EXPECT_EQ(AnswerWith(box, caption, nullptr, [](uint64_t id) { Press(id, "a"); }), 0);
}

TEST(MessageBox, ClosingTheBoxIsItsOwnAnswer) {
  const std::string caption = "kivdlg-close";
  auto box = ThreeButtonBox(caption);
  EXPECT_EQ(AnswerWith(box, caption, nullptr, [](uint64_t id) { test::SendCloseRequest(id); }),
            kMessageBoxClosed);
}

// A button as GTK shows it: the text the player reads (without the marks of
// its key letter) and the key letter GTK answers with Alt.
struct TShownButton {
  std::string text;  // UTF-8
  guint mnemonic = GDK_KEY_VoidSymbol;
};

void CollectButtons(GtkWidget* widget, std::vector<TShownButton>& buttons) {
  if (GTK_IS_BUTTON(widget)) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (GTK_IS_LABEL(child))
      buttons.push_back(
          {gtk_label_get_text(GTK_LABEL(child)), gtk_label_get_mnemonic_keyval(GTK_LABEL(child))});
    return;
  }
  if (!GTK_IS_CONTAINER(widget)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child; child = child->next) CollectButtons(GTK_WIDGET(child->data), buttons);
  g_list_free(children);
}

// The buttons of the box with this title, read on the thread that runs the
// box (GTK is not to be touched from another); empty when it does not
// answer in time.
std::vector<TShownButton> ShownButtons(const std::string& title) {
  struct TRequest {
    std::string title;
    std::promise<std::vector<TShownButton>> buttons;
  };
  auto request = std::make_shared<TRequest>();
  request->title = title;
  auto buttons = request->buttons.get_future();
  g_idle_add(
      [](gpointer data) -> gboolean {
        std::unique_ptr<std::shared_ptr<TRequest>> owned(static_cast<std::shared_ptr<TRequest>*>(data));
        TRequest& r = **owned;
        std::vector<TShownButton> found;
        GList* windows = gtk_window_list_toplevels();
        for (GList* window = windows; window; window = window->next) {
          const char* shownTitle = gtk_window_get_title(GTK_WINDOW(window->data));
          if (shownTitle && r.title == shownTitle) CollectButtons(GTK_WIDGET(window->data), found);
        }
        g_list_free(windows);
        r.buttons.set_value(std::move(found));
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<TRequest>(request));
  if (buttons.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return {};
  return buttons.get();
}

// The exit question's buttons: their key letters are underlined, not shown
// as "&", and Alt with the letter chooses the button.
TEST(MessageBox, KeyLettersAreShownAsMnemonicsAndAnswerWithAlt) {
  const struct {
    const char* what;
    const char* keys;
    int answer;
  } cases[] = {
      {"Alt+X quits", "alt+x", 1},
      {"Alt+R goes to the title", "alt+r", 0},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string caption = "kivdlg-mnemonic" + std::to_string(++serial);
    TMessageBox box;
    box.caption = caption;
    box.text = Utf8ToSjis("終了しますか？");
    for (const char* button : {"タイトルへ(&R)", "終了(&X)", "Save && snake_case"}) {
      box.buttons.push_back({Utf8ToSjis(button)});
      // As the exit question gives them.
      box.buttons.back().key = DialogKeyLetter(box.buttons.back().caption);
    }
    box.buttons[0].atLeft = true;
    box.focusButton = 2;
    std::vector<TShownButton> shown;
    EXPECT_EQ(AnswerWith(box, caption, nullptr,
                         [&](uint64_t id) {
                           shown = ShownButtons(caption);
                           Press(id, c.keys);
                         }),
              c.answer);
    const struct {
      const char* text;
      guint mnemonic;
    } expected[] = {
        {"タイトルへ(R)", GDK_KEY_r},
        {"終了(X)", GDK_KEY_x},
        {"Save & snake_case", GDK_KEY_VoidSymbol},
    };
    ASSERT_EQ(shown.size(), 3u);
    for (const auto& e : expected) {
      const bool present = std::any_of(shown.begin(), shown.end(), [&](const TShownButton& b) {
        return b.text == e.text && b.mnemonic == e.mnemonic;
      });
      EXPECT_TRUE(present) << e.text;
    }
    // The buttons with a key letter show no "&" at all.
    for (const TShownButton& button : shown) {
      if (button.mnemonic != GDK_KEY_VoidSymbol) {
        EXPECT_EQ(button.text.find('&'), std::string::npos) << button.text;
      }
    }
  }
}

TEST(MessageBox, StaysAboveTheMainWindowCentredOnIt) {
  std::string error;
  auto window = CreateMainWindow(&error);
  ASSERT_TRUE(window) << error;
  window->SetCaption("kivdlg-owner");
  window->Display().SetMode(false, 640, 480);
  window->SetPosition(100, 50);
  window->Show();
  window->ProcessEvents();
  ASSERT_NE(test::FindWindow("kivdlg-owner"), 0u);

  const std::string caption = "kivdlg-transient";
  auto box = ThreeButtonBox(caption);
  uint64_t owner = window->NativeHandle();
  EXPECT_EQ(AnswerWith(box, caption, window.get(),
                       [owner](uint64_t id) {
                         EXPECT_EQ(test::TransientFor(id), owner);
                         int x = 0, y = 0, w = 0, h = 0;
                         ASSERT_TRUE(test::WindowGeometry(id, x, y, w, h));
                         EXPECT_NEAR(x + w / 2, 100 + 320, 2);
                         EXPECT_NEAR(y + h / 2, 50 + 240, 2);
                         Press(id, "y");
                       }),
            0);
}

}  // namespace
}  // namespace kiv::platform
