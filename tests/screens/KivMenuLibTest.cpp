// The menu screen driven as the engine drives it, with input from a fake
// window on a test clock: each verb's result code, the mute times, the locks,
// "script" and "value" acting without closing, the captured background, the
// widget caps and the reuse of an unchanged layout.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"
#include "objects/widgets/ButtonLib.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/ImageLibFixture.h"
#include "platform/window.h"
#include "screens/KivMenuLib.h"
#include "screens/support/FakeScreenHost.h"
#include "support/fakes/fake_window.h"
#include "support/fakes/test_clock.h"

namespace kiv::KivMenuLibTest {
namespace {

constexpr int32_t kWidth = 160, kHeight = 120;
constexpr int32_t kFrameMs = 20;
constexpr uint32_t kButtonRgb = 0x00C000;

test::TBytes Bytes(const std::string& text) {
  return test::TBytes(text.begin(), text.end());
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SystemSettings;
    SystemSettings.ScreenWidth = kWidth;
    SystemSettings.ScreenHeight = kHeight;
    host = std::make_unique<test::TFakeScreenHost>(kWidth, kHeight);
    host->input = &input;
    files.Add("System\\Menu\\button.png", test::SolidPng(20, 10, kButtonRgb));
    files.Add("System\\Menu\\image.png", test::SolidPng(10, 10, 0x0000FF));
    window.SetMode(false, kWidth, kHeight);
    Poll();
    clock.Advance(TInput::kStartGate);
    Poll();
    ClearErrorLog();
    ErrorPending = false;
  }
  void TearDown() override {
    menu.reset();
    SystemSettings = saved_;
    ErrorPending = false;
  }

  void Layout(const std::string& text, const char* file = "System\\Menu\\Layout.dat") {
    files.Add(file, Bytes(text));
  }
  // A layout of buttons 20 x 10 in a row at y 50 (button i at x 30 i),
  // with the actions and the extra lines given.
  void Buttons(const std::vector<std::string>& actions, const std::string& extra = "") {
    std::string text = "ButtonCount=" + std::to_string(actions.size()) + "\r\n" + extra;
    for (size_t i = 0; i < actions.size(); ++i) {
      const std::string key = "btn[" + std::to_string(i) + "].";
      text += key + "Action=" + actions[i] + "\r\n";
      text += key + "Filename=button.png\r\n";
      text += key + "Position=" + std::to_string(30 * i) + ",50,10\r\n";
      text += key + "HitSize=0,0,20,10\r\n";
    }
    Layout(text);
  }
  // A new menu opened as the engine opens it, then one frame so that the
  // buttons know where they are.
  void OpenMenu() {
    menu = std::make_unique<TKivMenu>(host.get());
    ASSERT_TRUE(menu->LayoutExists());
    menu->Open();
  }
  void Poll() {
    clock.Advance(kFrameMs);
    window.ProcessEvents();
    input.Update();
  }
  // One frame as the engine runs it: the result, and the drawing while 0.
  int32_t Frame(int32_t ms = kFrameMs) {
    Poll();
    const int32_t result = menu->Update(ms);
    if (result == 0) menu->Draw();
    return result;
  }
  // A left click on button i: the frame of the press, then the frame of the
  // release (whose result is answered).
  int32_t ClickButton(size_t i) {
    const int x = int(30 * i) + 5, y = 55;
    window.PushButton(platform::kVkLButton, true, x, y);
    Frame();
    window.PushButton(platform::kVkLButton, false, x, y);
    return Frame();
  }
  int32_t PressKey(int key) {
    window.PushKey(key, true);
    const int32_t result = Frame();
    window.PushKey(key, false);
    return result;
  }
  int32_t RightClick() {
    window.PushButton(platform::kVkRButton, true, 140, 10);
    Frame();
    window.PushButton(platform::kVkRButton, false, 140, 10);
    return Frame();
  }
  // Frames until the menu answers (at most Limit); the frames taken.
  int32_t FramesUntilResult(int32_t& result, int32_t limit = 100) {
    for (int32_t n = 1; n <= limit; ++n)
      if ((result = Frame()) != 0) return n;
    return -1;
  }
  uint32_t FramePixel(int32_t x, int32_t y) { return host->graphic.Compositor()->FrameImage.ScanLine(y)[x]; }

  platform::TTestClock clock{1000};
  platform::TClockOverride clockOverride{clock};
  platform::TFakeWindow window;
  TInput input{&window};
  test::TMemoryGameFiles files;
  std::unique_ptr<test::TFakeScreenHost> host;
  std::unique_ptr<TKivMenu> menu;

 private:
  TSystemData saved_;
};

TEST_F(MenuTest, EachVerbEndsTheMenuWithItsCode) {
  const struct {
    const char* Action;
    int32_t Code;
  } cases[] = {
      {"cancel", 1},
      {"load", 2},
      {"save", 3},
      {"log", 4},
      {"text", 5},
      {"view", 6},
      {"skip", 7},
      {"auto", 8},
      {"logskip", 9},
      {"screen", 10},
      {"config", 11},
      {"exit", 12},
      {"reset", 13},
      {"quicksave", 14},
      {"quickload", 15},
      {"selectload", 16},
      {"scenereturn", 17},
      {"sceneskipload", 18},
      {"sceneskipnoload", 19},
      {"SAVE", 3},
      {"Load:ignored", 2},
  };
  host->saveFiles = {"QuickSaveData.svd", "SelectSaveData.svd"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Action);
    Buttons({c.Action});
    OpenMenu();
    Frame();
    EXPECT_EQ(ClickButton(0), 0);  // the code comes with the next frame
    EXPECT_EQ(Frame(), c.Code);
    EXPECT_EQ(Frame(), c.Code);  // and stays until the menu opens again
    menu->Open();
    EXPECT_EQ(Frame(), 0);
  }
}

TEST_F(MenuTest, AnUnknownVerbOrAClickBesideTheButtonsKeepsTheMenuOpen) {
  Buttons({"nothing", "save"});
  OpenMenu();
  Frame();
  EXPECT_EQ(ClickButton(0), 0);
  window.PushButton(platform::kVkLButton, true, 100, 5);
  Frame();
  window.PushButton(platform::kVkLButton, false, 100, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Frame(), 0);
  EXPECT_TRUE(menu->IsOpen());
}

TEST_F(MenuTest, EveryWayToCancelGivesOneAfterTheEndMuteTime) {
  // A layout without buttons ends only by a cancel.
  const std::function<int32_t()> ways[] = {
      [this] { return RightClick(); },
      [this] { return PressKey(27); },
      [this] { return PressKey(8); },
      [this] { return PressKey(13); },
      [this] {
        host->systemKey = 4;  // the menu key
        return Frame();
      },
  };
  Layout("ImageCount=1\r\nimg[0].Filename=image.png\r\nEndMuteTime=100\r\n");
  int way = 0;
  for (const auto& cancel : ways) {
    SCOPED_TRACE(way++);
    OpenMenu();
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(cancel(), 0);
    EXPECT_EQ(menu->ActionCode(), 1);
    int32_t result = 0;
    EXPECT_EQ(FramesUntilResult(result), 100 / kFrameMs);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(menu->Image(0).IsEnabled());  // disabled by the cancel
  }
  // Another system action does not cancel.
  OpenMenu();
  host->systemKey = 3;
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(menu->ActionCode(), 0);
}

TEST_F(MenuTest, ACancelInTheFrameOfAClickWins) {
  Buttons({"save"});
  OpenMenu();
  Frame();
  window.PushButton(platform::kVkLButton, true, 5, 55);
  Frame();
  window.PushButton(platform::kVkLButton, false, 5, 55);
  window.PushKey(27, true);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(Frame(), 1);
}

TEST_F(MenuTest, MuteTimesSwallowEarlyClicksAndDelayTheResult) {
  Buttons({"save"}, "BeginMuteTime=100\r\nClickMuteTime=500\r\n");
  OpenMenu();
  // Inside the opening mute time a click does nothing.
  EXPECT_EQ(ClickButton(0), 0);
  EXPECT_EQ(menu->ActionCode(), 0);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(menu->MuteTime(), 0);
  // After it, the click's code waits for the click mute time.
  EXPECT_EQ(ClickButton(0), 0);
  EXPECT_EQ(menu->ActionCode(), 3);
  int32_t result = 0;
  EXPECT_EQ(FramesUntilResult(result), 500 / kFrameMs);
  EXPECT_EQ(result, 3);
}

TEST_F(MenuTest, VerbsTheGameDoesNotAllowAreLocked) {
  struct TCase {
    const char* Action;
    std::function<void(test::TFakeScreenHost&)> Set;  // on a host that allows everything
    bool Locked;
  };
  const auto locks = [](uint32_t bits) { return [bits](test::TFakeScreenHost& h) { h.lockBits = bits; }; };
  const auto none = [](test::TFakeScreenHost&) {};
  const TCase cases[] = {
      {"load", locks(4), true},
      {"save", locks(2), true},
      {"log", locks(16), true},
      {"view", locks(32), true},
      {"screen", locks(1), true},
      {"config", locks(8), true},
      {"exit", locks(1024), true},
      {"reset", locks(1024), true},
      {"quicksave", locks(2), true},
      {"quickload", locks(4), true},
      {"selectload", locks(4), true},
      {"load", locks(~4u), false},
      {"cancel", locks(~0u), false},
      {"text", locks(~0u), false},
      {"other", locks(~0u), false},
      {"skip", [](auto& h) { h.skipUnread = false; }, true},
      {"auto", [](auto& h) { h.autoAllowed = false; }, true},
      {"logskip", [](auto& h) { h.skipAllowed = false; }, true},
      {"scenereturn", [](auto& h) { h.sceneReturn = false; }, true},
      {"sceneskipload", [](auto& h) { h.sceneReturnFlag = false; }, true},
      {"sceneskipnoload", [](auto& h) { h.sceneReturnFlag = false; }, true},
      // The quick-load file counts, not the numbered quick saves.
      {"quickload",
       [](auto& h) {
         h.saveFiles = {"QuickSaveData1.svd", "SelectSaveData.svd"};
       },
       true},
      {"selectload", [](auto& h) { h.saveFiles = {"QuickSaveData.svd"}; }, true},
      {"quickload", none, false},
      {"script", none, true},
      {"script:", none, true},
      {"script:\\go,\"@@a\"", none, false},
      {"value:missing", none, true},
      {"value", none, true},
      {"value:flag", none, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Action);
    test::TFakeScreenHost& h = *host;
    h.lockBits = 0;
    h.skipUnread = h.autoAllowed = h.skipAllowed = h.sceneReturn = h.sceneReturnFlag = true;
    h.saveFiles = {"QuickSaveData.svd", "SelectSaveData.svd"};
    h.variables = {{"flag", 0}};
    c.Set(h);
    Buttons({c.Action});
    OpenMenu();
    EXPECT_EQ(menu->Button(0).IsLocked(), c.Locked);
    Frame();
    ClickButton(0);
    for (int i = 0; i < 3; ++i) Frame();
    if (c.Locked) {
      EXPECT_EQ(menu->ActionCode(), 0);
      EXPECT_TRUE(h.executed.empty());
    }
    h.executed.clear();
  }
}

TEST_F(MenuTest, LocksAreTakenAgainAtEachOpening) {
  Buttons({"save"});
  host->lockBits = 2;
  OpenMenu();
  EXPECT_TRUE(menu->Button(0).IsLocked());
  host->lockBits = 0;
  menu->Open();
  EXPECT_FALSE(menu->Button(0).IsLocked());
}

TEST_F(MenuTest, ScriptRunsItsTextLowerCasedAndTheMenuStays) {
  Buttons({"Script:\\Go,\"@@Next\""}, "ClickMuteTime=40\r\n");
  OpenMenu();
  Frame();
  EXPECT_EQ(ClickButton(0), 0);
  EXPECT_EQ(host->executed, std::vector<std::string>{"\\go,\"@@next\""});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Frame(), 0);
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_EQ(ClickButton(0), 0);
  EXPECT_EQ(host->executed.size(), 2u);
}

TEST_F(MenuTest, ValueTogglesTheVariableAndTheCheckWithoutClosing) {
  host->variables = {{"flag", 5}};
  Buttons({"value:Flag"});
  OpenMenu();
  EXPECT_TRUE(menu->Button(0).IsChecked());
  Frame();
  EXPECT_EQ(ClickButton(0), 0);
  EXPECT_EQ(host->variables["flag"], 0);
  EXPECT_FALSE(menu->Button(0).IsChecked());
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(ClickButton(0), 0);
  EXPECT_EQ(host->variables["flag"], 1);
  EXPECT_TRUE(menu->Button(0).IsChecked());
  EXPECT_EQ(Frame(), 0);
  EXPECT_TRUE(menu->IsOpen());
  // A variable gone while the menu is open is not made anew.
  host->variables.clear();
  EXPECT_EQ(ClickButton(0), 0);
  EXPECT_TRUE(host->variables.empty());
}

TEST_F(MenuTest, LastButtonUnderThePointerSetsTheCode) {
  // Two buttons on the same spot: both run, in layout order.
  Layout(
      "ButtonCount=2\r\n"
      "btn[0].Action=save\r\nbtn[0].Filename=button.png\r\nbtn[0].HitSize=0,0,20,10\r\nbtn[0].Position=0,50,"
      "1\r\n"
      "btn[1].Action=load\r\nbtn[1].Filename=button.png\r\nbtn[1].HitSize=0,0,20,10\r\nbtn[1].Position=0,50,"
      "2\r\n");
  OpenMenu();
  Frame();
  ClickButton(0);
  EXPECT_EQ(Frame(), 2);
}

TEST_F(MenuTest, TheSceneIsCapturedUnderTheBlendColourAndTheWidgetsDrawnOverIt) {
  Buttons(
      {"save"},
      "BlendColor=$FFFF0000\r\nImageCount=1\r\nimg[0].Filename=image.png\r\nimg[0].Position=100,10,5\r\n");
  OpenMenu();
  EXPECT_EQ(host->sceneDraws, 1);
  const TARGB8888& background = menu->Background();
  ASSERT_EQ(background.Width(), kWidth);
  ASSERT_EQ(background.Height(), kHeight);
  EXPECT_EQ(background.ScanLine(0)[0], 0xFFFF0000u);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(FramePixel(150, 100), 0xFFFF0000u);  // the background
  EXPECT_EQ(FramePixel(5, 55), 0xFF000000u | kButtonRgb);
  EXPECT_EQ(FramePixel(105, 15), 0xFF0000FFu);

  // Without a colour the background is the scene, made opaque.
  host->sceneColor = 0x40204060;
  Buttons({"save"});
  OpenMenu();
  EXPECT_EQ(menu->Background().ScanLine(kHeight - 1)[kWidth - 2], 0xFF204060u);
}

TEST_F(MenuTest, WidgetCountsAreCappedWithOneLoggedError) {
  Layout("ButtonCount=100000\r\nImageCount=-3\r\n");
  OpenMenu();
  EXPECT_EQ(menu->ButtonCount(), TKivMenu::kMaxWidgets);
  EXPECT_EQ(menu->ImageCount(), 0);
  EXPECT_EQ(ErrorLogLines().size(), 1u);
  EXPECT_EQ(Frame(), 0);
  // Opening again reads nothing more, so logs nothing more.
  menu->Open();
  EXPECT_EQ(ErrorLogLines().size(), 1u);
}

TEST_F(MenuTest, ALoweredWidgetLimitCapsTheSameWay) {
  struct TCase {
    int32_t limit;
    const char* layout;
    int32_t buttons, images;
    size_t errors;
  };
  const TCase cases[] = {
      {3, "ButtonCount=5\r\nImageCount=3\r\n", 3, 3, 1},
      {3, "ButtonCount=2\r\nImageCount=9\r\n", 2, 3, 1},
      {0, "ButtonCount=1\r\nImageCount=1\r\n", 0, 0, 2},
      {-5, "ButtonCount=1\r\n", 0, 0, 1},
      {100000, "ButtonCount=300\r\n", TKivMenu::kMaxWidgets, 0, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.layout);
    ClearErrorLog();
    Layout(c.layout);
    menu = std::make_unique<TKivMenu>(host.get());
    menu->WidgetLimit = c.limit;
    menu->Open();
    EXPECT_EQ(menu->ButtonCount(), c.buttons);
    EXPECT_EQ(menu->ImageCount(), c.images);
    EXPECT_EQ(ErrorLogLines().size(), c.errors);
  }
}

TEST_F(MenuTest, LongActionsAreCutAtACharacterBoundary) {
  // 62 bytes, then a two-byte character that would end at byte 64.
  const std::string action = "script:" + std::string(55, 'a') + "\x82\xa0" + "b";
  Buttons({action});
  OpenMenu();
  EXPECT_EQ(menu->Action(0), "script:" + std::string(55, 'a'));
  const std::string fits = "script:" + std::string(54, 'a') + "\x82\xa0";  // 63 bytes
  Buttons({fits});
  OpenMenu();
  EXPECT_EQ(menu->Action(0), fits);
}

TEST_F(MenuTest, AnUnchangedLayoutKeepsItsWidgetsAndANewNameRebuildsThem) {
  Buttons({"save"});
  OpenMenu();
  TButtonLib* first = &menu->Button(0);
  Layout("ButtonCount=2\r\n");  // a change of the file alone is not read
  menu->Open();
  EXPECT_EQ(&menu->Button(0), first);
  EXPECT_EQ(menu->ButtonCount(), 1);

  Layout("ButtonCount=3\r\n", "System\\Menu\\Other.dat");
  host->layoutNames[TScreenLayout::Menu] = "Other.dat";
  menu->Open();
  EXPECT_EQ(menu->ButtonCount(), 3);
  EXPECT_EQ(menu->LayoutName(), "System\\Menu\\Other.dat");
  // A name that does not resolve falls back to the default file.
  host->layoutNames[TScreenLayout::Menu] = "Missing.dat";
  menu->Open();
  EXPECT_EQ(menu->ButtonCount(), 2);
  // The engine's reset forgets the layout, so the next opening reads it.
  menu->Reset();
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(menu->ButtonCount(), 0);
  menu->Open();
  EXPECT_EQ(menu->ButtonCount(), 2);
}

TEST_F(MenuTest, LayoutExistsByTheNamedFileOrTheDefault) {
  TKivMenu bare(host.get());
  EXPECT_FALSE(bare.LayoutExists());
  Layout("", "System\\Menu\\Mine.dat");
  EXPECT_FALSE(bare.LayoutExists());
  host->layoutNames[TScreenLayout::Menu] = "Mine.dat";
  EXPECT_TRUE(bare.LayoutExists());
  host->layoutNames[TScreenLayout::Menu] = "";
  Layout("");
  EXPECT_TRUE(bare.LayoutExists());
}

TEST_F(MenuTest, AClosedMenuAnswersNothingAndDrawsNothing) {
  Buttons({"save"});
  menu = std::make_unique<TKivMenu>(host.get());
  EXPECT_EQ(menu->Update(kFrameMs), 0);
  menu->Draw();
  EXPECT_EQ(host->graphic.Compositor()->CommandCount, 0);
}

}  // namespace
}  // namespace kiv::KivMenuLibTest
