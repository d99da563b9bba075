// Applying the display mode from the settings: the screen-mode owner is
// asked again only when a setting it applied differs.
#include <gtest/gtest.h>

#include "foundation/SystemConfigLib.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "screens/KivConfigLib.h"
#include "sound/uSoundLib.h"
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

// A sound front whose halves hold type tables but no channels.
struct TTableSound : TSound {
  TDSound statics;
  TSSound streams;
  TSSound* Streams() override { return &streams; }
  TDSound* Statics() override { return &statics; }
};

TEST(ApplySoundVolumes, TheSettingsGiveTheTypeVolumesOfBothHalves) {
  struct {
    const char* Name;
    void (*Change)(TSystemData&);
    int32_t Type;
    int32_t Want;
  } cases[] = {
      {"BGM times its multiplier", [](TSystemData& s) { s.BGMVolume = 255, s.MulBGMVolume = 128; }, 0, 127},
      {"BGM muted", [](TSystemData& s) { s.BGMVolume = 255, s.BGMMute = 1; }, 0, 0},
      {"VOICE times its multiplier", [](TSystemData& s) { s.VOICEVolume = 200, s.MulVOICEVolume = 64; }, 1,
       50},
      {"SE muted", [](TSystemData& s) { s.SEVolume = 200, s.SEMute = 1; }, 2, 0},
      {"SE at full", [](TSystemData& s) { s.SEVolume = 255, s.MulSEVolume = 256; }, 2, 255},
      {"first extra group", [](TSystemData& s) { s.ExVolume[0] = 33; }, 3, 33},
      {"last extra group", [](TSystemData& s) { s.ExVolume[12] = 44; }, 15, 44},
      {"extra group muted", [](TSystemData& s) { s.ExVolume[12] = 44, s.ExMute[12] = 1; }, 15, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    InitSystemSettings();
    c.Change(SystemSettings);
    TTableSound sound;
    TKivConfig config;
    config.Sound = &sound;
    config.ApplySoundVolumes();
    EXPECT_EQ(sound.statics.TypeVolume(c.Type), c.Want);
    EXPECT_EQ(sound.streams.TypeVolume(c.Type), c.Want);
  }
  InitSystemSettings();
}

}  // namespace
}  // namespace kiv
