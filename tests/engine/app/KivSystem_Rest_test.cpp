// Rest mode of the frame loop, on the test clock with real script threads,
// the real input device and a fake window: a scene that stands still is not
// drawn again, wakes at once for input and at the frame its timers end, and
// a played run gives the same counts, times, variables and pictures as the
// same run drawn at every frame.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FilePackBuilder.h"
#include "engine/app/KivSystemLib.h"
#include "engine/eval/KivCalculationLib.h"
#include "engine/eval/KivValueLib.h"
#include "engine/support/EngineFakes.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "objects/input/uInputDevice.h"
#include "objects/widgets/ImageLibFixture.h"
#include "platform/files.h"
#include "support/TempDir.h"
#include "support/fakes/fake_window.h"
#include "support/fakes/test_clock.h"

namespace kiv::test {
namespace {

using animation_writer::Key;

// The engine's view of the fake window.
struct TInputMainWindow : TFakeMainWindow {
  platform::TWindow* window = nullptr;
  platform::TWindow* InputWindow() override { return window; }
};

// A red square fades in; a click moves it and starts a time wait, during
// which a second click records the thread time; the wait's end starts a
// click wait of 700 ms, whose end fades the square to a quarter.
const char kScript[] =
    "@@reset\r\n"
    "@@top\r\n"
    "\\gvar,int,n\r\n"
    "\\gvar,skey,keys\r\n"
    "\\scp,keys\r\n"
    "\\a,65537,\"click\",\"\",0\r\n"
    "\\gvar,img,a\r\n"
    "\\scp,a\r\n"
    "\\l,\"rect,0,0,40,40,$ffff0000\"\r\n"
    "\\p,10,10,0,0\r\n"
    "\\a,0,0\r\n"
    "\\e,1\r\n"
    "\\a,255,300\r\n"
    "\\clk,0\r\n"
    "\\p,60,30,0,200\r\n"
    "\\time,4000\r\n"
    "\\cal,n=ResultClkInt\r\n"
    "\\clk,700\r\n"
    "\\cal,n=n+1\r\n"
    "\\a,64,100\r\n"
    "\\clk,0\r\n";

// A wait icon: a green square standing still at the left while nothing is
// waited for, and at the right while a click is.
TBytes WaitIcon() {
  TAnimationSpec spec;
  spec.Width = 16;
  spec.Height = 16;
  for (const auto& [name, x] : {std::pair{"*Default", 0}, std::pair{"*OnClick", 100}}) {
    TLayerSpec layer;
    TABMPKey key = Key(0, 2);
    key.Blend = 1;
    key.X = static_cast<int16_t>(x);
    layer.Keys = {key};
    spec.Motions.push_back({name, {layer}});
  }
  spec.Images.push_back({10, "img0", "", 3, SolidPng(16, 16, 0x00FF00)});
  return AnimationBytes(spec);
}

// A timed wait whose end begins a click wait, in a scene where nothing
// moves: the wait icon moves to its click place in the frame after.
const char kWaitIconScript[] =
    "@@reset\r\n"
    "@@top\r\n"
    "\\scp,csr\r\n"
    "\\l,\"icon.b\"\r\n"
    "\\e,1\r\n"
    "\\wait,1000\r\n"
    "\\clk,0\r\n";

// What a script and the player could tell apart between two runs.
struct TMoment {
  uint32_t frameCounter = 0;
  uint32_t framesInState = 0;
  int32_t frameCount = 0;
  // The time the thread has been handed, counted or still to count.
  int64_t threadTime = 0;
  int32_t n = 0;
  int32_t clickResult = 0;
  uint8_t waitKind = 0;
  bool operator==(const TMoment&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TMoment& m) {
  return out << "frame counter " << m.frameCounter << ", frames in state " << m.framesInState
             << ", thread frames " << m.frameCount << ", thread time " << m.threadTime << ", n " << m.n
             << ", ResultClkInt " << m.clickResult << ", wait " << int(m.waitKind);
}

class EngineRest : public ::testing::Test {
 protected:
  EngineRest() : clockOverride(clock) {
    previousFolder = platform::ProgramFolder();
    platform::SetProgramFolder(folder.Path());
    InitSystemSettings();
    SystemSettings.ScreenWidth = 160;
    SystemSettings.ScreenHeight = 120;
    SystemSettings.FPSLimit = 40;
    SystemSettings.ScriptFrameSkip = 0;
    ClearErrorLog();
    ErrorPending = false;
    std::filesystem::create_directories(folder.Path() / "GameData");
    Pack(kScript);
  }
  // Packs the game's script and the wait icon, and mounts the pack.
  void Pack(const char* script) {
    UnmountDataPacks();
    const TBytes icon = WaitIcon();
    tools::TFilePackBuilder builder(30);
    EXPECT_TRUE(builder.Begin(folder.Path() / "GameData/data0.pack"));
    EXPECT_TRUE(builder.Add("StartUp.s", script, std::strlen(script), {}));
    EXPECT_TRUE(builder.Add("icon.b", reinterpret_cast<const char*>(icon.data()), icon.size(), {}));
    EXPECT_TRUE(builder.Finish(nullptr));
    platform::FlushPathCache();
    EXPECT_TRUE(MountDataPacks("GameData\\"));
  }
  ~EngineRest() override {
    engine.reset();
    UnmountDataPacks();
    platform::SetProgramFolder(previousFolder);
    ClearErrorLog();
    ErrorPending = false;
  }

  // A new engine on a new window at the start of the script.
  void Start(bool rest) {
    engine.reset();
    screenModeOwner.reset();
    dddd.reset();
    window = std::make_unique<platform::TFakeWindow>();
    window->Show();
    dddd = std::make_unique<TDDDD7>(&window->Display());
    dddd->GameWidth = 160;
    dddd->GameHeight = 120;
    ASSERT_TRUE(dddd->TryInitialize());
    screenModeOwner = std::make_unique<TDirectXPack>(dddd.get(), nullptr);
    mainWindow.window = window.get();
    engine = std::make_unique<TKivSystem>(&mainWindow, &factory);
    ASSERT_TRUE(engine->Setup(screenModeOwner.get()));
    engine->RestEnabled = rest;
    engine->Start();
    engine->SetState(fsGameThread);
    start = clock.Now();
    runFrames = 0;
  }
  TKivScript& Thread() { return *engine->GameThread; }
  // Frames until the clock reaches `at` ms after the start; the window
  // wakes a rest there, as input arriving then would.
  void RunTo(uint32_t at) {
    const uint32_t end = start + at;
    window->WakeAt(end);
    while (static_cast<int32_t>(end - clock.Now()) > 0) {
      window->ProcessEvents();
      engine->RunFrame();
      ++runFrames;
    }
  }
  // A left click: pressed in one frame, released in the next.
  void Click() {
    window->PushButton(platform::kVkLButton, true, 20, 20);
    window->ProcessEvents();
    engine->RunFrame();
    window->PushButton(platform::kVkLButton, false, 20, 20);
    window->ProcessEvents();
    engine->RunFrame();
  }
  int32_t Int(const std::string& name) {
    TValue& table = *Thread().Parts().Evaluator->GameTable();
    TReturnValue value;
    EXPECT_TRUE(table.ReadValue(table.IndexOf(name, 0), {0, 0, 0, 0}, true, value)) << name;
    return value.IntValue;
  }
  TMoment Now() {
    TKivScript& t = Thread();
    TMoment m;
    m.frameCounter = engine->FrameCounter;
    m.framesInState = engine->FramesInState;
    m.frameCount = t.Frame().Count;
    m.threadTime = int64_t{t.State().ThreadTime} + t.Frame().AccumulatedTime;
    m.n = Int("n");
    m.clickResult = Int("ResultClkInt");
    m.waitKind = t.CurrentRoutine() ? t.CurrentRoutine()->WaitKind : uint8_t{wkNone};
    return m;
  }
  // The pictures shown, each once however often it was presented again.
  std::vector<std::vector<uint32_t>> Pictures() const {
    std::vector<std::vector<uint32_t>> pictures;
    for (const auto& frame : window->Frames())
      if (pictures.empty() || pictures.back() != frame.pixels) pictures.push_back(frame.pixels);
    return pictures;
  }

  // The whole run, with the moments after each step.
  std::vector<TMoment> Play(bool rest) {
    std::vector<TMoment> moments;
    Start(rest);
    RunTo(1500);
    moments.push_back(Now());
    Click();
    moments.push_back(Now());
    RunTo(2500);
    Click();
    moments.push_back(Now());
    RunTo(6000);
    moments.push_back(Now());
    return moments;
  }

  TTempDir folder;
  std::filesystem::path previousFolder;
  platform::TTestClock clock{100000};
  platform::TClockOverride clockOverride;
  std::unique_ptr<platform::TFakeWindow> window;
  std::unique_ptr<TDDDD7> dddd;
  std::unique_ptr<TDirectXPack> screenModeOwner;
  TInputMainWindow mainWindow;
  TRealThreadFactory factory;
  std::unique_ptr<TKivSystem> engine;
  uint32_t start = 0;
  int runFrames = 0;  // RunFrame calls of RunTo
};

TEST_F(EngineRest, APlayedRunGivesTheSameCountsTimesVariablesAndPictures) {
  const std::vector<TMoment> drawn = Play(false);
  const auto drawnPictures = Pictures();
  const int drawnRunFrames = runFrames;
  const std::vector<TMoment> rested = Play(true);
  const auto restedPictures = Pictures();
  EXPECT_EQ(rested, drawn);
  EXPECT_TRUE(restedPictures == drawnPictures)
      << restedPictures.size() << " pictures against " << drawnPictures.size();
  // The run did what it is meant to: the first click moved the square on,
  // the time wait and the 700 ms wait ended by themselves, and most frames
  // went undrawn.
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[3].n, 1);
  EXPECT_GT(drawnPictures.size(), 3u);
  EXPECT_LT(runFrames, drawnRunFrames);
  EXPECT_FALSE(ErrorPending);
}

TEST_F(EngineRest, AStillSceneSleepsUntilInputAndReadsItInTheNextFrame) {
  Start(true);
  RunTo(1000);  // faded in, past the input's start gate, waiting for a click
  ASSERT_EQ(Now().waitKind, wkClick);
  // RunTo's wake-up counts as input: the frames after it are drawn a while.
  for (int i = 0; i < 20; ++i) engine->RunFrame();
  const size_t presents = window->Frames().size();
  const int32_t frames = Thread().Frame().Count;

  // Nothing comes: the thread sleeps in long waits and draws nothing, yet
  // its frames are counted.
  const int waits = window->Waits();
  const uint32_t before = clock.Now();
  const int64_t lastFrame = engine->LastFrameTime;
  // (The first frame after RunTo's wake-up is drawn.)
  for (int i = 0; i < 4; ++i) engine->RunFrame();
  EXPECT_GE(clock.Now() - before, 2000u);
  EXPECT_LE(window->Waits() - waits, 3);
  EXPECT_LE(window->Frames().size(), presents + 1);
  EXPECT_NEAR(Thread().Frame().Count - frames, (engine->LastFrameTime - lastFrame) / 25, 1);

  // Input 130 ms into a rest wakes it then; the next frame, at its time,
  // reads the press.
  const uint32_t input = clock.Now() + 130;
  window->WakeAt(input);
  engine->RunFrame();
  EXPECT_EQ(clock.Now(), input);
  Click();
  EXPECT_LE(clock.Now() - input, 50u);
  EXPECT_EQ(Now().waitKind, wkTime);
}

// The main loop handles waiting events before each frame: a tap taken off
// the queue between a drawn frame and the rest it found is in the key table,
// and the rest must not sleep over it.
TEST_F(EngineRest, InputHandledBeforeARestBeginsIsReadAtOnce) {
  Start(true);
  RunTo(1000);
  ASSERT_EQ(Now().waitKind, wkClick);
  for (int i = 0; i < 24; ++i) engine->RunFrame();  // settled, and resting
  const int waits = window->Waits();
  const uint32_t before = clock.Now();
  window->PushButton(platform::kVkLButton, true, 20, 20);
  window->PushButton(platform::kVkLButton, false, 20, 20);
  window->ProcessEvents();
  engine->RunFrame();  // reads the press
  engine->RunFrame();  // and the release: the click ends the wait
  EXPECT_EQ(window->Waits(), waits);
  EXPECT_LE(clock.Now() - before, 50u);
  EXPECT_EQ(Now().waitKind, wkTime);
}

// Frame skipping (on by default) leaves every other frame without an input
// poll. A pointer move handled before any frame, one that polls or one that
// does not, at any point of the frames drawn after input, is read before the
// engine sleeps: a hover look must follow the pointer.
TEST_F(EngineRest, APointerMoveIsReadBeforeTheNextRestWhicheverFrameFollowsIt) {
  SystemSettings.ScriptFrameSkip = 1;
  for (int offset = 0; offset < 26; ++offset) {
    SCOPED_TRACE("move after " + std::to_string(offset) + " frames");
    Start(true);
    RunTo(1000);
    for (int i = 0; i < offset; ++i) engine->RunFrame();
    const int x = 20 + offset;
    window->PushMove(x, 50);
    window->ProcessEvents();
    const int waits = window->Waits();
    for (int i = 0; i < 100 && window->Waits() == waits; ++i) engine->RunFrame();
    ASSERT_GT(window->Waits(), waits) << "the scene never rested";
    EXPECT_EQ(engine->Input->CursorX, x);
    EXPECT_EQ(engine->Input->CursorY, 50);
  }
}

TEST_F(EngineRest, ARestEndsAtTheFrameATimerEnds) {
  for (const bool rest : {false, true}) {
    SCOPED_TRACE(rest ? "resting" : "drawing");
    Start(rest);
    RunTo(1000);
    // A wait starts in a frame that ran statements (the time the frames
    // before it gathered is counted then).
    engine->RunFrame();
    TScriptRoutine& routine = *Thread().CurrentRoutine();
    routine.WaitKind = wkClick;
    routine.Timer1 = 610;  // ends in the 25th frame from here
    routine.Timer2 = 610;
    const uint32_t from = clock.Now();
    window->WakeAt(from + 5000);
    while (Thread().CurrentRoutine()->WaitKind == wkClick && clock.Now() - from < 5000) engine->RunFrame();
    EXPECT_EQ(clock.Now() - from, 25u * 25u);
  }
}

TEST_F(EngineRest, NothingRestsWhileAnythingMoves) {
  Start(true);
  RunTo(1000);
  TKivScript& t = Thread();
  // Each of these keeps every frame coming at its time.
  const std::vector<std::pair<const char*, std::function<void()>>> movers = {
      {"a fade", [&] { t.ExecuteText("\\scp,a\\a,128,2000"); }},
      {"a move", [&] { t.ExecuteText("\\scp,a\\p,150,60,0,2000"); }},
      {"held frames", [&] { t.Frame().HoldFrames = 1000; }},
      {"click-free frames", [&] { t.Frame().FreeClickFrames = 1000; }},
  };
  uint32_t at = 1000;
  for (const auto& [what, begin] : movers) {
    SCOPED_TRACE(what);
    begin();
    const uint32_t from = clock.Now();
    for (int i = 0; i < 10; ++i) engine->RunFrame();
    EXPECT_EQ(clock.Now() - from, 250u);
    t.Frame().HoldFrames = 0;
    t.Frame().FreeClickFrames = 0;
    at += 2500;
    RunTo(at);
  }
  EXPECT_EQ(Now().waitKind, wkClick);
}

// Statements that begin a wait leave the wait icon's new motion to the next
// frame's update: that frame is drawn, not slept through.
TEST_F(EngineRest, TheWaitIconsMotionForANewWaitIsDrawn) {
  Pack(kWaitIconScript);
  std::vector<std::vector<uint32_t>> shown[2];
  for (const bool rest : {false, true}) {
    Start(rest);
    RunTo(3000);
    ASSERT_EQ(Thread().CurrentRoutine()->WaitKind, wkClick);
    shown[rest] = Pictures();
  }
  ASSERT_FALSE(shown[0].empty());
  EXPECT_TRUE(shown[1] == shown[0]) << shown[1].size() << " pictures against " << shown[0].size();
  // The icon stands at its click place in the last picture of both runs.
  const std::vector<uint32_t>& last = shown[1].back();
  ASSERT_EQ(last.size(), 160u * 120u);
  EXPECT_EQ(last[8 * 160 + 108] & 0xFFFFFF, 0x00FF00u);
  EXPECT_NE(last[8 * 160 + 8] & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
}  // namespace kiv::test
