// A player's click reaches a script through the engine: the engine object
// on the real SDL window, with the real input device, runs frames of a real
// script thread that waits for a click with the left click bound to
// "click"; xdotool clicks the window and the wait ends.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "engine/app/KivSystemLib.h"
#include "engine/support/EngineFakes.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "objects/input/KivSystemKey.h"
#include "objects/input/uInputDevice.h"
#include "platform/files.h"
#include "platform/window.h"
#include "support/TempDir.h"
#include "support/XTools.h"

namespace kiv::test {
namespace {

using namespace std::chrono_literals;

// The engine's view of the real window.
struct TRealMainWindow : TFakeMainWindow {
  platform::TWindow* window = nullptr;
  bool IsActiveWindow() override { return window->IsActive(); }
  platform::TWindow* InputWindow() override { return window; }
};

TEST(EngineInput, AClickOnTheWindowEndsAClickWaitThroughTheKeyBinding) {
  TTempDir folder;
  const std::filesystem::path savedFolder = platform::ProgramFolder();
  platform::SetProgramFolder(folder.Path());
  InitSystemSettings();
  SystemSettings.ScreenWidth = 320;
  SystemSettings.ScreenHeight = 200;
  ClearErrorLog();
  ErrorPending = false;

  std::string error;
  std::unique_ptr<platform::TWindow> window = platform::CreateMainWindow(&error);
  ASSERT_TRUE(window) << error;
  window->SetCaption("kivtest-engine-click");
  TDDDD7 dddd(&window->Display());
  dddd.GameWidth = 320;
  dddd.GameHeight = 200;
  ASSERT_TRUE(dddd.TryInitialize());
  TDirectXPack screenModeOwner(&dddd, nullptr);
  window->Center();
  window->Show();
  window->ProcessEvents();
  const uint64_t id = FindWindow("kivtest-engine-click");
  ASSERT_NE(id, 0u);
  int left = 0, top = 0, width = 0, height = 0;
  ASSERT_TRUE(WindowGeometry(id, left, top, width, height));

  TRealMainWindow mainWindow;
  mainWindow.window = window.get();
  TRealThreadFactory factory;
  auto engine = std::make_unique<TKivSystem>(&mainWindow, &factory);
  ASSERT_TRUE(engine->Setup(&screenModeOwner));
  engine->SetState(fsGameThread);
  TKivScript& thread = *engine->GameThread;
  thread.Parts().KeyBindings->Add(TInput::kReleased | TInput::kLeftButton, "click", "", "0");
  TScriptRoutine& routine = *thread.CurrentRoutine();
  routine.WaitKind = wkClick;
  routine.Timer1 = -1;  // no time limit

  auto runFramesUntil = [&](const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      window->ProcessEvents();
      engine->RunFrame();
      if (done()) return true;
    }
    return false;
  };

  // The pointer over the window gives it the focus (no window manager);
  // then the start gate passes, and the wait goes on without a click.
  RunCommand("xdotool mousemove --sync " + std::to_string(left + 40) + " " + std::to_string(top + 50));
  EXPECT_TRUE(runFramesUntil([&] { return window->IsActive(); }, 20000ms));
  runFramesUntil([] { return false; }, 400ms);
  EXPECT_EQ(routine.WaitKind, wkClick);
  EXPECT_FALSE(ErrorPending);

  RunCommand("xdotool click 1");
  EXPECT_TRUE(runFramesUntil([&] { return routine.WaitKind == wkNone; }, 20000ms))
      << "the click wait never ended";
  EXPECT_EQ(engine->Input->CursorX, 40);
  EXPECT_EQ(engine->Input->CursorY, 50);

  engine.reset();
  ClearErrorLog();
  ErrorPending = false;
  platform::SetProgramFolder(savedFolder);
}

}  // namespace
}  // namespace kiv::test
