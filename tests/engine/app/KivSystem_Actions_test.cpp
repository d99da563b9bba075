// The engine object's actions that reach files and services: quick save and
// load routing, the pseudo-files, the display-mode change hooks.
#include <gtest/gtest.h>

#include "FilePackBuilder.h"
#include "engine/app/KivSystemLib.h"
#include "engine/save/KivSaveData.h"
#include "engine/support/EngineFakes.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/AnimationBmpLib_Data.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivGraphicLib.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/widgets/ImageLib.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/TempDir.h"
#include "support/fakes/test_clock.h"

namespace kiv::test {
namespace {

struct TFakeVideo : TKivDirectShowPlayer {
  std::string state;
  std::string SaveState() override { return state; }
  void LoadState(const std::string& s) override { state = "loaded:" + s; }
};

struct TPlayerFactory : TFakeFactory {
  int videosMade = 0;
  std::unique_ptr<TKivDirectShowPlayer> NewVideoPlayer(TDirectXPack*) override {
    ++videosMade;
    return std::make_unique<TFakeVideo>();
  }
};

class EngineActions : public ::testing::Test {
 protected:
  EngineActions() : clockOverride(clock), dddd(&display), screenModeOwner(&dddd, nullptr) {
    previousFolder = platform::ProgramFolder();
    platform::SetProgramFolder(folder.Path());
    InitSystemSettings();
    SystemSettings.ScriptFrameSkip = 0;
    SystemSettings.QuickSaveCount = 2;
    ClearErrorLog();
    ErrorPending = false;
    dddd.GameWidth = 640;
    dddd.GameHeight = 480;
    dddd.TryInitialize();
    TDirectXPack::RecordDesktopSize(1280, 1024);
    engine = std::make_unique<TKivSystem>(&window, &factory);
    EXPECT_TRUE(engine->Setup(&screenModeOwner));
    engine->Start();
  }
  ~EngineActions() override {
    engine.reset();
    platform::SetProgramFolder(previousFolder);
    ClearErrorLog();
    ErrorPending = false;
  }
  TFakeScript& game() { return *factory.game; }
  TFakeScript& system() { return *factory.system; }

  TTempDir folder;
  std::filesystem::path previousFolder;
  platform::TTestClock clock{5000};
  platform::TClockOverride clockOverride;
  TCountingDisplay display;
  TDDDD7 dddd;
  TDirectXPack screenModeOwner;
  TPlayerFactory factory;
  TFakeMainWindow window;
  std::unique_ptr<TKivSystem> engine;
};

// Set-up reads the speaker names of the voice groups and the font choices
// from the game's data.
TEST_F(EngineActions, SetupReadsTheVoiceGroupsAndFontChoices) {
  engine.reset();
  const std::string voices = "act[1]=Alice, Bob\r\n";
  const std::string fonts = "font[0].list[0]=Pixel\r\n";
  std::filesystem::create_directories(folder.Path() / "GameData");
  tools::TFilePackBuilder builder(30);
  ASSERT_TRUE(builder.Begin(folder.Path() / "GameData/data0.pack"));
  ASSERT_TRUE(builder.Add("system\\voice\\voicedata.dat", voices.data(), voices.size(), {}));
  ASSERT_TRUE(builder.Add("System\\Font\\FontData.dat", fonts.data(), fonts.size(), {}));
  ASSERT_TRUE(builder.Finish(nullptr));
  platform::FlushPathCache();
  ASSERT_TRUE(MountDataPacks("GameData\\"));
  engine = std::make_unique<TKivSystem>(&window, &factory);
  EXPECT_TRUE(engine->Setup(&screenModeOwner));
  UnmountDataPacks();
  EXPECT_EQ(SystemSettings.ActorNames[1], (std::vector<std::string>{"Alice", "Bob"}));
  EXPECT_EQ(SystemSettings.FontChoiceNames[0], std::vector<std::string>{"Pixel"});
}

TEST_F(EngineActions, QuickSaveWithoutLayoutRunsItsScriptLabel) {
  game().steps.push_back({srQuickSave, ""});
  engine->RunFrame();
  EXPECT_EQ(engine->FrameState, fsSystemThread);
  EXPECT_EQ(system().executed.back(), "\\go,\"@@QUICKSAVE\",\"SysStartUp.s\"");
  EXPECT_TRUE(game().saved.empty());
}

TEST_F(EngineActions, QuickSaveSetsItsEventOnlyWhenTheSaveWorked) {
  folder.Write("System/QuickSaveLoad/Layout.dat", "x");
  folder.Write("SaveData/QuickSaveData0.svd", "old");
  platform::FlushPathCache();
  for (bool ok : {false, true}) {
    game().saveResult = ok;
    game().steps.push_back({srQuickSave, ""});
    engine->RunFrame();
    EXPECT_EQ(engine->FrameState, fsGameThread);
    ASSERT_FALSE(game().saved.empty());
    EXPECT_EQ(game().saved.back(), "QuickSaveData1.svd");
    EXPECT_EQ(game().Requests().PendingEventText, ok ? "*OnQuickSave" : "");
  }
}

TEST_F(EngineActions, MenuQuickSaveWithoutLayoutKeepsTheSystemThread) {
  game().steps.push_back({srMenu, ""});
  engine->RunFrame();
  factory.menu->results = {14};
  engine->RunFrame();
  EXPECT_EQ(engine->FrameState, fsSystemThread);
  EXPECT_EQ(system().executed.back(), "\\go,\"@@QUICKSAVE\",\"SysStartUp.s\"");
  EXPECT_EQ(factory.menu->closed, 1);
}

TEST_F(EngineActions, SelectLoadNeedsItsFile) {
  game().steps.push_back({srSelectLoad, ""});
  engine->RunFrame();
  EXPECT_TRUE(game().loaded.empty());
  EXPECT_EQ(game().Requests().PendingEventText, "");
}

TEST_F(EngineActions, PseudoFilesExistByTheirRules) {
  folder.Write("SaveData/SaveData3.svd", "x");
  folder.Write("import/Picture.PNG", "x");
  platform::FlushPathCache();
  const std::pair<const char*, bool> cases[] = {
      {"$$$gamethreadimage,1.bmp", true},
      {"$$$GameThreadImage,0.BMP", true},
      {"$$$systemthreadimagez,500.bmp", true},
      {"$$$gamethreadimagecam,400,300,100,100,65535,0.bmp", true},
      {"$$$gamethreadimage,1.png", false},
      {"x$$$gamethreadimage,1.bmp", false},
      {"$$$saveimage,SaveData3.svd.bmp", true},
      {"$$$saveimage,SaveData4.svd.bmp", false},
      {"$$$fileimport,import\\picture.png", true},
      {"$$$fileimport,import\\missing.png", false},
      {"$$$other.bmp", false},
  };
  for (const auto& [name, exists] : cases) EXPECT_EQ(engine->VirtualFileExists(name), exists) << name;
}

// The colour of the first picture of an image widget at (1, 1), or 0xDEAD
// when it has none.
uint32_t PictureColour(TImageLib& image, int32_t* width = nullptr) {
  auto& entries = image.Animation().Images().Entries;
  TARGB8888* picture = !entries.empty() && entries[0] ? entries[0]->Picture() : nullptr;
  if (!picture || picture->Width() < 2) return 0xDEAD;
  if (width) *width = picture->Width();
  return picture->GetPixel(1, 1) & 0xFFFFFF;
}

// Each scene and thumbnail pseudo-file opens as an image widget's picture
// (as "img l" loads it): a thread's scene as its screen shows it, a save's
// thumbnail from its file; the scene is drawn again after the picture is
// taken. A picture a widget holds in memory stays through a display-mode
// change, though its pseudo-file would now give another one.
TEST_F(EngineActions, SceneAndThumbnailPseudoFilesOpenAsPictures) {
  for (auto [thread, colour] : {std::pair{&game(), 0x00C08040u}, {&system(), 0x00204080u}}) {
    thread->graphic.SetSize(64, 48);
    TARGB8888* screen = thread->graphic.GetScreenImage();
    ASSERT_TRUE(screen);
    screen->FillRect(0, 0, 64, 48, 0x10000000 | colour);  // made opaque on the way
  }
  TARGB8888 thumb;
  thumb.SetSize(8, 6);
  thumb.FillRect(0, 0, 8, 6, 0xFF00FF00);  // full green survives 5-5-5 whole
  TKivSaveData save(static_cast<uint32_t>(SystemSettings.CodeKey));
  save.SetHeader("", "", "", "", "");
  TMemoryStream data("x", 1);
  save.SetData(data);
  save.SetThumbnail(&thumb);
  ASSERT_TRUE(save.SaveToFile("SaveData\\SaveData3.svd", true, true));
  platform::FlushPathCache();

  struct TCase {
    const char* name;
    uint32_t colour;
    int32_t width;
  };
  const TCase cases[] = {
      {"$$$gamethreadimage,1.bmp", 0xC08040, 64},
      {"$$$GameThreadImage,0.BMP", 0xC08040, 64},
      {"$$$systemthreadimage,1.bmp", 0x204080, 64},
      {"$$$saveimage,SaveData3.svd.bmp", 0x00FF00, 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int drawsBefore = game().draws + system().draws;
    TImageLib image;
    ASSERT_TRUE(image.LoadImage(c.name));
    int32_t width = 0;
    EXPECT_EQ(PictureColour(image, &width), c.colour);
    EXPECT_EQ(width, c.width);
    if (c.width == 64) {
      EXPECT_GE(game().draws + system().draws, drawsBefore + 2);
    }
  }
  // The depth and camera forms open as a picture of the screen's size.
  for (const char* name :
       {"$$$gamethreadimagez,500.bmp", "$$$systemthreadimagecam,400,300,100,100,65535,0.bmp"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<TMemoryStream> stream = engine->VirtualFileOpen(name);
    ASSERT_TRUE(stream);
    TARGB8888 picture;
    ASSERT_TRUE(picture.LoadBmpFromStream(stream.get()));
    EXPECT_EQ(picture.Width(), 64);
    EXPECT_EQ(picture.Height(), 48);
  }
  EXPECT_FALSE(engine->VirtualFileOpen("$$$saveimage,SaveData4.svd.bmp"));
  EXPECT_FALSE(engine->VirtualFileOpen("$$$gamethreadimagex,1.bmp"));

  TImageLib frozen;
  ASSERT_TRUE(frozen.LoadImage("$$$gamethreadimage,0.bmp"));
  game().graphic.GetScreenImage()->FillRect(0, 0, 64, 48, 0xFF102030);
  frozen.Reload();
  EXPECT_EQ(PictureColour(frozen), 0xC08040u);
}

// Records the order of the calls a display-mode change makes.
class TReloadProbe : public TKivObjectDataCustom {
 public:
  TReloadProbe(std::string* calls) : TKivObjectDataCustom("probe"), calls_(calls) {}
  void RememberImages() override { *calls_ += "remember;"; }
  void ReloadImages() override { *calls_ += "reload;"; }

 private:
  std::string* calls_;
};

// The objects of both threads remember their pictures' state before the
// mode changes and reload them after it.
TEST_F(EngineActions, ScreenModeChangeReloadsTheObjectsPictures) {
  std::string calls[2];
  TKivScript* threads[2] = {&game(), &system()};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(threads[i]->Parts().ObjectManager);
    ASSERT_TRUE(threads[i]->Parts().ObjectManager->Add(std::make_unique<TReloadProbe>(&calls[i])));
  }
  game().steps.push_back({srScreenMode, ""});
  engine->RunFrame();
  ASSERT_EQ(screenModeOwner.FullScreen, 1);
  for (const std::string& c : calls) EXPECT_EQ(c, "remember;reload;");
}

TEST_F(EngineActions, ScreenModeChangeKeepsThePlayersState) {
  static_cast<TFakeVideo&>(*engine->VideoPlayer).state = "movie at 1200";
  game().steps.push_back({srScreenMode, ""});
  engine->RunFrame();
  EXPECT_EQ(screenModeOwner.FullScreen, 1);
  EXPECT_TRUE(display.full);
  ASSERT_TRUE(engine->VideoPlayer);
  // A new player (the allocator may well give it the old one's address).
  EXPECT_EQ(factory.videosMade, 2);
  EXPECT_EQ(static_cast<TFakeVideo&>(*engine->VideoPlayer).state, "loaded:movie at 1200");
  ASSERT_TRUE(engine->FlashPlayer);
  EXPECT_TRUE(engine->FlashPlayer->OnEvent);
  // Both threads reach the new players, not the freed ones.
  for (TKivScript* thread : {static_cast<TKivScript*>(&game()), static_cast<TKivScript*>(&system())}) {
    EXPECT_EQ(thread->Services().VideoPlayer, engine->VideoPlayer.get());
    EXPECT_EQ(thread->Services().FlashPlayer, engine->FlashPlayer.get());
  }
}

// A reset drops the cached copies of data files nobody holds; one in use
// stays with its user.
TEST_F(EngineActions, ResetEmptiesTheFileCache) {
  FileMemoryCache = std::make_unique<TFileMemoryCache>();
  FileMemoryCache->SetMaxSize(1 << 20);
  const std::string bytes = "script text";
  TMemoryStream* copies[2] = {};
  for (int i = 0; i < 2; ++i) {
    TMemoryStream stream(bytes.data(), bytes.size());
    copies[i] = FileMemoryCache->GetOrLoadStream(&stream, i == 0 ? "a.s" : "b.s");
    ASSERT_TRUE(copies[i]);
  }
  FileMemoryCache->Release(copies[0]);
  ASSERT_EQ(FileMemoryCache->Count(), 2);
  engine->Reset();
  EXPECT_EQ(FileMemoryCache->Count(), 1);
  EXPECT_EQ(FileMemoryCache->IndexOf("a.s"), -1);
  EXPECT_GE(FileMemoryCache->IndexOf("b.s"), 0);
  FileMemoryCache.reset();
}

TEST_F(EngineActions, MinimiseLeavesFullScreenFirst) {
  game().steps.push_back({srScreenMode, ""});
  engine->RunFrame();
  game().steps.push_back({srMinimize, ""});
  engine->RunFrame();
  EXPECT_EQ(screenModeOwner.FullScreen, 0);
  EXPECT_EQ(window.minimized, 1);
}

// With the real settings form: set-up applies the settings but the display
// mode, which it leaves to the main window, while the start and a script's
// settings change apply it too.
TEST_F(EngineActions, SettingsChangesApplyTheDisplayModeAfterSetup) {
  struct TRealConfigFactory : TFakeFactory {
    std::unique_ptr<TKivConfig> NewConfigForm() override { return std::make_unique<TKivConfig>(); }
  } realConfig;
  engine.reset();
  // The font slots were made before the game's settings named its face.
  InitFontSlots();
  SystemSettings.DefaultFont = "IPAMincho";
  SystemSettings.CacheSize = 40 << 20;
  engine = std::make_unique<TKivSystem>(&window, &realConfig);
  ASSERT_TRUE(engine->Setup(&screenModeOwner));
  EXPECT_FALSE(screenModeOwner.Changed);
  // Everything else was applied at set-up.
  ASSERT_NE(FontSlots[0].SystemFont(), nullptr);
  EXPECT_EQ(FontSlots[0].SystemFont()->FaceName(), "IPAMincho");
  EXPECT_EQ(ARGB8888Manager->GetMaxSize(), 40 << 20);
  engine->Start();
  EXPECT_TRUE(screenModeOwner.Changed);
  EXPECT_FALSE(display.full);
  SystemSettings.FullScreen = 1;
  realConfig.game->Config().SettingsChanged();
  EXPECT_TRUE(display.full);
  EXPECT_EQ(screenModeOwner.FullScreen, 1);
  engine.reset();
  SystemSettings.CacheSize = 0;
  ARGB8888Manager->SetMaxSize(0);
  InitFontSlots();
}

}  // namespace
}  // namespace kiv::test
