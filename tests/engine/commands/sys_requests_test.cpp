// The "sys" object's requests end to end: a real game thread runs a case of
// commands\sys.s for one engine frame, and the engine's frame state machine
// acts on the request it left (the system thread, the screens and the
// window are the engine's fakes).
#include <gtest/gtest.h>

#include <functional>

#include "engine/app/KivSystemLib.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/support/ControlThreadFixture.h"
#include "engine/support/EngineFakes.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/SystemConfigLib.h"
#include "objects/manager/uKivObjectManager.h"
#include "support/fakes/test_clock.h"

namespace kiv::test {
namespace {

// The game thread runs scripts through the engine's tables; the system
// thread records what it is told to run.
struct TRealGameFactory : TFakeFactory {
  TControlThread* realGame = nullptr;
  std::unique_ptr<TKivScript> NewScriptThread(const std::string& name) override {
    if (name != "GameThread") return TFakeFactory::NewScriptThread(name);
    auto thread = std::make_unique<TControlThread>(name);
    realGame = thread.get();
    return thread;
  }
};

class SysRequests : public TScriptFolderTest {
 protected:
  void SetUp() override {
    InitSystemSettings();
    TScriptFolderTest::SetUp();
    if (HasFatalFailure()) return;
    SystemSettings.ScriptFrameSkip = 0;
    engine = std::make_unique<TKivSystem>(&window, &factory);
    ASSERT_TRUE(engine->Setup(nullptr));
    game = factory.realGame;
    ASSERT_NE(game, nullptr);
  }
  void TearDown() override {
    engine.reset();
    TScriptFolderTest::TearDown();
  }

  // One engine frame of the game thread at a label of commands\sys.s, with
  // the object "sys" in scope; the frame state it ends in.
  uint8_t RunCase(const std::string& label) {
    engine->SetState(fsGameThread);
    if (!game->Parts().ObjectManager->FindByName("sys"))
      game->Parts().ObjectManager->Add(game->Objects().CreateObject("sys", "sys"));
    game->Parts().CallStack->TruncateTo(0);
    game->CurrentRoutine()->TruncateTo(0);
    game->CurrentRoutine()->WaitKind = wkNone;
    game->CurrentRoutine()->ScopeNames[0] = "sys";
    EXPECT_TRUE(game->Parts().Reader->LoadScript("commands\\sys.s", true));
    EXPECT_TRUE(game->Parts().Reader->Seek(label, 0, 0)) << label;
    return engine->RunFrame();
  }
  // The statement the system thread was entered with.
  std::string SystemEntry() {
    TFakeScript& system = *factory.system;
    return system.executed.empty() ? std::string() : system.executed.back();
  }

  platform::TTestClock clock{1000};
  platform::TClockOverride clockOverride{clock};
  TRealGameFactory factory;
  TFakeMainWindow window;
  std::unique_ptr<TKivSystem> engine;
  TControlThread* game = nullptr;
};

TEST_F(SysRequests, TheEngineActsOnEachRequestAfterTheFrame) {
  const auto entered = [](const char* label) {
    return "\\go,\"" + std::string(label) + "\",\"SysStartUp.s\"";
  };
  const struct {
    const char* label;
    uint8_t state;
    std::string systemEntry;
    std::function<void()> check = {};
  } cases[] = {
      {"@@exit", fsExit, ""},
      // A label goes first: the system thread is entered there instead.
      {"@@exit_question", fsSystemThread, entered("@@ask")},
      {"@@menu", fsMenu, ""},
      {"@@menu_label", fsSystemThread, entered("@@mymenu")},
      {"@@log", fsSystemThread, entered("@@log")},
      {"@@reset_question", fsResetQuestion, ""},
      {"@@save", fsSave, ""},
      {"@@load", fsLoad, ""},
      {"@@config", fsConfig, "", [&] { EXPECT_EQ(engine->StateArgument, -1); }},
      // Without the quick save form's layout the system thread does it.
      {"@@quick_save", fsSystemThread, entered("@@QUICKSAVE")},
      {"@@quick_load", fsSystemThread, entered("@@QUICKLOAD")},
      // No routine was called from a scene-return label: nothing happens.
      {"@@scene_return", fsGameThread, ""},
      {"@@minimise", fsGameThread, "", [&] { EXPECT_EQ(window.minimized, 1); }},
      // The engine resets and the game thread goes to the label of the file.
      {"@@reset_to", fsGameThread, "", [&] { EXPECT_EQ(game->Parts().Reader->CurrentLabel(), "@@landing"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    factory.system->executed.clear();
    window.minimized = 0;
    const uint8_t state = RunCase(c.label);
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(engine->FrameState, c.state);
    EXPECT_EQ(SystemEntry(), c.systemEntry);
    if (c.check) c.check();
  }
}

}  // namespace
}  // namespace kiv::test
