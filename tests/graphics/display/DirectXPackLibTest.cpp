// The screen-mode owner over the recording fake display: which full-screen
// mode and depth the settings give, the fallback to a window with its
// dialog, the clamped sizes and the hooks around every change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/MessageTexts.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "support/fakes/fake_dialogs.h"
#include "support/fakes/fake_window.h"

namespace kiv {
namespace {

using platform::TDisplayMode;

class ScreenModeOwner : public testing::Test {
 protected:
  // Members are built in declaration order, so dialogs exists before dialogsOverride takes it, and
  // window and draw exist before pack is given their addresses.
  ScreenModeOwner() : dialogsOverride(dialogs) {
    InitSystemSettings();
    SystemSettings.ScreenWidth = 800;
    SystemSettings.ScreenHeight = 600;
    // The FullScreenError text here is what the fallback test expects the dialog to show.
    LoadMessageTexts(MessageTexts, "FullScreenError=no full screen\r\nOK=OK\r\n");
    TDirectXPack::RecordDesktopSize(1920, 1080);
  }
  ~ScreenModeOwner() override {
    // The recorded desktop size and the message texts outlive the fixture, so both are reset here
    // for whatever test runs next.
    TDirectXPack::RecordDesktopSize(0, 0);
    LoadMessageTexts(MessageTexts, "");
  }
  // Sets up the component over a display offering the modes.
  void Offer(std::vector<TDisplayMode> modes) {
    // The modes reach the fake window before TryInitialize, so the component's mode table is built
    // from them; the fixture's 800 x 600 game size is the size every test starts from.
    window.SetDisplayModes(std::move(modes));
    draw.GameWidth = 800, draw.GameHeight = 600;
    ASSERT_TRUE(draw.TryInitialize());
  }

  platform::TFakeDialogs dialogs;
  platform::TDialogsOverride dialogsOverride;
  platform::TFakeWindow window;
  TDDDD7 draw{&window};
  TDirectXPack pack{&draw, nullptr, &window};
};

TEST_F(ScreenModeOwner, ChoosesTheSmallestModeOfTheTargetShape) {
  Offer({{1920, 1080, 32, 60},
         {1280, 720, 32, 60},
         {1280, 720, 32, 50},
         {1024, 576, 32, 60},
         {1280, 960, 32, 60},
         {800, 600, 32, 60},
         {1280, 1024, 32, 60}});
  // Worked case: a 1920 x 1080 target is 16:9; the screen needs at least 800 x 600, so 1024 x 576
  // is too low and 1280 x 720 is the smallest fit. A 2000-column screen fits no mode, and the call
  // writes 0 x 0.
  struct {
    int32_t TargetW, TargetH, ScreenW, ScreenH, WantW, WantH;
  } cases[] = {
      {1920, 1080, 800, 600, 1280, 720},  // 1024 x 576 is too low for 600 rows
      {1920, 1080, 640, 480, 1024, 576},  {800, 600, 800, 600, 800, 600}, {800, 600, 1000, 700, 1280, 960},
      {1280, 1024, 800, 600, 1280, 1024},  // 125 hundredths, apart from 4:3
      {1920, 1080, 2000, 600, 0, 0},
  };
  for (const auto& c : cases) {
    SystemSettings.ScreenWidth = c.ScreenW, SystemSettings.ScreenHeight = c.ScreenH;
    // The -1 starting values show that the call writes both sizes in every case, including 0 when
    // nothing fits.
    int32_t w = -1, h = -1;
    pack.ChooseFullScreenMode(w, h, c.TargetW, c.TargetH);
    EXPECT_EQ(w, c.WantW) << c.TargetW << " x " << c.TargetH << " for " << c.ScreenW << " x " << c.ScreenH;
    EXPECT_EQ(h, c.WantH);
  }
}

TEST_F(ScreenModeOwner, FullScreenTakesTheDesktopShapeThenFourThirds) {
  Offer({{1920, 1080, 32, 60}, {1280, 720, 32, 60}, {1024, 768, 32, 60}, {800, 600, 32, 60}});
  SystemSettings.FullScreen = 5;  // any non-zero value is full screen
  SystemSettings.ColorMode = 0;
  EXPECT_TRUE(pack.ApplyScreenMode());
  EXPECT_EQ(SystemSettings.FullScreen, 1);
  EXPECT_EQ(pack.FullScreen, 1);
  EXPECT_TRUE(window.IsFullScreen());
  // The 1920 x 1080 desktop is 16:9, and 1280 x 720 is the smallest mode of that shape that holds
  // 800 x 600.
  EXPECT_EQ(draw.DisplayWidth(), 1280);
  EXPECT_EQ(draw.BitDepth, 16);  // ColorMode 0
  // Forcing 4:3 picks 800 x 600, and ColorMode 1 gives 32 bits where 0 gave 16; both settings are
  // copied onto the pack.
  SystemSettings.Force43AspectMode = 1;
  SystemSettings.ColorMode = 1;
  pack.ApplyScreenMode();
  EXPECT_EQ(draw.DisplayWidth(), 800);
  EXPECT_EQ(draw.BitDepth, 32);
  EXPECT_EQ(pack.Force43AspectMode, 1);
  EXPECT_EQ(pack.ColorMode, 1);
  EXPECT_TRUE(dialogs.Asked().empty());

  // Without a 16:9 mode, the smallest 4:3 one.
  TDirectXPack::RecordDesktopSize(3840, 1024);  // too wide: 800 x 600 stays
  EXPECT_EQ(TDirectXPack::DesktopWidth(), 800);
  SystemSettings.Force43AspectMode = 0;
  // With forcing off and no usable desktop shape, the choice still ends at the 4:3 mode.
  pack.ApplyScreenMode();
  EXPECT_EQ(draw.DisplayWidth(), 800);
}

TEST_F(ScreenModeOwner, NoFittingModeFallsBackToAWindowWithTheDialog) {
  // Only 640 x 480 is offered, smaller than the 800 x 600 game. The dialog is owned by the window,
  // and the full-screen flag is cleared in both the settings and the pack.
  Offer({{640, 480, 32, 60}});
  SystemSettings.FullScreen = 1;
  pack.ApplyScreenMode();
  ASSERT_EQ(dialogs.Asked().size(), 1u);
  EXPECT_EQ(dialogs.Asked()[0].text, "no full screen");
  EXPECT_EQ(dialogs.Owners()[0], &window);
  EXPECT_EQ(SystemSettings.FullScreen, 0);
  EXPECT_EQ(pack.FullScreen, 0);
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_EQ(draw.DisplayWidth(), 800);
  EXPECT_TRUE(pack.Ready());
}

TEST_F(ScreenModeOwner, ClampsSizesNoSurfaceCanHold) {
  // Each side is checked on its own: a side outside 1..4096 falls back to 800 or 600, so -4 x 480
  // becomes 800 x 480 and 4097 rows become 600.
  Offer({});
  struct {
    int32_t W, H, WantW, WantH;
  } cases[] = {{5000, 600, 800, 600},
               {0, 0, 800, 600},
               {-4, 480, 800, 480},
               {640, 4097, 640, 600},
               {4096, 4096, 4096, 4096}};
  for (const auto& c : cases) {
    SystemSettings.ScreenWidth = c.W, SystemSettings.ScreenHeight = c.H;
    pack.ApplyScreenMode();
    EXPECT_EQ(SystemSettings.ScreenWidth, c.WantW) << c.W << " x " << c.H;
    EXPECT_EQ(SystemSettings.ScreenHeight, c.WantH);
    EXPECT_EQ(window.BufferWidth(), c.WantW);
  }
}

TEST_F(ScreenModeOwner, ToggleTwiceReturnsAndRunsTheHooksEachTime) {
  Offer({{1920, 1080, 32, 60}, {1280, 720, 32, 60}});
  std::vector<std::string> calls;
  pack.OnBeforeChange = [&] { calls.push_back(pack.Ready() ? "before ready" : "before"); };
  pack.OnAfterChange = [&] { calls.push_back(pack.Ready() ? "after ready" : "after"); };
  pack.ToggleFullScreen();
  EXPECT_TRUE(window.IsFullScreen());
  pack.ToggleFullScreen();
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_EQ(SystemSettings.FullScreen, 0);
  // The before hook sees the pack not Ready and the after hook sees it Ready, so each change tears
  // down and rebuilds between the hooks.
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "after ready", "before", "after ready"}));
  EXPECT_TRUE(pack.Changed);
}

}  // namespace
}  // namespace kiv
