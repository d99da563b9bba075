// Applying the settings to the engine: the display mode (asked again only
// when a setting it applied differs), the sound-type volumes, the font
// slots, the message opacity, the cache budgets and the checksum flag.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "screens/KivConfigLib.h"
#include "screens/support/FakeScreenHost.h"
#include "sound/uSoundLib.h"
#include "sound/uWaveDataManager.h"
#include "support/fakes/fake_window.h"

namespace kiv::KivConfigLibTest {
namespace {

// Each case applies the settings twice around one change; the mode is applied again only when a
// setting it uses differs: size and full screen in any mode, colour mode and 4:3 only in full
// screen.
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
    // The window offers the 800 by 600 mode the settings ask for, so full screen can be entered.
    window.SetDisplayModes({{1280, 1024, 32, 60}, {800, 600, 32, 60}});
    TDDDD7 draw(&window);
    draw.GameWidth = 800, draw.GameHeight = 600;
    ASSERT_TRUE(draw.TryInitialize());
    TDirectXPack pack(&draw, nullptr);
    TKivConfig config;
    // The pack owns the screen mode, and OnAfterChange counts each time it applies one.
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
      // When the mode is applied again, the window's state follows the new FullScreen setting.
      EXPECT_EQ(window.IsFullScreen(), SystemSettings.FullScreen == 1);
    }
  }
  InitSystemSettings();
}

// A sound front whose halves hold type tables but no channels; it counts
// how often its halves are reached.
struct TTableSound : TSound {
  TDSound statics;
  TSSound streams;
  int reached = 0;
  // The comma expression counts each call to Streams or Statics before handing out the half.
  TSSound* Streams() override { return ++reached, &streams; }
  TDSound* Statics() override { return ++reached, &statics; }
};

// As these rows show, the type volume is the setting times its multiplier over 256, or 0 when
// muted: 255 × 128 / 256 = 127.5 gives 127 and 200 × 64 / 256 gives 50; extra group i is sound
// type 3 + i, so group 12 is type 15.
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
    // Both halves must hold the same value for the type.
    EXPECT_EQ(sound.statics.TypeVolume(c.Type), c.Want);
    EXPECT_EQ(sound.streams.TypeVolume(c.Type), c.Want);
  }
  InitSystemSettings();
}

// The process-wide things the settings reach, set up for one test and put
// back after it.
class ApplySettingsTest : public ::testing::Test {
 protected:
  // ApplySettings writes into process-wide managers, the file cache, the message opacity and the
  // checksum flag, so each is made fresh or reset here and again in TearDown.
  void SetUp() override {
    InitSystemSettings();
    InitFontSlots();
    CreateARGB8888Manager();
    CreateWaveDataManager(0);
    FileMemoryCache = std::make_unique<TFileMemoryCache>();
    MessageLayerAlpha = 255;
    PackCrcCheck = false;
    // The host gets the sound before SetContext so ApplySettings can reach the volumes through it.
    host.sound = &sound;
    config.SetContext(&host, nullptr);
  }
  void TearDown() override {
    FileMemoryCache.reset();
    CreateWaveDataManager(0);
    CreateARGB8888Manager();
    InitSystemSettings();
    InitFontSlots();
    MessageLayerAlpha = 255;
    PackCrcCheck = false;
  }

  TTableSound sound;
  test::TFakeScreenHost host;
  TKivConfig config;
};

// Each case starts from full BGM, a 256 multiplier and no checksums, then changes one setting. A
// cache of 12 MiB gives 12 MiB for images, 2 MiB for sounds and 3 MiB plus a fixed 8 MiB for
// files; at 80 MiB the sound budget stops at 8 MiB; a zero or negative size leaves only the fixed
// 8 MiB for files.
TEST_F(ApplySettingsTest, EachSubsystemHoldsWhatTheSettingsSay) {
  struct TWant {
    int32_t ImageBudget, SoundBudget, FileBudget;
    int32_t MessageAlpha;
    bool Crc;
    int32_t BgmVolume;
  };
  struct {
    const char* Name;
    void (*Change)(TSystemData&);
    TWant Want;
  } cases[] = {
      {"no cache", [](TSystemData& s) { s.CacheSize = 0; }, {0, 0, 0x800000, 255, false, 255}},
      {"80 MiB: the sound cache at its cap",
       [](TSystemData& s) { s.CacheSize = 80 << 20; },
       {80 << 20, 0x800000, (20 << 20) + 0x800000, 255, false, 255}},
      {"12 MiB", [](TSystemData& s) { s.CacheSize = 12 << 20; }, {12 << 20, 2 << 20, (3 << 20) + 0x800000, 255,
                                                                  false, 255}},
      {"a negative size counts as none", [](TSystemData& s) { s.CacheSize = -5; }, {0, 0, 0x800000, 255, false,
                                                                                     255}},
      {"half-opaque messages", [](TSystemData& s) { s.MessageAlpha = 128; }, {0, 0, 0x800000, 128, false, 255}},
      {"message opacity kept to 255", [](TSystemData& s) { s.MessageAlpha = 300; },
       {0, 0, 0x800000, 255, false, 255}},
      {"checksums", [](TSystemData& s) { s.CRCCheck = 1; }, {0, 0, 0x800000, 255, true, 255}},
      {"checksum flag other than 1", [](TSystemData& s) { s.CRCCheck = 2; }, {0, 0, 0x800000, 255, false, 255}},
      {"BGM at half its multiplier", [](TSystemData& s) { s.BGMVolume = 255, s.MulBGMVolume = 128; },
       {0, 0, 0x800000, 255, false, 127}},
      {"BGM muted", [](TSystemData& s) { s.BGMVolume = 255, s.BGMMute = 1; }, {0, 0, 0x800000, 255, false, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    InitSystemSettings();
    SystemSettings.MulBGMVolume = 256;
    SystemSettings.BGMVolume = 255;
    SystemSettings.CRCCheck = 0;
    c.Change(SystemSettings);
    config.ApplySettings();
    EXPECT_EQ(ARGB8888Manager->GetMaxSize(), c.Want.ImageBudget);
    EXPECT_EQ(WaveDataManager->GetMaxSize(), c.Want.SoundBudget);
    EXPECT_EQ(FileMemoryCache->GetMaxSize(), c.Want.FileBudget);
    // An opacity over 255 is held at 255.
    EXPECT_EQ(MessageLayerAlpha, c.Want.MessageAlpha);
    // Only a CRCCheck of exactly 1 turns checksums on.
    EXPECT_EQ(PackCrcCheck, c.Want.Crc);
    EXPECT_EQ(sound.streams.TypeVolume(0), c.Want.BgmVolume);
    EXPECT_EQ(sound.statics.TypeVolume(0), c.Want.BgmVolume);
  }
}

// With no host given, ApplySettings neither reaches the sound front nor changes the message
// opacity.
TEST_F(ApplySettingsTest, WithoutAGameThreadTheVolumesAndTheMessageOpacityStay) {
  config.SetContext(nullptr, nullptr);
  SystemSettings.MessageAlpha = 10;
  SystemSettings.BGMVolume = 100;
  config.ApplySettings();
  EXPECT_EQ(MessageLayerAlpha, 255);
  EXPECT_EQ(sound.reached, 0);
}

// The slots are made before the game's settings are read; applying the
// settings gives them the game's default face or the player's choice, with
// the player's style.
TEST_F(ApplySettingsTest, TheFontSlotsTakeTheFacesAndStylesOfTheSettings) {
  // The default face is the game's DefaultFont; slot 0's FontName is kept only when it matches one
  // of its choices in any letter case, keeping the player's spelling, and with no choices the
  // default is used even though a name is set.
  const std::string mincho = "IPAMincho", gothic = "IPAGothic", pgothic = "IPAPGothic";
  struct {
    const char* Name;
    std::vector<std::string> Choices;  // slot 0's
    std::string Chosen;                // slot 0's FontName
    std::string WantFace;              // slot 0's face
  } cases[] = {
      {"no choices: the game's default face", {}, gothic, mincho},
      {"a face among the choices", {gothic, pgothic}, pgothic, pgothic},
      {"a face chosen in another letter case", {gothic, pgothic}, "ipapgothic", "ipapgothic"},
      {"a face not offered: the default", {gothic, pgothic}, "Other", mincho},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    InitSystemSettings();
    InitFontSlots();
    SystemSettings.DefaultFont = mincho;
    for (const std::string& choice : c.Choices) {
      SystemSettings.FontChoiceNames[0].push_back(choice);
      SystemSettings.FontChoiceKinds[0].push_back(kFontKindSystem);
    }
    SystemSettings.FontName[0] = c.Chosen;
    SystemSettings.FontStyle[0] = 1 | 4;
    SystemSettings.FontStyleColor[0] = 0x123456;
    SystemSettings.FontAA[0] = 2;
    config.ApplySettings();
    TSystemFont* font = FontSlots[0].SystemFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FaceName(), c.WantFace);
    // FontAA 2 gives an AntiAlias of 4, as on the form's font page.
    EXPECT_EQ(font->AntiAlias, 4);
    const TFontStyleRecord want = TFontStyleRecord::FromSettings(1 | 4, 0x123456);
    // The style layers are compared byte for byte with a record built from the same style bits and
    // colour.
    EXPECT_EQ(std::memcmp(&font->StyleLayers, &want, sizeof want), 0);
    // A slot without choices of its own takes the default face.
    ASSERT_NE(FontSlots[7].SystemFont(), nullptr);
    EXPECT_EQ(FontSlots[7].SystemFont()->FaceName(), mincho);
  }
}

// A second apply with unchanged settings only reads the volumes and leaves the image budget, and
// with it the unheld cache entries, as they were.
TEST_F(ApplySettingsTest, UnchangedSettingsWriteNoVolumesAndKeepTheCaches) {
  SystemSettings.CacheSize = 40 << 20;
  SystemSettings.BGMVolume = 200;
  config.ApplySettings();
  // A picture nobody holds stays in the cache while the budget stays.
  TMemoryStream png;
  TARGB8888 picture;
  picture.SetSize(4, 4);
  picture.SaveToPng(&png);
  png.Rewind();
  // Loaded through the manager and released, leaving one cache entry that nobody holds.
  TARGB8888* image = ARGB8888Manager->GetImage(&png, 0, "kept.png");
  ASSERT_NE(image, nullptr);
  ARGB8888Manager->Release(image);
  ASSERT_EQ(ARGB8888Manager->Count(), 1);
  // Reset so the bound below counts only the second apply.
  sound.reached = 0;
  config.ApplySettings();
  // Only asked whether it holds the volumes (once per type and half at
  // most), never written.
  EXPECT_LE(sound.reached, 2 * kSoundTypeCount);
  EXPECT_EQ(ARGB8888Manager->Count(), 1);
  // An engine reset drops it, the budget kept.
  ClearCaches();
  EXPECT_EQ(ARGB8888Manager->Count(), 0);
  EXPECT_EQ(ARGB8888Manager->GetMaxSize(), 40 << 20);
}

}  // namespace
}  // namespace kiv::KivConfigLibTest
