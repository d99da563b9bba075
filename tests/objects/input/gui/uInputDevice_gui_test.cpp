// The input device on the real SDL window under Xvfb: xdotool presses a
// key, clicks and turns the wheel, and the device reports the pushed,
// click and wheel codes and the cursor.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "objects/input/uInputDevice.h"
#include "platform/window.h"
#include "support/XTools.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

class InputDeviceOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window = platform::CreateMainWindow(&error);
    ASSERT_TRUE(window) << error;
    const std::string name =
        std::string("kivtest-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    window->SetCaption(name);
    window->Display().SetMode(false, 320, 200);
    window->Center();
    window->Show();
    window->ProcessEvents();
    const uint64_t id = test::FindWindow(name);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(test::WindowGeometry(id, left, top, width, height));
    input = std::make_unique<TInput>(window.get());
    // Without a window manager the keyboard follows the pointer.
    Move(10, 10);
    ASSERT_TRUE(PollUntil([&] { return window->IsActive(); })) << "the window never got the focus";
    // The start gate of the window's coming to the foreground.
    const auto gateEnd = std::chrono::steady_clock::now() + 300ms;
    PollUntil([&] { return std::chrono::steady_clock::now() > gateEnd; });
  }

  void Move(int x, int y) {
    test::RunCommand("xdotool mousemove --sync " + std::to_string(left + x) + " " + std::to_string(top + y));
  }

  // Polls a frame at a time until the condition holds after a poll.
  bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20000ms) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      window->ProcessEvents();
      input->Update();
      if (condition()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::unique_ptr<platform::TWindow> window;
  std::unique_ptr<TInput> input;
  int left = 0, top = 0, width = 0, height = 0;
};

TEST_F(InputDeviceOnScreen, ReportsKeysClicksWheelAndCursorFromTheRealWindow) {
  // A tap, however short, is pushed at one poll and released at a later one.
  test::RunCommand("xdotool key a");
  EXPECT_TRUE(PollUntil([&] { return input->TestKey(TInput::kPushed | 'A'); }));
  EXPECT_TRUE(PollUntil([&] { return input->TestKey(TInput::kReleased | 'A'); }));

  test::RunCommand("xdotool keydown Return");
  EXPECT_TRUE(PollUntil([&] { return input->TestKey(TInput::kRepeating | 0x0D); })) << "held for 500 ms";
  test::RunCommand("xdotool keyup Return");
  EXPECT_TRUE(PollUntil([&] { return input->IsReleased(0x0D); }));

  Move(50, 60);
  test::RunCommand("xdotool click 1");
  EXPECT_TRUE(PollUntil([&] { return input->TestKey(TInput::kPushed | TInput::kLeftButton); }));
  EXPECT_EQ(input->PressX, 50);
  EXPECT_EQ(input->PressY, 60);
  EXPECT_TRUE(PollUntil([&] { return input->TestKey(TInput::kReleased | TInput::kLeftButton); }));
  EXPECT_EQ(input->CursorX, 50);
  EXPECT_EQ(input->CursorY, 60);

  test::RunCommand("xdotool click 4");
  EXPECT_TRUE(PollUntil([&] { return input->TestKey(TInput::kPushed | TInput::kWheelUp); }));
  EXPECT_GT(input->WheelDelta, 0);
  test::RunCommand("xdotool click 5");
  EXPECT_TRUE(PollUntil([&] { return input->TestKey(TInput::kPushed | TInput::kWheelDown); }));
  EXPECT_LT(input->WheelDelta, 0);

  // The device moves the system pointer.
  input->SetCursorPos(100, 30);
  const std::string location = test::RunCommand("xdotool getmouselocation --shell");
  EXPECT_NE(location.find("X=" + std::to_string(left + 100) + "\n"), std::string::npos) << location;
  EXPECT_NE(location.find("Y=" + std::to_string(top + 30) + "\n"), std::string::npos) << location;
}

}  // namespace
}  // namespace kiv
