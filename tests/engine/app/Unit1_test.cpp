// The main window on the fake window and fake dialogs: the start-up chain
// with its failure texts, the main loop, the close button and the tray icon.
#include "engine/app/Unit1.h"

#include <gtest/gtest.h>

#include <set>

#include "FilePackBuilder.h"
#include "engine/app/TaskTray.h"
#include "engine/support/EngineFakes.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/MessageTexts.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "objects/KivDLLCustomObject.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "support/TempDir.h"
#include "support/TestPlugins.h"
#include "support/fakes/fake_dialogs.h"
#include "support/fakes/fake_window.h"
#include "support/fakes/test_clock.h"

namespace kiv::test {
namespace {

struct TFakeTrayIcon : platform::TTrayIcon {
  bool available = true;
  bool shown = false;
  std::string tip;
  int adds = 0;
  bool Available() const override { return available; }
  void Add(std::string_view t) override {
    shown = true;
    tip = t;
    ++adds;
  }
  void Remove() override { shown = false; }
  void PopupMenu(std::string_view, std::function<void()> chosen) override { chosen(); }
  void ProcessEvents() override {}
};

// The main window with the steps that reach outside answered by the test.
class TTestForm : public TForm1 {
 public:
  TTestForm(platform::TWindow& window, std::string failAt) : TForm1(window), failAt_(std::move(failAt)) {}
  TFakeFactory factory;
  TFakeTrayIcon* trayIcon = nullptr;
  // The test clock's time at the first library load (the step right after
  // the repaint at the game's size) and when the engine object was made.
  uint32_t librariesAt = 0, engineAt = 0;

 protected:
  bool HasMMX() override { return failAt_ != "mmx"; }
  bool LoadSystemInfoLibrary() override { return failAt_ != "systeminfo"; }
  bool LoadVorbisLibrary() override {
    librariesAt = platform::TimeGetTime();
    return failAt_ != "vorbis";
  }
  bool LoadRegExpLibrary() override { return failAt_ != "bregexp"; }
  void LoadTextReplaceLibrary() override {}
  void FreeLibraries() override {}
  bool InitializeDirectDraw() override { return failAt_ != "directdraw" && TForm1::InitializeDirectDraw(); }
  bool InitializeDirectSound() override { return failAt_ != "directsound"; }
  void PrepareDirectSound() override {}
  bool ShowStartupMenu() override { return failAt_ != "startupmenu"; }
  std::unique_ptr<TKivSystem> NewEngine() override {
    engineAt = platform::TimeGetTime();
    struct TFailingFactory : TFakeFactory {
      std::unique_ptr<TKivScript> NewScriptThread(const std::string& name) override {
        struct TFailing : TFakeScript {
          using TFakeScript::TFakeScript;
          bool Setup(const TKivScriptServices&, TKivScript*) override { return false; }
        };
        return std::make_unique<TFailing>(name);
      }
    };
    static TFailingFactory failing;
    const bool fails = failAt_ == "engine" || failAt_ == "unwritable";
    return std::make_unique<TKivSystem>(this, fails ? &failing : &factory);
  }
  std::unique_ptr<TTaskTray> NewTaskTray() override {
    auto icon = std::make_unique<TFakeTrayIcon>();
    trayIcon = icon.get();
    return std::make_unique<TTaskTray>(window_, std::move(icon));
  }

 private:
  std::string failAt_;
};

// Dialogs that note the clock's time of each message box.
class TTimedDialogs : public platform::TFakeDialogs {
 public:
  std::optional<int> ShowMessageBox(const platform::TMessageBox& box, const platform::TWindow* owner) override {
    times.push_back(platform::TimeGetTime());
    return TFakeDialogs::ShowMessageBox(box, owner);
  }
  std::vector<uint32_t> times;
};

// UTF-8 -> Shift-JIS once, for the texts below.
std::string Sjis(const char* utf8) {
  return platform::Utf8ToSjis(utf8);
}

class MainWindow : public ::testing::Test {
 protected:
  MainWindow() : clockOverride(clock), dialogsOverride(dialogs) {
    previousFolder = platform::ProgramFolder();
    platform::SetProgramFolder(game.Path());
    InitSystemSettings();
    SystemSettings.ConfigStartupSkip = true;
    MessageTexts.Clear();
    ClearErrorLog();
    ErrorPending = false;
    InitFontSlots();  // as the program does at its start
  }
  ~MainWindow() override {
    form.reset();
    FreeFontSlots();
    UnmountDataPacks();
    MessageTexts.Clear();
    platform::SetProgramFolder(previousFolder);
  }
  // A game folder with what a start needs: a pack, the game settings and a
  // message table whose keys are written in other letter cases.
  void MakeGame() {
    // The smallest pack there is: a version 1.0 tail naming no entries and
    // the index at offset 0.
    game.Write("GameData/data0.pack", std::string("filepackver1.0\0\0", 16) + std::string(12, '\0'));
    game.Write("System/etc/Game.dat", "ScreenWidth=800\r\n");
    game.Write("GameData/System/Message.Dat",
               Sjis("ok=はい\r\nsysteminfodllerror=情報ライブラリがありません\r\nOGGVORBISDLLERROR=vorbis\r\n"
                    "BRegExpDllError=bregexp\r\ndirectdrawerror=draw\r\nDirectSoundError=sound\r\n"
                    "engineSetupError=engine\r\nAPPCLOSE_Text=quit?\r\n"));
    platform::FlushPathCache();
  }
  void Create(const std::string& failAt = "") {
    form = std::make_unique<TTestForm>(window, failAt);
    form->FormCreate();
    window.Show();
  }

  test::TTempDir game;
  std::filesystem::path previousFolder;
  platform::TTestClock clock{1000};
  platform::TClockOverride clockOverride;
  TTimedDialogs dialogs;
  platform::TDialogsOverride dialogsOverride;
  platform::TFakeWindow window;
  std::unique_ptr<TTestForm> form;
};

TEST_F(MainWindow, EachStartupFailureShowsItsTextAndEnds) {
  struct {
    const char* failAt;
    const char* utf8Text;
    const char* utf8Button;
    bool afterRest;  // shown when the window's rest after its repaint is over
  } cases[] = {
      {"mmx", "このアプリケーションを動かすためにはMMX機能が必要です。", "OK", false},
      {"packs", "起動に必要なデータがみつからないため起動できません。", "OK", false},
      {"settings", "設定に必要なデータがみつからないため起動できません。", "OK", false},
      {"systeminfo", "情報ライブラリがありません", "はい", false},
      {"vorbis", "vorbis", "はい", true},
      {"bregexp", "bregexp", "はい", true},
      {"directdraw", "draw", "はい", true},
      {"directsound", "sound", "はい", true},
      {"engine", "engine", "はい", true},
      // The engine cannot make its save folder in the game folder: the
      // text says which folder must be writable and why.
      {"unwritable",
       "ゲームのフォルダに書き込めないため起動できません。\r\n"
       "設定とセーブデータはゲームのフォルダに保存されます。書き込めるようにしてください。\r\n",
       "はい", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failAt);
    std::filesystem::remove_all(game.Path() / "GameData");
    std::filesystem::remove_all(game.Path() / "System");
    MakeGame();
    if (std::string(c.failAt) == "packs") std::filesystem::remove(game.Path() / "GameData/data0.pack");
    if (std::string(c.failAt) == "settings") std::filesystem::remove(game.Path() / "System/etc/Game.dat");
    // (A file where the save folder would go: no folder can be made there,
    // also for a test run as root, which may write to any folder.)
    std::filesystem::remove_all(game.Path() / "SaveData");
    if (std::string(c.failAt) == "unwritable") game.Write("SaveData", "");
    platform::FlushPathCache();
    const size_t asked = dialogs.Asked().size();
    Create(c.failAt);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(form->ApplicationIdle());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(form->Halted());
    EXPECT_NE(form->ExitCode(), 0);
    EXPECT_TRUE(window.Terminated());
    ASSERT_EQ(dialogs.Asked().size(), asked + 1);
    const platform::TMessageBox& box = dialogs.Asked().back();
    const bool unwritable = std::string(c.failAt) == "unwritable";
    const std::string sjisFolder = Sjis(game.Path().c_str());
    EXPECT_EQ(box.text, Sjis(c.utf8Text) + (unwritable ? sjisFolder : ""));
    ASSERT_EQ(box.buttons.size(), 1u);
    EXPECT_EQ(box.buttons[0].caption, Sjis(c.utf8Button));
    if (unwritable)
      EXPECT_NE(err.find("the game folder " + game.Path().string() +
                         " must be writable: the player's settings and saves are kept in it"),
                std::string::npos)
          << err;
    else
      EXPECT_NE(err.find(c.utf8Text), std::string::npos) << err;
    if (c.afterRest) {
      EXPECT_GE(dialogs.times.back() - form->librariesAt, 100u);
    }
    // Ending at once: nothing is saved or freed in order afterwards.
    form->FormDestroy();
    form.reset();
    window.SetHandler(nullptr);
    window = platform::TFakeWindow();
  }
}

// The engine loads the plug-in libraries the game's settings name; one that
// cannot be used ends the start with its own message.
TEST_F(MainWindow, PluginLibrariesOfTheSettingsLoadWithTheEngine) {
  MakeGame();
  std::filesystem::create_directories(game.Path() / "Plug");
  std::filesystem::copy_file(TestPluginFile("KivTestPlugin"), game.Path() / "Plug/Good.so");
  std::filesystem::copy_file(TestPluginFile("KivTestPlugin_NoObjectInit"), game.Path() / "Plug/Bad.so");
  game.Write("System/etc/Game.dat", "ScreenWidth=800\r\nDLLObject[0]=Plug\\Good.dll, Thing\r\n");
  platform::FlushPathCache();
  Create();
  form->ApplicationIdle();
  ASSERT_EQ(form->RunState, 1);
  ASSERT_EQ(form->Engine->Plugins->Count(), 1);
  EXPECT_EQ(form->Engine->Plugins->GetTypeName(0), "thing");
  form->FormDestroy();
  form.reset();
  window.SetHandler(nullptr);
  window = platform::TFakeWindow();

  game.Write("System/etc/Game.dat",
             "ScreenWidth=800\r\nDLLObject[0]=Plug\\Good.dll,a\r\nDLLObject[1]=Plug\\Bad.dll,b\r\n");
  platform::FlushPathCache();
  Create();
  testing::internal::CaptureStderr();
  form->ApplicationIdle();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(form->Halted());
  EXPECT_NE(form->ExitCode(), 0);
  ASSERT_EQ(dialogs.Asked().size(), 1u);
  EXPECT_EQ(dialogs.Asked()[0].text, Sjis("関数(ObjectInit)の所得に失敗しました"));
  ASSERT_EQ(dialogs.Asked()[0].buttons.size(), 1u);
  EXPECT_EQ(dialogs.Asked()[0].buttons[0].caption, Sjis("はい"));
  EXPECT_NE(err.find("ObjectInit"), std::string::npos) << err;
}

// A damaged packed file read during start-up ends the start at its
// checksum message: no later step runs and no second message follows.
TEST_F(MainWindow, AChecksumFailureDuringStartupEndsIt) {
  for (const auto& [damaged, lowered] :
       {std::pair<std::string, std::string>{"System\\etc\\Game.dat", "system\\etc\\game.dat"},
        {"System\\etc\\Message.txt", "system\\etc\\message.txt"}}) {
    SCOPED_TRACE(damaged);
    std::filesystem::remove_all(game.Path() / "GameData");
    std::filesystem::remove_all(game.Path() / "System");
    MakeGame();
    std::filesystem::remove(game.Path() / "System/etc/Game.dat");
    const std::string settings = "ScreenWidth=800\r\n";
    const std::string table = "OK=OK\r\nCRCCHECKERROR=broken\r\n";
    tools::TFilePackBuilder builder(30);
    const std::filesystem::path pack = game.Path() / "GameData/data0.pack";
    ASSERT_TRUE(builder.Begin(pack));
    ASSERT_TRUE(builder.Add("System\\etc\\Game.dat", settings.data(), settings.size(), {}));
    ASSERT_TRUE(builder.Add("System\\etc\\Message.txt", table.data(), table.size(), {}));
    ASSERT_TRUE(builder.Finish(nullptr));
    std::string bytes;
    ASSERT_TRUE(platform::ReadGameFile("GameData\\data0.pack", bytes));
    const size_t at = bytes.find(damaged.find("Game") != std::string::npos ? settings : table);
    ASSERT_NE(at, std::string::npos);
    bytes[at] ^= 0x20;
    ASSERT_TRUE(platform::WriteGameFile("GameData\\data0.pack", bytes));
    platform::FlushPathCache();

    const size_t asked = dialogs.Asked().size();
    Create();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(form->ApplicationIdle());
    const std::string err = testing::internal::GetCapturedStderr();
    // Standard error names the damaged file too.
    EXPECT_NE(err.find(lowered), std::string::npos) << err;
    EXPECT_TRUE(form->Halted());
    EXPECT_NE(form->ExitCode(), 0);
    EXPECT_EQ(form->RunState, 0);
    ASSERT_EQ(dialogs.Asked().size(), asked + 1);
    const std::string& text = dialogs.Asked().back().text;
    EXPECT_EQ(text.substr(text.find('\n') + 1), lowered) << text;
    form->FormDestroy();
    form.reset();
    window.SetHandler(nullptr);
    window = platform::TFakeWindow();
  }
}

// A frame may read several damaged files before it returns: only the first
// is reported, and the program ends.
TEST_F(MainWindow, OnlyTheFirstChecksumFailureIsShown) {
  MakeGame();
  Create();
  form->ApplicationIdle();
  ASSERT_EQ(form->RunState, 1);
  testing::internal::CaptureStderr();
  ForwardPackReadError("bg\\one.png");
  ForwardPackReadError("bg\\two.png");
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(dialogs.Asked().size(), 1u);
  EXPECT_NE(dialogs.Asked()[0].text.find("bg\\one.png"), std::string::npos);
  EXPECT_EQ(err.find("two.png"), std::string::npos) << err;
  EXPECT_TRUE(form->Halted());
  EXPECT_NE(form->ExitCode(), 0);
  EXPECT_TRUE(form->ApplicationIdle());  // no further frame
}

TEST_F(MainWindow, AMissingMessageTextEndsSilentlyButNamesTheKey) {
  MakeGame();
  game.Write("GameData/System/Message.Dat", "OK=OK\r\n");
  platform::FlushPathCache();
  Create("vorbis");
  testing::internal::CaptureStderr();
  form->ApplicationIdle();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(form->Halted());
  EXPECT_NE(form->ExitCode(), 0);
  EXPECT_TRUE(dialogs.Asked().empty());
  EXPECT_NE(err.find("OggVorbisDLLERROR"), std::string::npos);
}

TEST_F(MainWindow, StartsTheGameAndRunsOneFramePerIdleCall) {
  MakeGame();
  Create();
  EXPECT_FALSE(form->ApplicationIdle());
  ASSERT_EQ(form->RunState, 1);
  // The steps after the repaint at the game's size run within the window's
  // 100 ms rest; the game starts when it is over.
  EXPECT_LT(form->engineAt - form->librariesAt, 100u);
  EXPECT_GE(platform::TimeGetTime() - form->librariesAt, 100u);
  ASSERT_TRUE(form->Engine);
  TFakeScript& game = *form->factory.game;
  EXPECT_EQ(game.executed.back(), "\\go,\"@@top\",\"StartUp.s\"");
  int width = 0, height = 0;
  window.GetClientSize(width, height);
  EXPECT_EQ(width, SystemSettings.ScreenWidth);
  EXPECT_EQ(height, SystemSettings.ScreenHeight);
  const int steps = game.frameSteps;
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(form->ApplicationIdle());
  EXPECT_EQ(game.frameSteps, steps + 4);
  // A frame that ends in the exit state closes the window without asking.
  game.steps.push_back({srExit, ""});
  SystemSettings.ScriptFrameSkip = 0;
  form->ApplicationIdle();
  EXPECT_TRUE(window.Terminated());
  EXPECT_TRUE(dialogs.Asked().empty());
  form->FormDestroy();
  EXPECT_FALSE(form->Engine);
  EXPECT_EQ(form->ExitCode(), 0);
}

// The player's settings file at start-up and shutdown: read when it
// exists; on a first run the game's defaults when it has them, else the
// start values; written after start-up and again at the end.
TEST_F(MainWindow, PlayerSettingsFromStartToEnd) {
  struct Case {
    const char* what;
    const char* player;    // the player's config.txt, or none
    const char* defaults;  // the game's System\etc\Config.txt, or none
    int32_t fpsLimit, messageSpeed, exVolume;
  };
  const Case cases[] = {
      {"first run, no game defaults: start values", nullptr, nullptr, 40, 10, 0},
      {"first run: the game's defaults", nullptr, "MessageSpeed=30\r\nExVolume[0]=200\r\n", 40, 30, 200},
      {"the player's file: key defaults for the rest", "FPSLimit=60\r\n", "MessageSpeed=30\r\n", 60, 20, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(game.Path() / "GameData");
    std::filesystem::remove_all(game.Path() / "System");
    MakeGame();
    // No "GameData\System\" folder at all on a first run: it is made.
    std::filesystem::remove_all(game.Path() / "GameData/System");
    if (c.player) game.Write("GameData/System/config.txt", c.player);
    if (c.defaults) game.Write("System/etc/Config.txt", c.defaults);
    platform::FlushPathCache();
    InitSystemSettings();
    Create();
    form->ApplicationIdle();
    ASSERT_EQ(form->RunState, 1);
    EXPECT_EQ(SystemSettings.FPSLimit, c.fpsLimit);
    EXPECT_EQ(SystemSettings.MessageSpeed, c.messageSpeed);
    EXPECT_EQ(SystemSettings.ExVolume[0], c.exVolume);
    EXPECT_EQ(DefaultSettings.MessageSpeed, c.defaults ? 30 : 0);
    // Saved after start-up, the file it replaced kept as ".bak".
    const std::string started = game.Read("GameData/System/config.txt");
    EXPECT_NE(started.find("MessageSpeed=" + std::to_string(c.messageSpeed) + "\r\n"), std::string::npos);
    EXPECT_EQ(std::filesystem::exists(game.Path() / "GameData/System/config.txt.bak"), c.player != nullptr);
    // And again at the end.
    SystemSettings.FPSLimit = 15;
    form->FormDestroy();
    EXPECT_NE(game.Read("GameData/System/config.txt").find("FPSLimit=15\r\n"), std::string::npos);
    EXPECT_EQ(game.Read("GameData/System/config.txt.bak"), started);
    form.reset();
    window.SetHandler(nullptr);
    window = platform::TFakeWindow();
  }
}

// Leaving the start-up settings form without starting ends the program,
// with the player's choices saved.
TEST_F(MainWindow, LeavingTheStartupFormSavesAndEnds) {
  MakeGame();
  game.Write("System/etc/Game.dat", "ConfigStartupSkip=FALSE\r\nGameTitle=Title\r\n");
  platform::FlushPathCache();
  Create("startupmenu");
  form->ApplicationIdle();
  EXPECT_TRUE(form->Halted());
  EXPECT_EQ(form->ExitCode(), 0);
  EXPECT_TRUE(dialogs.Asked().empty());
  EXPECT_EQ(SystemSettings.GameTitle, "Title");
  EXPECT_NE(game.Read("GameData/System/config.txt").find("FPSLimit=40\r\n"), std::string::npos);
}

TEST_F(MainWindow, CloseQuestionAnswers) {
  MakeGame();
  Create();
  form->ApplicationIdle();
  ASSERT_TRUE(form->Engine);
  // Buttons: back to the title (left), quit, cancel.
  dialogs.QueueAnswer(2);
  EXPECT_FALSE(form->FormClose());
  const int resets = form->factory.game->resets;
  dialogs.QueueAnswer(0);
  EXPECT_FALSE(form->FormClose());
  EXPECT_EQ(form->factory.game->resets, resets + 1);
  EXPECT_EQ(form->factory.game->executed.back(), "\\go,\"@@reset\",\"startup.s\"");
  dialogs.QueueAnswer(platform::kMessageBoxClosed);
  EXPECT_FALSE(form->FormClose());
  dialogs.QueueAnswer(1);
  EXPECT_TRUE(form->FormClose());
  EXPECT_EQ(dialogs.Asked().back().text, "quit?");
}

// The system ending the program (a signal) asks nothing and runs no close
// label, also with the close question's answers waiting; the shutdown
// after it saves the player's settings.
TEST_F(MainWindow, SystemQuitEndsWithoutAskingAndSaves) {
  for (const char* closeLabel : {"", "@@OnClose"}) {
    SCOPED_TRACE(closeLabel);
    MakeGame();
    Create();
    form->ApplicationIdle();
    ASSERT_EQ(form->RunState, 1);
    SystemSettings.FormCloseEventLabel = closeLabel;
    std::filesystem::remove(game.Path() / "GameData/System/config.txt");
    platform::FlushPathCache();
    SystemSettings.FPSLimit = 15;
    const size_t asked = dialogs.Asked().size();
    window.PushSystemQuit();
    window.ProcessEvents();
    EXPECT_TRUE(window.Terminated());
    EXPECT_EQ(dialogs.Asked().size(), asked);
    EXPECT_NE(form->Engine->FrameState, fsSystemThread);
    form->FormDestroy();
    EXPECT_EQ(form->ExitCode(), 0);
    EXPECT_NE(game.Read("GameData/System/config.txt").find("FPSLimit=15\r\n"), std::string::npos);
    form.reset();
    window.SetHandler(nullptr);
    window = platform::TFakeWindow();
  }
}

TEST_F(MainWindow, CloseLabelRunsInsteadOfTheQuestion) {
  MakeGame();
  Create();
  form->ApplicationIdle();
  SystemSettings.FormCloseEventLabel = "@@OnClose";
  EXPECT_FALSE(form->FormClose());
  EXPECT_EQ(form->Engine->FrameState, fsSystemThread);
  EXPECT_EQ(form->factory.system->executed.back(), "\\go,\"@@OnClose\",\"SysStartUp.s\"");
  EXPECT_TRUE(dialogs.Asked().empty());
  // On the stop screen no label can run: the window closes.
  form->Engine->StopMode = stStopped;
  EXPECT_TRUE(form->FormClose());
}

TEST_F(MainWindow, QuestionStillAskedOnTheErrorScreen) {
  MakeGame();
  Create();
  form->ApplicationIdle();
  LogError("broken");
  form->ApplicationIdle();
  ASSERT_EQ(form->Engine->StopMode, stScriptError);
  dialogs.QueueAnswer(1);
  EXPECT_TRUE(form->FormClose());
}

TEST_F(MainWindow, SwallowsTheMenuKeys) {
  for (int key : {121, 18, 91, 92, 93}) {
    int k = key;
    form = std::make_unique<TTestForm>(window, "");
    form->FormKeyDown(k);
    EXPECT_EQ(k, 0) << key;
  }
  for (int key : {13, 27, 65, 120, 122}) {
    int k = key;
    form->FormKeyUp(k);
    EXPECT_EQ(k, key);
  }
}

TEST_F(MainWindow, MinimisingStopsTheEngineWhenTheGameAsks) {
  MakeGame();
  Create();
  form->ApplicationIdle();
  SystemSettings.MinimizeSystemStop = 1;
  SystemSettings.FormMinimizeEnableEventLabel = "@@OnMin";
  form->ActiveChanged(true);
  EXPECT_FALSE(form->Engine->Active);
  EXPECT_EQ(form->factory.system->executed.back(), "\\go,\"@@OnMin\",\"SysStartUp.s\"");
  form->ActiveChanged(true);  // no change, nothing happens
  form->ActiveChanged(false);
  EXPECT_TRUE(form->Engine->Active);
}

TEST(TaskTray, ModesShowTheIconAndHideTheWindow) {
  platform::TTestClock clock(0);
  platform::TClockOverride clockOverride(clock);
  platform::TFakeWindow window;
  window.Show();
  struct {
    int32_t mode;
    bool iconWhileShown;
    bool iconWhileMinimised;
    bool hiddenWhileMinimised;
  } cases[] = {
      {0, false, false, false}, {1, true, true, false}, {2, true, true, true}, {3, false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto icon = std::make_unique<TFakeTrayIcon>();
    TFakeTrayIcon& fake = *icon;
    TTaskTray tray(window, std::move(icon));
    std::vector<bool> reported;
    tray.OnMinimize = [&](bool minimized) { reported.push_back(minimized); };
    tray.SetMode(c.mode);
    clock.Advance(500);
    tray.TimerTick();  // the first tick reports the window's state
    EXPECT_EQ(fake.shown, c.iconWhileShown);
    window.Minimize();
    clock.Advance(499);
    tray.TimerTick();
    EXPECT_EQ(reported.size(), 1u);  // not yet 500 ms
    clock.Advance(1);
    tray.TimerTick();
    EXPECT_EQ(reported, (std::vector<bool>{false, true}));
    EXPECT_EQ(fake.shown, c.iconWhileMinimised);
    EXPECT_EQ(!window.IsVisible(), c.hiddenWhileMinimised);
    window.Restore();
    clock.Advance(500);
    tray.TimerTick();
    EXPECT_TRUE(window.IsVisible());
    EXPECT_EQ(fake.shown, c.iconWhileShown);
  }
}

TEST(TaskTray, TipIsCutTo63BytesWithoutSplittingACharacter) {
  EXPECT_EQ(TrayTip(std::string(70, 'a')), std::string(63, 'a'));
  EXPECT_EQ(TrayTip("short"), "short");
  std::string title = std::string(62, 'a') + "\x82\xa0" + "b";
  EXPECT_EQ(TrayTip(title), std::string(62, 'a'));
}

TEST(TaskTray, LeftClickShowsTheWindowAgain) {
  platform::TFakeWindow window;
  window.Show();
  auto icon = std::make_unique<TFakeTrayIcon>();
  TFakeTrayIcon& fake = *icon;
  TTaskTray tray(window, std::move(icon));
  tray.HideApplication();
  EXPECT_FALSE(window.IsVisible());
  fake.OnLeftClick();
  EXPECT_TRUE(window.IsVisible());
  // The notification area came back: the icon is added again.
  tray.SetMode(1);
  const int adds = fake.adds;
  fake.OnAreaRecreated();
  EXPECT_EQ(fake.adds, adds + 1);
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

TEST_F(MainWindow, ExitAndResetQuestionsComeFromTheMessageTable) {
  MakeGame();
  game.Write("GameData/System/Message.Dat", "exit_text=leave?\r\nEXIT_YES=Yes(Y)\r\nRESET_Text=again?\r\n");
  platform::FlushPathCache();
  Create();
  form->ApplicationIdle();
  SystemSettings.ScriptFrameSkip = 0;
  TFakeScript& thread = *form->factory.game;
  // Reset question answered no: the game goes on.
  thread.steps.push_back({srResetQuestion, ""});
  form->ApplicationIdle();
  dialogs.QueueAnswer(1);
  const int resets = thread.resets;
  form->ApplicationIdle();
  EXPECT_EQ(dialogs.Asked().back().text, "again?");
  EXPECT_EQ(thread.resets, resets);
  EXPECT_EQ(form->Engine->FrameState, fsGameThread);
  // Exit question answered yes: the window closes without another question.
  thread.steps.push_back({srExitQuestion, ""});
  form->ApplicationIdle();
  dialogs.QueueAnswer(0);
  form->ApplicationIdle();
  const platform::TMessageBox& box = dialogs.Asked().back();
  EXPECT_EQ(box.text, "leave?");
  EXPECT_EQ(box.buttons[0].caption, "Yes(Y)");
  EXPECT_EQ(box.buttons[0].key, 'Y');
  EXPECT_EQ(box.buttons[1].caption, "No");
  EXPECT_TRUE(window.Terminated());
  EXPECT_EQ(dialogs.Asked().size(), 2u);
}

TEST_F(MainWindow, StopScreenTextIsDrawnIntoTheShownFrame) {
  MakeGame();
  Create();
  form->ApplicationIdle();
  SystemSettings.ScriptFrameSkip = 0;
  form->factory.game->steps.push_back({srStop, ""});
  form->ApplicationIdle();
  const size_t frames = window.Frames().size();
  form->ApplicationIdle();
  ASSERT_GT(window.Frames().size(), frames);
  const platform::TFakeWindow::TFrame& frame = window.Frames().back();
  ASSERT_EQ(frame.width, 800);
  // Pale yellow glyph pixels in the title's line (font slot 0 blends full
  // ink onto the black box as 0xFDFD86), black elsewhere.
  int yellow = 0;
  for (int y = 100; y < 112; ++y)
    for (int x = 20; x < 120; ++x) {
      const uint32_t p = frame.At(x, y) & 0xFFFFFF;
      if (p == 0xFFFF88 || p == 0xFDFD86) ++yellow;
    }
  EXPECT_GT(yellow, 10);
  EXPECT_EQ(frame.At(10, 10) & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

// A line of the stop screen drawn with font slot 0 into a frame: pale
// yellow ink on a black box at the line's place, the rest untouched, and
// lines that run off the frame clipped. The frame's rows lie further apart
// than its width (as in a display's memory): what lies between is not
// touched either.
TEST(StatusScreen, LineDrawnWithFontSlotZero) {
  InitFontSlots();
  constexpr int32_t kWidth = 120, kHeight = 40, kStride = kWidth + 8;
  constexpr uint32_t kBackground = 0xFF102030;
  std::vector<uint32_t> frame(size_t(kStride * kHeight), kBackground);
  const std::string title = platform::Utf8ToSjis("■停止中");
  DrawStatusLine(frame.data(), kWidth, kHeight, {20, 10, title}, kStride);
  std::set<uint32_t> inLine;
  int32_t outside = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kStride; ++x) {
      const uint32_t pixel = frame[size_t(y * kStride + x)];
      if (y >= 10 && y < 22 && x >= 20 && x < 20 + 48)
        inLine.insert(pixel);
      else
        outside += pixel != kBackground;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_TRUE(inLine.count(0xFF000000u));  // the black box
  EXPECT_TRUE(inLine.count(0xFFFDFD86u));  // full ink: black moved to 0xFFFF88 by 127/128
  EXPECT_FALSE(inLine.count(kBackground));
  // Off the frame on every side: clipped, nothing written out of it.
  for (const TStatusText& line : {TStatusText{100, 30, title}, TStatusText{-30, -5, title},
                                  TStatusText{0, 39, title}, TStatusText{200, 0, title}})
    DrawStatusLine(frame.data(), kWidth, kHeight, line, kStride);
  FreeFontSlots();
}

}  // namespace
}  // namespace kiv::test
