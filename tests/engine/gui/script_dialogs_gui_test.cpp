// The script dialogs under Xvfb as a player answers them: each opened by
// its "dlg" or "dlgs" command on a script thread with the desktop's GTK
// forms, answered with xdotool from another thread, and the answer read
// from the thread's result variables. Each keeps a screenshot beside the
// build.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "KivBuildPaths.h"
#include "engine/support/ScriptThreadFixture.h"
#include "foundation/KivTextDialog.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "objects/types/KivObjectDataHolders.h"
#include "objects/types/KivObjectDataStringList.h"
#include "platform/codepage.h"
#include "platform/display.h"
#include "platform/forms.h"
#include "platform/gtk_start.h"
#include "platform/window.h"
#include "support/TempDir.h"
#include "support/XTools.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

std::string Sjis(const std::string& utf8) {
  return platform::Utf8ToSjis(utf8);
}

class ScriptDialogsGui : public test::TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    ASSERT_TRUE(platform::StartGtk()) << "no display";
  }

  // Runs the command while another thread finds its window by the caption
  // (UTF-8), waits until it is drawn, keeps a screenshot and plays `act`
  // on it. A window still open a minute later is closed, so that a failing
  // test does not hang.
  template <class F>
  test::TCommandOutcome Answer(TKivObjectDataCustom& object, const std::string& statement,
                               const std::string& caption, const std::string& shot, F act) {
    std::atomic<bool> done{false};
    auto helper = std::async(std::launch::async, [&] {
      const uint64_t id = test::FindWindow(caption);
      if (id == 0) return id;
      EXPECT_TRUE(test::WaitUntilDrawn(id)) << caption << " stayed blank";
      EXPECT_TRUE(WaitUntilSteady(id)) << caption << " kept changing";
      int x = 0, y = 0, w = 0, h = 0;
      if (test::WindowGeometry(id, x, y, w, h))
        test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_dialog_" + shot + ".png", x, y, w, h);
      act(id);
      const auto end = std::chrono::steady_clock::now() + 60s;
      while (!done && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
      if (!done) test::SendCloseRequest(id);
      return id;
    });
    test::TCommandOutcome outcome = Command(object, statement);
    done = true;
    EXPECT_NE(helper.get(), 0u) << caption << " never appeared";
    return outcome;
  }

  // Waits until two looks at the window, a tenth of a second apart, show the
  // same picture: it has finished laying itself out. False after 20 s.
  static bool WaitUntilSteady(uint64_t id) {
    std::vector<uint32_t> last;
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
      int x = 0, y = 0, w = 0, h = 0;
      if (!test::WindowGeometry(id, x, y, w, h)) return false;
      std::vector<uint32_t> now = test::GrabScreen(x, y, w, h);
      if (!now.empty() && now == last) return true;
      last = std::move(now);
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // A visible window of the name other than `known`, waiting for it up to
  // 20 s; 0 when none came.
  static uint64_t OtherWindowNamed(const std::string& name, uint64_t known) {
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
      std::istringstream ids(test::RunCommand("xdotool search --onlyvisible --name '" + name + "'"));
      for (uint64_t id = 0; ids >> id;)
        if (id != known) return id;
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }

  static void Xdotool(uint64_t id, const std::string& action) {
    test::RunCommand("xdotool windowfocus --sync " + std::to_string(id) + " " + action);
  }
  // A click at a point of the window's inside.
  static void ClickAt(uint64_t id, int dx, int dy) {
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(test::WindowGeometry(id, x, y, w, h));
    test::RunCommand("xdotool mousemove --sync " + std::to_string(x + dx) + " " + std::to_string(y + dy) +
                     " click 1");
  }
  static void ClickFromBottomRight(uint64_t id, int fromRight, int fromBottom) {
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(test::WindowGeometry(id, x, y, w, h));
    ClickAt(id, w - fromRight, h - fromBottom);
  }

  TKivObjectDataDialog dlg_{"dlg"};
  TKivObjectDialogs dlgs_{"dlgs"};
};

TEST_F(ScriptDialogsGui, TextDialogTakesTypedAndPastedTextWithinItsLimit) {
  ASSERT_TRUE(Command(dlg_, "t,\"kivdlg-name\"").Taken);
  ASSERT_TRUE(Command(dlg_, "l,10").Taken);
  // "花子" (4 bytes) pasted, then typed letters up to the limit of 10. The
  // memo's copy button puts the Japanese text on the clipboard.
  const std::string pasted = "\xE8\x8A\xB1\xE5\xAD\x90";
  auto* list = AddObject(std::make_unique<TKivObjectDataStringList>("clip"));
  list->Lines = {Sjis(pasted)};
  Answer(dlgs_, "sl,\"clip\",\"kivdlg-copy\",\"\",\"Copy\",\"OK\",\"Cancel\",0", "kivdlg-copy", "memo_copy",
         [](uint64_t id) {
           int x = 0, y = 0, w = 0, h = 0;
           ASSERT_TRUE(test::WindowGeometry(id, x, y, w, h));
           ClickAt(id, 8 + 64, h - 20);  // the copy button, bottom left
           test::SendCloseRequest(id);
         });
  auto outcome = Answer(dlg_, "e", "kivdlg-name", "text_input", [](uint64_t id) {
    Xdotool(id, "key ctrl+v");
    Xdotool(id, "type --delay 20 abcdefghij");
    Xdotool(id, "key Return");
  });
  EXPECT_EQ(outcome.Ints[0], 1);
  EXPECT_EQ(outcome.Strs[0], Sjis(pasted) + "abcdef");

  // A forbidden character: OK shows the message and the form stays; the
  // player then cancels, and the script reads 0 and an empty text.
  ASSERT_TRUE(Command(dlg_, "p,\"\"").Taken);
  ASSERT_TRUE(Command(dlg_, "t,\"kivdlg-name2\"").Taken);
  outcome = Answer(dlg_, "e", "kivdlg-name2", "text_input_refused", [](uint64_t id) {
    Xdotool(id, "type a,b");
    Xdotool(id, "key Return");
    // The message box has the form's title too: the other window of that
    // name. Its button closes it; the form is still there, and is closed.
    const uint64_t message = OtherWindowNamed("kivdlg-name2", id);
    ASSERT_NE(message, 0u) << "no message for the comma";
    EXPECT_TRUE(WaitUntilSteady(message));
    Xdotool(message, "key Return");
    test::SendCloseRequest(id);
  });
  EXPECT_EQ(outcome.Ints[0], 0);
  EXPECT_EQ(outcome.Strs[0], "");
  EXPECT_EQ(thread->Parts().TextDialog->Text, "a,b");
}

TEST_F(ScriptDialogsGui, PlainInputAnswersWithEnterOrClose) {
  auto outcome = Answer(dlgs_, "t,\"x\",\"kivdlg-plain\",\"\",\"OK\",\"Cancel\"", "kivdlg-plain",
                        "plain_input", [](uint64_t id) {
                          Xdotool(id, "key BackSpace");
                          Xdotool(id, "type --delay 20 hello");
                          Xdotool(id, "key Return");
                        });
  EXPECT_EQ(outcome.Ints[0], 1);
  EXPECT_EQ(outcome.Strs[0], "hello");
  outcome = Answer(dlgs_, "t,\"kept\",\"kivdlg-plain2\",\"\",\"OK\",\"Cancel\"", "kivdlg-plain2",
                   "plain_input_closed", [](uint64_t id) { test::SendCloseRequest(id); });
  EXPECT_EQ(outcome.Ints[0], 0);
  EXPECT_EQ(outcome.Strs[0], "kept");
}

TEST_F(ScriptDialogsGui, MemoEditedAndConfirmedReplacesTheList) {
  auto* list = AddObject(std::make_unique<TKivObjectDataStringList>("names"));
  list->Lines = {"one", "two", "three"};
  auto outcome = Answer(dlgs_, "sl,\"names\",\"kivdlg-memo\",\"Lines\",\"Copy\",\"OK\",\"Cancel\",1,500,300",
                        "kivdlg-memo", "memo", [](uint64_t id) {
                          // The memo has the focus: delete the first line.
                          ClickAt(id, 60, 40);
                          Xdotool(id, "key ctrl+Home shift+Down Delete");
                          // OK sits left of Cancel at the bottom right.
                          ClickFromBottomRight(id, 8 + 129 + 15 + 64, 20);
                        });
  EXPECT_EQ(outcome.Ints[0], 1);
  EXPECT_EQ(list->Lines, (std::vector<std::string>{"two", "three"}));

  outcome = Answer(dlgs_, "sl,\"names\",\"kivdlg-memo2\",\"Lines\",\"Copy\",\"OK\",\"Cancel\",1",
                   "kivdlg-memo2", "memo_cancelled", [](uint64_t id) {
                     ClickAt(id, 60, 40);
                     Xdotool(id, "key ctrl+a Delete");
                     ClickFromBottomRight(id, 8 + 64, 20);
                   });
  EXPECT_EQ(outcome.Ints[0], 0);
  EXPECT_EQ(list->Lines, (std::vector<std::string>{"two", "three"}));
}

TEST_F(ScriptDialogsGui, ColourKeptByThePlayerComesBackInWindowsOrder) {
  ApplicationTitle = "kivdlg-colour";
  const auto outcome = Answer(dlgs_, "c,$FF", "kivdlg-colour", "colour", [](uint64_t id) {
    EXPECT_TRUE(WaitUntilSteady(id));
    ClickFromBottomRight(id, 45, 25);  // Select
  });
  EXPECT_EQ(outcome.Ints[0], 1);
  EXPECT_EQ(outcome.Ints[1], 0xFF);
  EXPECT_EQ(outcome.Strs[0], "$0000ff");
  ApplicationTitle = "Untitle";
}

TEST_F(ScriptDialogsGui, SaveDialogGivesAPathTheScriptMayWrite) {
  test::TTempDir elsewhere;
  const std::string target = (elsewhere.Path() / "saved.txt").string();
  const std::filesystem::path before = std::filesystem::current_path();
  // The chooser opens in the folder the script names, outside the game
  // folder; the player types only the name. (A whole path typed into the
  // chooser races its completion of folder names, which under load can put
  // letters of another folder in /tmp into the path.)
  const auto outcome = Answer(dlgs_,
                              "s,\"\",\"kivdlg-save\",\"" + elsewhere.Path().string() +
                                  "\",\"txt\",\"Text|*.txt\"",
                              "kivdlg-save", "file_save", [&](uint64_t id) {
                                Xdotool(id, "key ctrl+a");
                                // The chooser fills its list and focuses the name
                                // after it shows: type once it is still.
                                EXPECT_TRUE(WaitUntilSteady(id));
                                Xdotool(id, "type --delay 10 saved.txt");
                                EXPECT_TRUE(WaitUntilSteady(id));
                                Xdotool(id, "key Return");
                              });
  EXPECT_EQ(outcome.Ints[0], 1);
  std::string expected = target;
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_EQ(outcome.Strs[0], expected);
  EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(ScriptDialogsGui, OpenDialogGivesAnExistingFile) {
  test::TTempDir elsewhere;
  elsewhere.Write("game.sav", "x");
  const std::string folder = elsewhere.Path().string();
  const std::string target = folder + "/game.sav";
  // The dialog starts at the file the script names, in the folder it names;
  // the player confirms with the open button at the bottom right.
  const auto outcome =
      Answer(dlgs_, "o,\"" + target + "\",\"kivdlg-open\",\"" + folder + "\",\"\",\"Saves|*.SAV\"",
             "kivdlg-open", "file_open", [&](uint64_t id) { ClickFromBottomRight(id, 50, 24); });
  EXPECT_EQ(outcome.Ints[0], 1);
  std::string expected = target;
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_EQ(outcome.Strs[0], expected);
}

TEST_F(ScriptDialogsGui, ThreeButtonMessageAnsweredByItsKeyLetter) {
  const auto outcome = Answer(dlgs_, "d3,\"Save?\",\"kivdlg-d3\",\"Cancel(C)\",\"Yes(Y)\",\"No(N)\"",
                              "kivdlg-d3", "three_buttons", [](uint64_t id) { Xdotool(id, "key c"); });
  EXPECT_EQ(outcome.Ints[0], -1);
}

TEST_F(ScriptDialogsGui, FontFormShowsItsSlotAndCancelLeavesIt) {
  InitFontSlots();
  const TSystemData saved = SystemSettings;
  SystemSettings.FontChoiceNames[2] = {"IPAGothic", "IPAMincho"};
  SystemSettings.FontChoiceKinds[2] = {kFontKindSystem, kFontKindSystem};
  SystemSettings.FontName[2] = "IPAGothic";
  SystemSettings.FontStyle[2] = 0;
  const auto outcome = Answer(dlgs_, "f,2,\"kivdlg-font\"", "kivdlg-font", "font", [](uint64_t id) {
    // Closed by the title bar: a cancel.
    test::SendCloseRequest(id);
  });
  EXPECT_EQ(outcome.Ints[0], 0);
  EXPECT_EQ(SystemSettings.FontStyle[2], 0);
  SystemSettings = saved;
  FreeFontSlots();
}

// Counts the wheel turns the game window hands on.
struct TWheelCounter : platform::TWindowHandler {
  int turns = 0;
  void OnMouseWheel(int) override { ++turns; }
};

TEST_F(ScriptDialogsGui, DialogStaysAboveAFullScreenGameWhichGetsNoneOfItsInput) {
  std::string error;
  auto window = platform::CreateMainWindow(&error);
  ASSERT_TRUE(window) << error;
  TWheelCounter handler;
  window->SetHandler(&handler);
  window->SetCaption("kivdlg-game");
  window->Display().SetMode(false, 640, 480);
  window->Show();
  window->ProcessEvents();
  ASSERT_TRUE(window->Display().SetMode(true, 640, 480));
  std::vector<uint32_t> green(640 * 480, 0x00FF00);
  ASSERT_TRUE(window->Display().Present(green.data(), 640, 480, 640 * 4));
  window->ProcessEvents();
  ASSERT_NE(test::FindWindow("kivdlg-game"), 0u);
  const uint64_t owner = window->NativeHandle();
  DialogOwnerWindow = window.get();

  ASSERT_TRUE(Command(dlg_, "t,\"kivdlg-over\"").Taken);
  const int resets = input.resets;
  const auto outcome = Answer(dlg_, "e", "kivdlg-over", "over_full_screen", [owner](uint64_t id) {
    EXPECT_EQ(test::TransientFor(id), owner);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(test::WindowGeometry(id, x, y, w, h));
    // The dialog is what the screen shows there, not the game.
    const auto middle = test::GrabScreen(x + w / 2, y + h / 2, 1, 1);
    ASSERT_FALSE(middle.empty());
    EXPECT_NE(middle[0], 0x00FF00u);
    test::SaveScreenPng(std::string(KIV_BUILD_DIR) + "/kiv_dialog_over_full_screen_screen.png", 0, 0, 1280,
                        1024);
    // The player turns the wheel over the game, then answers the dialog.
    test::RunCommand("xdotool mousemove --sync 4 4 click 4 click 5");
    Xdotool(id, "type yes");
    Xdotool(id, "key Return");
  });
  EXPECT_EQ(outcome.Ints[0], 1);
  EXPECT_EQ(outcome.Strs[0], "yes");
  EXPECT_EQ(input.resets, resets + 1);
  // What reached the game window meanwhile is gone.
  for (int i = 0; i < 5; ++i) window->ProcessEvents();
  EXPECT_EQ(handler.turns, 0);
  EXPECT_EQ(window->TakeWheelDelta(), 0);
  DialogOwnerWindow = nullptr;
  window->SetHandler(nullptr);
}

}  // namespace
}  // namespace kiv
