// The start-up settings form headless: the boxes from the settings and back,
// what the game's switches show, the resets, the preview's pace and picture,
// the system report, and that leaving without "起動" stores nothing.
#include "screens/StartupMenuLib.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/MessageTexts.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "screens/support/StartupAnimation.h"
#include "support/TempDir.h"
#include "support/fakes/fake_clipboard.h"
#include "support/fakes/fake_dialogs.h"
#include "support/fakes/test_clock.h"

namespace kiv {
namespace {

using TPage = platform::TStartupFormModel::TPage;

class StartupMenu : public ::testing::Test {
 protected:
  // Members are built in declaration order, so `fake` and `clock` already exist when `dialogs_`
  // and `clock_` take them. `saved_` and `savedDefaults_` copy the globals before the body below
  // changes them.
  StartupMenu()
      : dialogs_(fake),
        clock_(clock),
        saved_(SystemSettings),
        savedDefaults_(DefaultSettings),
        oldFolder_(platform::ProgramFolder()) {
    platform::SetProgramFolder(dir.Path());
    platform::FlushPathCache();
    // These are the known settings each test starts from. FPSLimit 40 selects "40 FPS", item 1 of
    // box 5, and StreamLength 131072 selects "普通", item 1 of box 6.
    TSystemData& s = SystemSettings;
    s.FullScreen = 1;
    s.ColorMode = 0;
    s.FPSLimit = 40;
    s.StreamLength = 131072;
    s.Interlace = 0;
    s.MovieDecoder = 1;
    s.CRCCheck = 0;
    s.SurfaceMemory = 1;
  }
  // The program folder and every global a test may touch are put back, so the next test sees the
  // values from before this fixture.
  ~StartupMenu() override {
    platform::SetProgramFolder(oldFolder_);
    platform::FlushPathCache();
    SystemSettings = saved_;
    DefaultSettings = savedDefaults_;
    StartupSystemReport = savedReport_;
  }
  void Write(const std::string& relative, const std::string& bytes) {
    dir.Write(relative, bytes);
    platform::FlushPathCache();
  }
  // Returns each box's Index in box order; -1 means no selection.
  static std::vector<int32_t> Choices(const TStartupMenu& form) {
    std::vector<int32_t> result;
    for (const platform::TFormCombo& box : form.Combos) result.push_back(box.Index);
    return result;
  }
  // Near white: the scaling blends neighbouring pixels.
  static bool White(uint32_t p) { return (p & 0xF0F0F0) == 0xF0F0F0; }
  // Counts near-white preview pixels, which measures the area of the scaled square.
  static size_t WhitePixels(const TStartupMenu& form) {
    return size_t(std::count_if(form.Preview.begin(), form.Preview.end(), White));
  }

  test::TTempDir dir;
  platform::TFakeDialogs fake;
  platform::TDialogsOverride dialogs_;
  // The fake clock starts at 1000 ms, so after advancing 40 and 5000 it reads 6040.
  platform::TTestClock clock{1000};
  platform::TClockOverride clock_;
  TSystemData saved_, savedDefaults_;
  // Copied at construction, so a test that swaps the report builder gets the old one back in the
  // destructor.
  std::function<std::string()> savedReport_ = StartupSystemReport;
  std::filesystem::path oldFolder_;
};

TEST_F(StartupMenu, BoxesShowTheSettings) {
  TStartupMenu form;
  // ComboBox1 .. ComboBox9: full screen, interlace, pad, colour, 40 FPS,
  // "普通", movie, CRC, surface memory.
  EXPECT_EQ(Choices(form), (std::vector<int32_t>{1, 0, 0, 0, 1, 1, 1, 0, 1}));
  EXPECT_EQ(form.Combos[5].Items[size_t(form.Combos[5].Index)], platform::Utf8ToSjis("普通"));
  EXPECT_EQ(form.Combos[4].Items[1], "40 FPS");
  EXPECT_EQ(form.ActivePage, TPage::pgGraphic);
  EXPECT_EQ(form.Accepted, 0);
  // Values outside the items select nothing.
  const struct {
    int32_t fps, stream, fpsIndex, streamIndex;
  } cases[] = {{20, 65536, 0, 0},     {80, 196608, 3, 2}, {30, 100000, 0, 0},
               {100, 262144, -1, -1}, {0, 0, -1, -1},     {10, 32768, 0, 0}};
  for (const auto& c : cases) {
    SystemSettings.FPSLimit = c.fps;
    SystemSettings.StreamLength = c.stream;
    TStartupMenu other;
    EXPECT_EQ(other.Combos[4].Index, c.fpsIndex) << c.fps;
    EXPECT_EQ(other.Combos[5].Index, c.streamIndex) << c.stream;
  }
}

TEST_F(StartupMenu, StartStoresTheChoices) {
  TStartupMenu form;
  form.Combos[0].Index = 0;
  form.Combos[3].Index = 1;
  form.Combos[4].Index = 3;  // "80 FPS"
  form.Combos[5].Index = 2;  // "長い"
  form.Combos[1].Index = 1;
  form.Combos[6].Index = 0;
  form.Combos[7].Index = 1;
  form.Combos[8].Index = 0;
  form.StartClick();
  EXPECT_EQ(form.Accepted, 1);
  EXPECT_TRUE(form.CloseRequested);
  const TSystemData& s = SystemSettings;
  EXPECT_EQ(s.FullScreen, 0);
  EXPECT_EQ(s.ColorMode, 1);
  EXPECT_EQ(s.FPSLimit, 80);
  EXPECT_EQ(s.StreamLength, 196608);
  EXPECT_EQ(s.Interlace, 1);
  EXPECT_EQ(s.MovieDecoder, 0);
  EXPECT_EQ(s.CRCCheck, 1);
  EXPECT_EQ(s.SurfaceMemory, 0);
}

// None of these values matches an item, so box 5 starts unselected and StartClick leaves all three
// settings as they were.
TEST_F(StartupMenu, ABoxWithoutSelectionKeepsItsSetting) {
  SystemSettings.FPSLimit = 100;
  SystemSettings.StreamLength = 300000;
  SystemSettings.ColorMode = 7;
  TStartupMenu form;
  ASSERT_EQ(form.Combos[4].Index, -1);
  form.StartClick();
  EXPECT_EQ(SystemSettings.FPSLimit, 100);
  EXPECT_EQ(SystemSettings.StreamLength, 300000);
  EXPECT_EQ(SystemSettings.ColorMode, 7);
  // The preview's pace stays as it was, too.
  const int32_t interval = form.TimerInterval;
  form.Tick();
  EXPECT_EQ(form.TimerInterval, interval);
  // A changed box left without a selection selects its first item.
  form.ComboChanged(5);
  EXPECT_EQ(form.Combos[4].Index, 0);
}

// The same form is shown twice. The first time the fake presses Exit, so ShowModal returns false.
// The second time it presses Start, which stores the earlier choice of index 3 (80 FPS).
TEST_F(StartupMenu, LeavingWithoutStartStoresNothing) {
  const TSystemData before = SystemSettings;
  TStartupMenu form;
  form.Combos[0].Index = 0;
  form.Combos[4].Index = 3;
  fake.startupForm = [](platform::TStartupFormModel& model) { model.ExitClick(); };
  EXPECT_FALSE(form.ShowModal());
  EXPECT_EQ(form.Accepted, 0);
  EXPECT_EQ(SystemSettings.FullScreen, before.FullScreen);
  EXPECT_EQ(SystemSettings.FPSLimit, before.FPSLimit);
  fake.startupForm = [](platform::TStartupFormModel& model) { model.StartClick(); };
  EXPECT_TRUE(form.ShowModal());
  EXPECT_EQ(SystemSettings.FPSLimit, 80);
  // Without a desktop the game starts as it is.
  fake.startupForm = nullptr;
  EXPECT_TRUE(TStartupMenu().ShowModal());
}

// ComboChanged(2) is Combos[1], the interlace box, which writes SystemSettings at once; box 1 does
// not.
TEST_F(StartupMenu, InterlaceTakesEffectAtOnce) {
  TStartupMenu form;
  form.Combos[1].Index = 1;
  form.ComboChanged(2);
  EXPECT_EQ(SystemSettings.Interlace, 1);
  // Other boxes wait for "起動".
  form.Combos[0].Index = 0;
  form.ComboChanged(1);
  EXPECT_EQ(SystemSettings.FullScreen, 1);
}

// The graphic page is always shown. The other four pages follow the four tab switches, and boxes 7
// to 9 follow the movie, CRC and surface memory switches.
TEST_F(StartupMenu, TheGameSwitchesShowPagesAndRows) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    TSystemData& s = SystemSettings;
    s.ConfigSoundTab = s.ConfigGamePadTab = s.ConfigOptionTab = s.ConfigSpecTab = on;
    s.ConfigMovie = s.ConfigCRC = s.ConfigSurfaceMemory = on;
    TStartupMenu form;
    EXPECT_EQ(form.PageVisible, (std::array<bool, 5>{true, on, on, on, on}));
    EXPECT_EQ(form.Combos[6].Visible, on);
    EXPECT_EQ(form.Combos[7].Visible, on);
    EXPECT_EQ(form.Combos[8].Visible, on);
    EXPECT_TRUE(form.Combos[0].Visible);
  }
}

// The reset button shows only when System/etc/config.txt exists. The question text comes from
// MessageTexts, and a queued answer of 1 is No while 0 is Yes.
TEST_F(StartupMenu, ResetsAskAndTakeTheGameDefaults) {
  {
    TStartupMenu form;
    EXPECT_FALSE(form.ResetVisible);  // the game has no defaults file
  }
  Write("System/etc/config.txt", "FullScreen=0\r\n");
  MessageTexts.Load(platform::Utf8ToSjis(
      "CONFIGRESET_Text=戻しますか？\r\nCONFIGRESET_Yes=はい\r\nCONFIGRESET_No=いいえ\r\n"));
  DefaultSettings.FullScreen = 0;
  DefaultSettings.ColorMode = 1;
  DefaultSettings.Interlace = 1;
  DefaultSettings.FPSLimit = 60;
  DefaultSettings.StreamLength = 65536;
  DefaultSettings.MovieDecoder = 0;
  DefaultSettings.CRCCheck = 1;
  DefaultSettings.SurfaceMemory = 0;
  TStartupMenu form;
  EXPECT_TRUE(form.ResetVisible);
  const std::vector<int32_t> shown = Choices(form);
  fake.QueueAnswer(1);  // No
  form.ResetClick(TPage::pgGraphic);
  EXPECT_EQ(Choices(form), shown);
  ASSERT_EQ(fake.Asked().size(), 1u);
  EXPECT_EQ(fake.Asked()[0].text, platform::Utf8ToSjis("戻しますか？"));
  fake.SetDefaultAnswer(0);  // Yes from now on
  // The graphic reset sets boxes 1 to 5 from DefaultSettings. FPSLimit 60 selects index 2, while
  // box 6 keeps index 1 until the sound reset maps 65536 to index 0. The option reset then sets
  // boxes 7 to 9 to 0, 1 and 0.
  form.ResetClick(TPage::pgGraphic);
  EXPECT_EQ(Choices(form), (std::vector<int32_t>{0, 1, 0, 1, 2, 1, 1, 0, 1}));
  form.ResetClick(TPage::pgSound);
  EXPECT_EQ(form.Combos[5].Index, 0);
  form.ResetClick(TPage::pgOption);
  EXPECT_EQ(Choices(form), (std::vector<int32_t>{0, 1, 0, 1, 2, 0, 0, 1, 0}));
  // Nothing is stored until "起動".
  EXPECT_EQ(SystemSettings.FullScreen, 1);
  EXPECT_EQ(SystemSettings.Interlace, 0);
  // The fixture does not restore MessageTexts, so the texts loaded above are cleared here.
  MessageTexts.Load("");
}

// The interval is 1000 divided by the selected FPS in whole milliseconds: 1000/40 is 25, 1000/80
// is 12, and item 0 (20 FPS) gives 50.
TEST_F(StartupMenu, PreviewPaceFollowsTheFrameRate) {
  TStartupMenu form;
  form.Tick();
  EXPECT_EQ(form.TimerInterval, 25);  // 40 FPS
  form.Combos[4].Index = 3;
  form.Tick();
  EXPECT_EQ(form.TimerInterval, 12);  // 80 FPS
  form.Combos[4].Index = 0;
  form.Tick();
  EXPECT_EQ(form.TimerInterval, 50);
}

// The 320-pixel animation frame is scaled to 240, a factor of 0.75, so the 80-pixel square shows
// about 60 wide. Preview indexes are row * 240 + column. After 300 ms the square's left edge is at
// 108 of 240, so column 120 is white and column 30 is not.
TEST_F(StartupMenu, PreviewPlaysTheAnimationScaledAndFramed) {
  Write("System/Startup/Startup.b", test::MovingSquareAnimation());
  TStartupMenu form;
  ASSERT_EQ(form.Preview.size(), 240u * 240u);
  form.Tick();
  // The square (80 pixels of the 320 frame) shows 60 pixels wide, at the
  // left edge at first.
  const std::vector<uint32_t> first = form.Preview;
  EXPECT_NEAR(double(WhitePixels(form)), 59.0 * 60.0, 300.0);
  EXPECT_TRUE(White(first[size_t(120) * 240 + 30]));
  EXPECT_EQ(first[size_t(120) * 240 + 200] & 0xFFFFFF, 0u);
  // The frame stays black.
  for (int32_t i = 0; i < 240; ++i) {
    EXPECT_EQ(first[size_t(i)] & 0xFFFFFF, 0u);
    EXPECT_EQ(first[size_t(i) * 240] & 0xFFFFFF, 0u);
  }
  clock.Advance(100);
  form.Tick();
  EXPECT_NE(form.Preview, first);
  // 300 ms in: the square's left edge at 144 of 320, 108 of 240.
  for (int step = 0; step < 2; ++step) {
    clock.Advance(100);
    form.Tick();
  }
  EXPECT_TRUE(White(form.Preview[size_t(120) * 240 + 120]));  // half way across
  EXPECT_FALSE(White(form.Preview[size_t(120) * 240 + 30]));
}

// A tick advances the layer clock by the elapsed time but by at most 100 ms: 40 + min(5000, 100) =
// 140. LastTick still records the clock's full reading.
TEST_F(StartupMenu, ALongPauseAdvancesByAtMost100Ms) {
  Write("System/Startup/Startup.b", test::MovingSquareAnimation());
  TStartupMenu form;
  clock.Advance(40);
  form.Tick();
  EXPECT_FLOAT_EQ(form.Animation->LayerClock(0), 40.0f);
  clock.Advance(5000);
  form.Tick();
  EXPECT_FLOAT_EQ(form.Animation->LayerClock(0), 140.0f);
  EXPECT_EQ(form.LastTick, 6040u);
}

// Without Startup.b every preview pixel stays black (alpha is ignored).
TEST_F(StartupMenu, MissingAnimationShowsBlack) {
  TStartupMenu form;
  clock.Advance(30);
  form.Tick();
  EXPECT_TRUE(
      std::all_of(form.Preview.begin(), form.Preview.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0; }));
}

// The report is built on the first tick that finds the information page active, and only then. The
// text is kept in SystemInfo, and CopyClick puts it on the clipboard. With ConfigSpecTab off it is
// never built, even on that page.
TEST_F(StartupMenu, ReportIsBuiltOnTheInformationPageOnce) {
  int built = 0;
  StartupSystemReport = [&built] {
    ++built;
    return std::string("CPU : test\r\n");
  };
  SystemSettings.ConfigSpecTab = true;
  TStartupMenu form;
  form.Tick();
  EXPECT_EQ(built, 0);  // not on another page
  form.ActivePage = TPage::pgSystemInfo;
  form.Tick();
  form.Tick();
  EXPECT_EQ(built, 1);
  EXPECT_EQ(form.SystemInfo, "CPU : test\r\n");
  test::TFakeClipboard clipboard;
  form.CopyClick();
  EXPECT_EQ(clipboard.Text(), "CPU : test\r\n");
  // A game without the page builds none.
  SystemSettings.ConfigSpecTab = false;
  TStartupMenu hidden;
  hidden.ActivePage = TPage::pgSystemInfo;
  hidden.Tick();
  EXPECT_EQ(built, 1);
}

// The fake pad form cancels, so only the fact that it opened is checked.
TEST_F(StartupMenu, PadButtonOpensThePadForm) {
  TStartupMenu form;
  int shown = 0;
  fake.padForm = [&shown](platform::TPadFormModel& pad) {
    ++shown;
    pad.CancelClick();
  };
  form.PadClick();
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace kiv
