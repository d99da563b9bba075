// Applying the display mode from the settings: the screen-mode owner is
// asked again only when a setting it applied differs.
#include <gtest/gtest.h>

#include "foundation/SystemConfigLib.h"
#include "graphics/DirectXPackLib.h"
#include "graphics/dddd7.h"
#include "screens/KivConfigLib.h"
#include "support/fakes/fake_window.h"

namespace kiv {
namespace {

TEST(ApplyDisplayMode, ReappliesOnlyWhenAnAppliedSettingDiffers) {
  struct {
    const char* Name;
    bool FullScreenFirst;  // the mode applied before the change
    void (*Change)(TSystemData&);
    bool WantApplied;
  } cases[] = {
      {"nothing changed", false, [](TSystemData&) {}, false},
      {"to full screen", false, [](TSystemData& s) { s.FullScreen = 1; }, true},
      {"colour mode in a window", false, [](TSystemData& s) { s.ColorMode = 1; }, false},
      {"4:3 in a window", false, [](TSystemData& s) { s.Force43AspectMode = 1; }, false},
      {"width", false, [](TSystemData& s) { s.ScreenWidth = 640; }, true},
      {"height", false, [](TSystemData& s) { s.ScreenHeight = 480; }, true},
      {"nothing changed in full screen", true, [](TSystemData&) {}, false},
      {"colour mode in full screen", true, [](TSystemData& s) { s.ColorMode = 1; }, true},
      {"4:3 in full screen", true, [](TSystemData& s) { s.Force43AspectMode = 1; }, true},
      {"to a window", true, [](TSystemData& s) { s.FullScreen = 0; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    InitSystemSettings();
    SystemSettings.ScreenWidth = 800, SystemSettings.ScreenHeight = 600;
    SystemSettings.FullScreen = c.FullScreenFirst ? 1 : 0;
    SystemSettings.ColorMode = 0, SystemSettings.Force43AspectMode = 0;
    platform::TFakeWindow window;
    window.SetDisplayModes({{1280, 1024, 32, 60}, {800, 600, 32, 60}});
    TDDDD7 draw(&window);
    draw.GameWidth = 800, draw.GameHeight = 600;
    ASSERT_TRUE(draw.TryInitialize());
    TDirectXPack pack(&draw, nullptr);
    TKivConfig config;
    config.ScreenModeOwner = &pack;
    int applied = 0;
    pack.OnAfterChange = [&] { ++applied; };
    // The first time the owner has applied nothing yet.
    config.ApplySettings();
    ASSERT_EQ(applied, 1);
    ASSERT_EQ(window.IsFullScreen(), c.FullScreenFirst);
    c.Change(SystemSettings);
    config.ApplySettings();
    EXPECT_EQ(applied, c.WantApplied ? 2 : 1);
    if (c.WantApplied) {
      EXPECT_EQ(window.IsFullScreen(), SystemSettings.FullScreen == 1);
    }
  }
  InitSystemSettings();
}

}  // namespace
}  // namespace kiv
