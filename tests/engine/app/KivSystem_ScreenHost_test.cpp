// The engine object's answers to the system screens: the game thread's lock
// word, layout names and variables, and safe answers before there is one.
#include "engine/app/KivSystem_ScreenHost.h"

#include <gtest/gtest.h>

#include "engine/app/KivSystemLib.h"
#include "engine/eval/KivCalculationLib.h"
#include "engine/support/ScriptThreadFixture.h"

namespace kiv::test {
namespace {

class ScreenHostTest : public TScriptThreadTest {
 protected:
  // Hands the fixture's recording thread to the engine as its game thread, so the host's answers
  // come from that thread; `game` stays valid only while the engine holds it.
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    engine.GameThread = std::move(thread);
    game = engine.GameThread.get();
  }
  void TearDown() override {
    // Takes the thread back before the base teardown so the fixture, not the engine, frees it; the
    // cast restores the recording type the fixture's pointer holds.
    thread.reset(static_cast<TRecordingScript*>(engine.GameThread.release()));
    TScriptThreadTest::TearDown();
  }

  TFakeMainWindow engineWindow;
  TKivSystem engine{&engineWindow};
  // Declared after `engine` so that the engine exists when the host is built from it.
  TKivSystemScreenHost host{engine};
  TKivScript* game = nullptr;
};

TEST_F(ScreenHostTest, LayoutNamesAndLockWordAreTheGameThreads) {
  game->State().MenuLayoutName = "menu2.dat";
  game->State().LogLayoutName = "log2.dat";
  game->State().SaveLayoutName = "save2.dat";
  game->State().LoadLayoutName = "load2.dat";
  // 0x204 sets two separate bits; the host must pass the whole word through unchanged.
  game->State().LockBits = 0x204;
  const std::pair<TScreenLayout, const char*> cases[] = {
      {TScreenLayout::Menu, "menu2.dat"},
      {TScreenLayout::Log, "log2.dat"},
      {TScreenLayout::Save, "save2.dat"},
      {TScreenLayout::Load, "load2.dat"},
  };
  for (const auto& [screen, name] : cases) EXPECT_EQ(host.LayoutName(screen), name) << name;
  EXPECT_EQ(host.LockBits(), 0x204u);
  EXPECT_EQ(host.Graphic(), game->Graphic());
}

TEST_F(ScreenHostTest, VariablesAreReadAndWrittenOnlyWhenDeclared) {
  ASSERT_TRUE(game->Parts().Evaluator->DeclareVariable("flag", "int", true, 7, vsGame, svtInteger, 0));
  ASSERT_TRUE(game->Parts().Evaluator->SetIntVariable("flag", 0, 5));
  int32_t value = -1;
  ASSERT_TRUE(host.ReadIntVariable("flag", value));
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(host.WriteIntVariable("flag", 0));
  ASSERT_TRUE(host.ReadIntVariable("flag", value));
  EXPECT_EQ(value, 0);

  value = -1;
  // A failed read must leave `value` at its earlier -1.
  EXPECT_FALSE(host.ReadIntVariable("missing", value));
  EXPECT_EQ(value, -1);
  EXPECT_FALSE(host.WriteIntVariable("missing", 1));
  // A failed write must not declare the variable as a side effect.
  EXPECT_EQ(game->Parts().Evaluator->VariableExists("missing", 0), vsNotFound);
}

TEST_F(ScreenHostTest, WithoutAGameThreadNothingIsReachedAndEverythingIsLocked) {
  thread.reset(static_cast<TRecordingScript*>(engine.GameThread.release()));
  int32_t parameter = 7, value = -1;
  // With no game thread every lock bit is set, 0xFFFFFFFF.
  EXPECT_EQ(host.LockBits(), 0xFFFFFFFFu);
  EXPECT_EQ(host.LayoutName(TScreenLayout::Menu), "");
  EXPECT_EQ(host.Graphic(), nullptr);
  EXPECT_EQ(host.PollSystemKey(parameter), 0);
  EXPECT_EQ(parameter, 0);
  EXPECT_FALSE(host.ReadIntVariable("flag", value));
  EXPECT_FALSE(host.WriteIntVariable("flag", 1));
  // These calls have nothing to reach and must simply return.
  host.DrawScene(false, 65535);
  host.ExecuteText("\\done");
  // The thread goes back to the engine so that TearDown's release finds it there.
  engine.GameThread = std::move(thread);
}

}  // namespace
}  // namespace kiv::test
