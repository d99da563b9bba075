// The engine object's frame loop on the test clock: pacing, frame skipping,
// requests, presenting, caption, the stop and error screens.
#include <gtest/gtest.h>

#include "engine/app/KivSystemLib.h"
#include "engine/support/EngineFakes.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/animation/KivDirectShow.h"
#include "graphics/animation/KivFlashLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivDLLCustomObject.h"
#include "objects/input/KivLabelLog.h"
#include "objects/input/uInputDevice.h"
#include "objects/widgets/KivLogdataLib.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "sound/uSoundLib.h"
#include "support/TempDir.h"
#include "support/fakes/test_clock.h"

namespace kiv::test {
namespace {

class EngineFrame : public ::testing::Test {
 protected:
  EngineFrame() : clockOverride(clock), dddd(&display), screenModeOwner(&dddd, nullptr) {
    // The threads make "SaveData\" in the program folder.
    previousFolder = platform::ProgramFolder();
    platform::SetProgramFolder(folder.Path());
    InitSystemSettings();
    SystemSettings.ScriptFrameSkip = 0;
    ClearErrorLog();
    ErrorPending = false;
    dddd.GameWidth = 800;
    dddd.GameHeight = 600;
    dddd.TryInitialize();
    TDirectXPack::RecordDesktopSize(1280, 1024);
    engine = std::make_unique<TKivSystem>(&window, &factory);
    EXPECT_TRUE(engine->Setup(&screenModeOwner));
    engine->Start();
    game().executed.clear();
  }
  ~EngineFrame() override {
    engine.reset();
    platform::SetProgramFolder(previousFolder);
    ClearErrorLog();
    ErrorPending = false;
  }
  TFakeScript& game() { return *factory.game; }
  TFakeScript& system() { return *factory.system; }
  // Runs frames until the clock has moved by at least ms.
  void RunFor(int64_t ms) {
    const uint32_t end = clock.Now() + static_cast<uint32_t>(ms);
    while (static_cast<int32_t>(end - clock.Now()) > 0) engine->RunFrame();
  }

  TTempDir folder;
  std::filesystem::path previousFolder;
  platform::TTestClock clock{100000};
  platform::TClockOverride clockOverride;
  TCountingDisplay display;
  TDDDD7 dddd;
  TDirectXPack screenModeOwner;
  TFakeFactory factory;
  TFakeMainWindow window;
  std::unique_ptr<TKivSystem> engine;
};

TEST(FrameInterval, FollowsTheLimitWithinItsBounds) {
  struct {
    int32_t fpsLimit;
    bool skipActive;
    uint8_t stopMode;
    int64_t interval;
  } cases[] = {
      {40, false, stNone, 25},        {5, false, stNone, 100}, {9, false, stNone, 100},
      {10, false, stNone, 100},       {60, false, stNone, 16}, {100, false, stNone, 10},
      {200, false, stNone, 10},       {0, false, stNone, 100}, {-3, false, stNone, 100},
      {40, true, stNone, 10},         {5, true, stNone, 10},   {40, false, stStopped, 100},
      {40, true, stScriptError, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameIntervalFor(c.fpsLimit, c.skipActive, c.stopMode), c.interval)
        << "FPSLimit " << c.fpsLimit << " skip " << c.skipActive << " stop " << int(c.stopMode);
}

TEST_F(EngineFrame, BothThreadsShareTheEnginesServicesAndTheSystemThreadHasAParent) {
  for (TKivScript* thread : {static_cast<TKivScript*>(&game()), static_cast<TKivScript*>(&system())}) {
    const TKivScriptServices& s = thread->Services();
    EXPECT_EQ(s.MainWindow, &window);
    EXPECT_EQ(s.Sound, engine->Sound.get());
    EXPECT_EQ(s.Input, engine->Input.get());
    EXPECT_EQ(s.LogData, engine->LogData.get());
    EXPECT_EQ(s.ReadTextLog, engine->ReadTextLog.get());
    EXPECT_EQ(s.FileUseLog, engine->FileUseLog.get());
    EXPECT_EQ(s.VideoPlayer, engine->VideoPlayer.get());
    EXPECT_EQ(s.FlashPlayer, engine->FlashPlayer.get());
    EXPECT_EQ(s.Plugins, engine->Plugins.get());
  }
  EXPECT_TRUE(engine->ReadTextLog && engine->FileUseLog && engine->Plugins);
  EXPECT_NE(engine->ReadTextLog, engine->FileUseLog);
  EXPECT_EQ(game().Config().Parent(), nullptr);
  EXPECT_EQ(system().Config().Parent(), &game());
}

TEST_F(EngineFrame, WaitSleepsToTheFrameBoundary) {
  engine->LastFrameTime = clock.Now();
  const uint64_t sleptBefore = clock.Slept();
  EXPECT_EQ(engine->WaitFrame(25), 25);
  // Asleep up to the boundary and no further.
  EXPECT_EQ(clock.Slept() - sleptBefore, 25u);
  EXPECT_EQ(engine->LastFrameTime, clock.Now());

  // Work that took 10 ms of a 25 ms frame leaves 15 ms to wait.
  clock.Advance(10);
  EXPECT_EQ(engine->WaitFrame(25), 25);
  // A frame that overran its interval does not wait at all.
  clock.Advance(40);
  const uint64_t slept = clock.Slept();
  EXPECT_EQ(engine->WaitFrame(25), 40);
  EXPECT_EQ(clock.Slept(), slept);
}

TEST_F(EngineFrame, LongStallReportsAtMostFiveSeconds) {
  engine->LastFrameTime = clock.Now();
  clock.Advance(7000);
  const uint64_t slept = clock.Slept();
  EXPECT_EQ(engine->WaitFrame(25), 5000);
  EXPECT_EQ(clock.Slept(), slept);
}

TEST_F(EngineFrame, FramesFollowTheConfiguredPace) {
  SystemSettings.FPSLimit = 40;
  engine->RunFrame();
  const uint32_t start = clock.Now();
  for (int i = 0; i < 40; ++i) engine->RunFrame();
  EXPECT_EQ(clock.Now() - start, 40u * 25u);
}

TEST_F(EngineFrame, FrameSkipPollsInputOnlyOnKeptFrames) {
  for (int32_t skip : {2, 20, INT32_MAX}) {
    SystemSettings.ScriptFrameSkip = skip;
    engine->SetState(fsGameThread);
    const int every = std::min(skip, 9) + 1;
    const int inputBefore = factory.input->updates;
    const int stepsBefore = game().frameSteps;
    const int statementsBefore = game().statementSteps;
    for (int i = 0; i < 30; ++i) engine->RunFrame();
    EXPECT_EQ(game().frameSteps - stepsBefore, 30) << skip;
    EXPECT_EQ(factory.input->updates - inputBefore, 30 / every) << skip;
    // A dropped frame runs no statements either.
    EXPECT_EQ(game().statementSteps - statementsBefore, 30 / every) << skip;
  }
  // While skipping no frame is dropped.
  SystemSettings.SkipActive = true;
  const int inputBefore = factory.input->updates;
  for (int i = 0; i < 10; ++i) engine->RunFrame();
  EXPECT_EQ(factory.input->updates - inputBefore, 10);
}

struct TRequestCase {
  uint8_t request;
  uint8_t state;      // frame state after the request without a label
  bool labelApplies;  // a pending label turns it into a system-thread entry
};

TEST_F(EngineFrame, RequestTableWithAndWithoutPendingLabel) {
  const TRequestCase cases[] = {
      {srExit, fsExit, true},
      {srExitQuestion, fsExitQuestion, true},
      {srMenu, fsMenu, true},
      {srLog, fsLog, true},
      {srResetQuestion, fsResetQuestion, true},
      {srSave, fsSave, true},
      {srLoad, fsLoad, true},
      {srConfig, fsConfig, true},
      {srConfigLast, fsConfig, true},
      {srConfigFirst, fsConfig, true},
      {srViewMode, fsGameThread, true},
      {srResetToLabel, fsGameThread, false},
      {srEnterSystemThread, fsSystemThread, false},
      {srStop, fsGameThread, false},
      // Requests that act at once rather than change the state.
      {srScreenMode, fsGameThread, true},
      {srAutoMode, fsGameThread, true},
      {srSkipMode, fsGameThread, true},
      {srLogSkipMode, fsGameThread, true},
      // Without their layout quick save and load run a script label.
      {srQuickSave, fsSystemThread, true},
      {srQuickLoad, fsSystemThread, true},
      {srSelectLoad, fsGameThread, true},
      {srSceneReturn, fsGameThread, true},
      {srMinimize, fsGameThread, true},
      // Codes above 24 are no request, with or without a label.
      {25, fsGameThread, false},
      {255, fsGameThread, false},
  };
  for (const TRequestCase& c : cases) {
    for (bool withLabel : {false, true}) {
      engine->Reset();
      game().events.clear();
      system().executed.clear();
      game().steps.push_back({c.request, withLabel ? "@@SYSLABEL" : ""});
      if (c.request == srEnterSystemThread && !withLabel) game().steps.back().label = "@@ENTER";
      engine->RunFrame();
      SCOPED_TRACE(testing::Message() << "request " << int(c.request) << (withLabel ? " with label" : ""));
      if (withLabel && c.labelApplies) {
        EXPECT_EQ(engine->FrameState, fsSystemThread);
        ASSERT_EQ(system().executed.size(), 1u);
        EXPECT_EQ(system().executed[0], "\\go,\"@@SYSLABEL\",\"SysStartUp.s\"");
        EXPECT_EQ(game().events, (std::vector<std::string>{"OnThreadStopEvent"}));
      } else {
        EXPECT_EQ(engine->FrameState, c.state);
      }
    }
  }
  // Leaving the system thread ignores a pending label too.
  engine->Reset();
  game().steps.push_back({srEnterSystemThread, "@@SYS"});
  engine->RunFrame();
  ASSERT_EQ(engine->FrameState, fsSystemThread);
  system().executed.clear();
  system().steps.push_back({srLeaveSystemThread, "@@SYSLABEL"});
  engine->RunFrame();
  EXPECT_EQ(engine->FrameState, fsGameThread);
  EXPECT_TRUE(system().executed.empty());
  // The label of a reset request is "label,file".
  engine->Reset();
  game().executed.clear();
  game().steps.push_back({srResetToLabel, "@@again,story.s"});
  engine->RunFrame();
  EXPECT_EQ(game().executed.back(), "\\go,\"@@again\",\"story.s\"");
  // Request 24 stops whatever the label says.
  EXPECT_EQ(engine->StopMode, stNone);
  game().steps.push_back({srStop, "@@SYSLABEL"});
  engine->RunFrame();
  EXPECT_EQ(engine->StopMode, stStopped);
}

TEST_F(EngineFrame, SettingsRequestsCarryThePage) {
  const std::pair<uint8_t, int32_t> cases[] = {{srConfig, -1}, {srConfigLast, 1}, {srConfigFirst, 2}};
  for (const auto& [request, page] : cases) {
    game().steps.push_back({request, ""});
    engine->RunFrame();
    EXPECT_EQ(engine->FrameState, fsConfig);
    engine->RunFrame();
    EXPECT_EQ(factory.config->shownPages.back(), page);
    EXPECT_EQ(engine->FrameState, fsGameThread);
  }
}

TEST_F(EngineFrame, LeavingTheSystemThreadResumesTheGame) {
  game().steps.push_back({srEnterSystemThread, "@@MENUSCRIPT"});
  engine->RunFrame();
  ASSERT_EQ(engine->FrameState, fsSystemThread);
  EXPECT_EQ(engine->CurrentThread(), &system());
  system().steps.push_back({srLeaveSystemThread, ""});
  engine->RunFrame();
  EXPECT_EQ(engine->FrameState, fsGameThread);
  EXPECT_EQ(engine->CurrentThread(), &game());
  EXPECT_EQ(system().events, (std::vector<std::string>{"OnThreadResumeEvent", "OnThreadStopEvent"}));
  EXPECT_EQ(game().events, (std::vector<std::string>{"OnThreadStopEvent", "OnThreadResumeEvent"}));
}

TEST_F(EngineFrame, FrameWithARequestIsNotPresentedAndTheNextIsWhole) {
  engine->RunFrame();
  const int presented = game().graphic.presented;
  const int invalidated = game().graphic.compositor.invalidated;
  game().steps.push_back({srViewMode, ""});
  engine->RunFrame();
  EXPECT_EQ(game().graphic.presented, presented);
  EXPECT_EQ(game().graphic.compositor.invalidated, invalidated + 1);
  engine->RunFrame();
  EXPECT_EQ(game().graphic.presented, presented + 1);
}

TEST_F(EngineFrame, PlayModeRequestsToggle) {
  game().steps.push_back({srAutoMode, ""});
  engine->RunFrame();
  EXPECT_EQ(game().State().Mode, smAuto);
  SystemSettings.SkipActive = true;
  game().steps.push_back({srAutoMode, ""});
  engine->RunFrame();
  EXPECT_EQ(game().State().Mode, smNormal);
  EXPECT_FALSE(SystemSettings.SkipActive);
  game().steps.push_back({srSkipMode, ""});
  engine->RunFrame();
  EXPECT_EQ(game().State().Mode, smSkip);
}

TEST_F(EngineFrame, MenuResultUsesItsLowSevenBits) {
  game().steps.push_back({srMenu, ""});
  engine->RunFrame();
  ASSERT_EQ(engine->FrameState, fsMenu);
  factory.menu->results = {0, 129};
  engine->RunFrame();
  EXPECT_EQ(factory.menu->opened, 1);
  EXPECT_EQ(factory.menu->drawn, 1);
  EXPECT_EQ(engine->FrameState, fsMenu);
  engine->RunFrame();
  EXPECT_EQ(engine->FrameState, fsGameThread);
  EXPECT_EQ(factory.menu->closed, 1);
}

// Each result code of the menu taken as the engine takes it: the next
// state, the play mode it set and whether the game thread pauses its input.
TEST_F(EngineFrame, MenuResultCodesLeadToTheirStates) {
  const struct {
    int32_t Code;
    uint32_t Locks;
    uint8_t State;
    int32_t Argument;
    int32_t Mode;
    bool Pause;
  } cases[] = {
      {1, 0, fsGameThread, 0, smNormal, false},
      {2, 0, fsLoad, 0, smNormal, false},
      {3, 0, fsSave, 0, smNormal, false},
      {4, 0, fsLog, 0, smNormal, false},
      {5, 0, fsGameThread, 0, smNormal, true},
      {6, 0, fsGameThread, 0, smView, false},
      {6, _lkView, fsGameThread, 0, smNormal, false},
      {7, 0, fsGameThread, 0, smSkip, false},
      {7, _lkSkip, fsGameThread, 0, smNormal, false},
      {8, 0, fsGameThread, 0, smAuto, false},
      {8, _lkAuto, fsGameThread, 0, smNormal, false},
      {9, 0, fsGameThread, 0, smNormal, false},  // nothing read yet: no read-text skip
      {10, 0, fsGameThread, 0, smNormal, false},
      {11, 0, fsConfig, -1, smNormal, false},
      {12, 0, fsExitQuestion, 0, smNormal, false},
      {13, 0, fsResetQuestion, 0, smNormal, false},
      {16, 0, fsGameThread, 0, smNormal, false},  // no select-save file: nothing loads
      {17, 0, fsGameThread, 0, smNormal, false},  // no scene to return to
      {18, 0, fsGameThread, 0, smNormal, true},
      {19, 0, fsGameThread, 0, smNormal, true},
      {127, 0, fsGameThread, 0, smNormal, true},
      {128 + 3, 0, fsSave, 0, smNormal, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    engine->SetState(fsGameThread);
    game().State().Mode = smNormal;
    game().State().LockBits = c.Locks;
    game().steps.push_back({srMenu, ""});
    engine->RunFrame();
    ASSERT_EQ(engine->FrameState, fsMenu);
    const int pauses = game().inputPauses, closed = factory.menu->closed;
    const int32_t fullScreen = SystemSettings.FullScreen;
    factory.menu->results = {c.Code};
    engine->RunFrame();
    EXPECT_EQ(engine->FrameState, c.State);
    EXPECT_EQ(engine->StateArgument, c.Argument);
    EXPECT_EQ(game().State().Mode, c.Mode);
    EXPECT_EQ(game().inputPauses - pauses, c.Pause ? 1 : 0);
    EXPECT_EQ(factory.menu->closed - closed, 1);
    EXPECT_TRUE(game().loaded.empty());
    EXPECT_EQ(SystemSettings.FullScreen != fullScreen, c.Code == 10);
  }
}

TEST_F(EngineFrame, MenuWithoutLayoutRunsItsScriptLabel) {
  factory.menu->layout = false;
  game().steps.push_back({srMenu, ""});
  engine->RunFrame();
  engine->RunFrame();
  EXPECT_EQ(engine->FrameState, fsSystemThread);
  EXPECT_EQ(system().executed.back(), "\\go,\"@@MENU\",\"SysStartUp.s\"");
}

TEST_F(EngineFrame, SaveScreenSetsTheEventOnlyAfterASave) {
  for (bool ok : {true, false}) {
    game().saveResult = ok;
    game().Requests().PendingEventText.clear();
    game().steps.push_back({srSave, ""});
    engine->RunFrame();
    factory.fileSelect->FileName = "SaveData3.svd";
    factory.fileSelect->EventLabel = "*OnSave";
    factory.fileSelect->results = {1};
    engine->RunFrame();
    EXPECT_EQ(engine->FrameState, fsGameThread);
    EXPECT_EQ(game().saved.back(), "SaveData3.svd");
    EXPECT_EQ(game().Requests().PendingEventText, ok ? "*OnSave" : "");
  }
  EXPECT_EQ(factory.fileSelect->openedWith, (std::vector<int32_t>{0, 0}));
}

TEST_F(EngineFrame, CaptionIsSetOnceMoreThanASecondHasGathered) {
  SystemSettings.FPSLimit = 40;
  SystemSettings.FormCaption = "Game %%%FPS/%%%limit fps %%%Cpu%";
  engine->RunFrame();  // the first frame after start counts its long wait
  window.captions.clear();
  engine->CaptionTime = 0;
  for (int i = 0; i < 40; ++i) engine->RunFrame();  // exactly 1000 ms
  EXPECT_TRUE(window.captions.empty());
  engine->RunFrame();
  ASSERT_EQ(window.captions.size(), 1u);
  EXPECT_EQ(window.captions[0], "Game 40/40 fps 0%");
}

TEST(FrameCaptionText, ReplacesEveryKeyInAnyCase) {
  EXPECT_EQ(FrameCaption("%%%fps %%%FPS", 60, 20, 0), "50 50");
  EXPECT_EQ(FrameCaption("%%%limit", 200, 10, 0), "200");
  // The CPU figure is the share of the frame's budget, at most 100.
  EXPECT_EQ(FrameCaption("%%%cpu", 40, 25, 5), "20");
  EXPECT_EQ(FrameCaption("%%%cpu", 40, 25, 500), "100");
  // A limit outside 10..100 is taken within it for the CPU figure.
  EXPECT_EQ(FrameCaption("%%%cpu", 0, 100, 50), "50");
  EXPECT_EQ(FrameCaption("%%%cpu", 5000, 10, 5), "50");
  // Two-byte characters are kept whole ("表" ends in a backslash byte).
  EXPECT_EQ(FrameCaption("\x95\x5c%%%fps", 40, 25, 0),
            "\x95\x5c"
            "40");
}

TEST_F(EngineFrame, StopRequestKeepsTheStopScreenUntilAReset) {
  game().steps.push_back({srStop, ""});
  engine->RunFrame();
  EXPECT_EQ(engine->StopMode, stStopped);
  const int statements = game().statementSteps;
  window.statusTexts.clear();
  for (int i = 0; i < 5; ++i) {
    const uint32_t before = clock.Now();
    engine->RunFrame();
    EXPECT_EQ(clock.Now() - before, 100u);
  }
  EXPECT_EQ(game().statementSteps, statements);
  ASSERT_GE(window.statusTexts.size(), 2u);
  EXPECT_EQ(window.statusTexts[0], "\x81\xa1\x92\xe2\x8e\x7e\x92\x86");  // ■停止中
  EXPECT_EQ(window.statusTexts[1], "[\x88\xca\x92\x75]StartUp.s (12)");  // [位置]
  EXPECT_EQ(window.statusY[0], 100);
  EXPECT_EQ(window.statusY[1], 150);
  engine->Reset();
  EXPECT_EQ(engine->StopMode, stNone);
  window.statusTexts.clear();
  engine->RunFrame();
  EXPECT_TRUE(window.statusTexts.empty());
  EXPECT_EQ(game().statementSteps, statements + 1);
}

TEST_F(EngineFrame, ErrorScreenListsAtMostTwentyOneLines) {
  for (int i = 0; i < 30; ++i) LogError("line " + std::to_string(i));
  engine->RunFrame();
  EXPECT_EQ(engine->StopMode, stScriptError);
  EXPECT_FALSE(ErrorPending);
  ASSERT_EQ(window.statusTexts.size(), 22u);
  EXPECT_EQ(window.statusTexts[0],
            "\x81\xa1\x83\x58\x83\x4e\x83\x8a\x83\x76\x83\x67\x83\x47\x83\x89\x81\x5b");  // ■スクリプトエラー
  EXPECT_NE(window.statusTexts[1].find("line 0"), std::string::npos);
  EXPECT_NE(window.statusTexts[21].find("line 20"), std::string::npos);
  EXPECT_EQ(window.statusY[21], 150 + 12 * 20);
}

TEST_F(EngineFrame, InactiveEngineRunsNoFrame) {
  engine->SetActive(false);
  const int steps = game().frameSteps;
  EXPECT_EQ(engine->RunFrame(), 0);
  EXPECT_EQ(game().frameSteps, steps);
  engine->SetActive(true);
  EXPECT_EQ(engine->RunFrame(), fsGameThread);
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

TEST_F(EngineFrame, EachRunFrameFlipsTheInterlaceRowParityOnlyWhenItRuns) {
  const int32_t before = FrameParity;
  engine->RunFrame();
  EXPECT_EQ(FrameParity, before ^ 1);
  engine->RunFrame();
  EXPECT_EQ(FrameParity, before);
  engine->SetActive(false);
  engine->RunFrame();
  EXPECT_EQ(FrameParity, before);
}

}  // namespace
}  // namespace kiv::test
