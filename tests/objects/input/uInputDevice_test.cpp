// The keyboard and mouse device on a fake window and a clock the test steps:
// the five key states over time, modifier matching, the click tolerance,
// the start gate, the cursor (transform, clipping, hiding), the wheel and
// synthetic key presses.
#include "objects/input/uInputDevice.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"
#include "support/fakes/fake_window.h"
#include "support/fakes/test_clock.h"

namespace kiv {
namespace {

using platform::kVkControl;
using platform::kVkLButton;
using platform::kVkShift;

constexpr int32_t kA = 'A';

class InputDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    window.SetMode(false, 640, 480);
    input = std::make_unique<TInput>(&window);
    // The first poll of an active window restarts the gate; the next one
    // after 250 ms opens it.
    Poll(0);
    Poll(TInput::kStartGate);
  }

  // One frame: the window's events, then the poll, `ms` after the last.
  void Poll(uint32_t ms = 20) {
    clock.Advance(ms);
    window.ProcessEvents();
    input->Update();
  }

  // The five states of one key query's code and modifiers, as 0/1 digits
  // in the order pushed, released, pushed or repeating, repeating, down.
  std::string States(int32_t key) {
    std::string states;
    for (int32_t state :
         {TInput::kPushed, TInput::kReleased, TInput::kPushedOrRepeating, TInput::kRepeating, TInput::kDown})
      states += input->TestKey(key | state) ? '1' : '0';
    return states;
  }

  platform::TTestClock clock{1000};
  platform::TClockOverride clockOverride{clock};
  platform::TFakeWindow window;
  std::unique_ptr<TInput> input;
};

TEST_F(InputDevice, AKeyHeldGoesThroughTheFiveStates) {
  struct TPoll {
    uint32_t ms;  // since the poll before
    bool down;
    const char* states;
  };
  // Pushed at the first poll, repeating from the first poll at least 500 ms
  // after the push, released at the poll after it goes up.
  const TPoll polls[] = {
      {20, true, "10101"},  {200, true, "00001"}, {299, true, "00001"}, {1, true, "00111"},
      {100, true, "00111"}, {20, false, "01000"}, {20, false, "00000"},
  };
  for (size_t i = 0; i < std::size(polls); ++i) {
    window.PushKey(kA, polls[i].down);
    Poll(polls[i].ms);
    EXPECT_EQ(States(kA), polls[i].states) << "poll " << i;
  }
  EXPECT_FALSE(input->TestKey(kA | 0x50000)) << "an unknown state never holds";
  EXPECT_FALSE(input->TestKey(0x40000 | 300)) << "a code above 271 is never down";
}

TEST_F(InputDevice, ModifiersMustMatchExactlyExceptForTheModifierKeys) {
  window.PushKey(kVkShift, true);
  window.PushKey(kA, true);
  Poll();
  struct TCase {
    int32_t query;
    bool expected;
  };
  const TCase cases[] = {
      {kA, false},                       // A without Shift
      {kA | TInput::kQueryShift, true},  // Shift+A
      {kA | TInput::kQueryShift | TInput::kQueryCtrl, false},
      {kA | 0x8000, false},  // no modifier has that bit
      {kVkShift, true},      // Shift itself, whatever is held
      {kVkShift | TInput::kQueryCtrl, true},
      {0xA0, true},  // left Shift
      {kVkControl | TInput::kDown, false},
  };
  for (const TCase& c : cases) EXPECT_EQ(input->TestKey(c.query), c.expected) << std::hex << c.query;
  EXPECT_EQ(input->ShiftState, TInput::kStateShift);
}

TEST_F(InputDevice, AButtonClicksOnlyWithinSixteenPixelsOfItsPress) {
  struct TCase {
    int x, y;
    bool click;
  };
  const TCase cases[] = {{115, 100, true}, {116, 100, false}, {85, 100, true},  {84, 100, false},
                         {100, 115, true}, {100, 116, false}, {100, 84, false}, {115, 115, true}};
  for (const TCase& c : cases) {
    window.PushButton(kVkLButton, true, 100, 100);
    Poll();
    window.PushButton(kVkLButton, false, c.x, c.y);
    Poll();
    EXPECT_EQ(input->TestKey(TInput::kReleased | kVkLButton), c.click) << c.x << "," << c.y;
    EXPECT_TRUE(input->IsReleased(kVkLButton)) << "the button went up all the same";
    EXPECT_EQ(input->PressX, 100);
    EXPECT_EQ(input->PressY, 100);
  }
  EXPECT_EQ(input->PressCount, static_cast<int32_t>(std::size(cases)));
  // A key has no press point: its release is always a click.
  window.PushKey(kA, true);
  Poll();
  window.PushKey(kA, false);
  Poll();
  EXPECT_TRUE(input->TestKey(TInput::kReleased | kA));
}

TEST_F(InputDevice, AShiftClickLeavesThePressPointWhereItWas) {
  window.PushButton(kVkLButton, true, 100, 100);
  Poll();
  window.PushButton(kVkLButton, false, 100, 100);
  window.PushKey(kVkShift, true);
  Poll();
  window.PushButton(kVkLButton, true, 300, 300);
  Poll();
  EXPECT_TRUE(input->IsPushed(kVkLButton | TInput::kQueryShift));
  EXPECT_EQ(input->PressX, 100);
  EXPECT_EQ(input->PressCount, 1);
  EXPECT_EQ(input->ShiftState, TInput::kStateShift | TInput::kStateLeft);
}

TEST_F(InputDevice, NothingIsReadForTheFirst250MillisecondsButTheCursor) {
  input->Reset();
  EXPECT_EQ(input->CursorX, 320) << "a reset puts the cursor at the window's centre";
  EXPECT_EQ(input->CursorY, 240);
  window.PushKey(kA, true);
  window.PushWheel(120);
  window.PushMove(30, 40);
  Poll(100);
  EXPECT_EQ(States(kA), "00000");
  EXPECT_EQ(input->CursorX, 30) << "the cursor is followed through the gate";
  Poll(149);
  EXPECT_EQ(States(kA), "00000");
  EXPECT_FALSE(input->TestKey(TInput::kWheelUp));
  Poll(1);
  EXPECT_EQ(States(kA), "10101") << "the key held through the gate is pushed when it opens";
  EXPECT_TRUE(input->TestKey(TInput::kWheelUp)) << "and the wheel turned during it is seen";

  // The window coming back to the foreground starts the gate again.
  window.PushActive(false);
  Poll();
  window.PushActive(true);
  window.PushKey(kA, true);
  Poll();
  EXPECT_EQ(States(kA), "00000");
  Poll(249);
  EXPECT_EQ(States(kA), "00000");
  Poll(1);
  EXPECT_EQ(States(kA), "10101");

  // The click that brings the window forward is over before the gate opens:
  // it is no click at all.
  window.PushActive(false);
  Poll();
  window.PushActive(true);
  window.PushButton(kVkLButton, true, 50, 50);
  window.PushButton(kVkLButton, false, 50, 50);
  Poll();
  Poll(250);
  EXPECT_EQ(States(kVkLButton), "00000");
  Poll();
  EXPECT_EQ(States(kVkLButton), "00000");
}

TEST_F(InputDevice, AnInactiveWindowGivesNoKeysAndNoWheel) {
  window.PushActive(false);
  window.PushKey(kA, true);
  window.PushWheel(120);
  Poll();
  EXPECT_EQ(States(kA), "00000");
  EXPECT_EQ(input->WheelDelta, 0);
  EXPECT_TRUE(input->CursorShown());
}

TEST_F(InputDevice, TheLastWheelEventOfAFrameDecides) {
  struct TCase {
    int first, second;
    bool up, down;
  };
  const TCase cases[] = {{120, -120, false, true}, {-120, 120, true, false}, {-240, -1, false, true}};
  for (const TCase& c : cases) {
    window.PushWheel(c.first);
    window.PushWheel(c.second);
    Poll();
    EXPECT_EQ(input->TestKey(TInput::kWheelUp), c.up) << c.first << "," << c.second;
    EXPECT_EQ(input->TestKey(TInput::kWheelDown), c.down);
    EXPECT_EQ(input->WheelDelta, c.second);
    Poll();
    EXPECT_FALSE(input->TestKey(TInput::kWheelUp | TInput::kDown)) << "a wheel code lasts one poll";
    EXPECT_FALSE(input->TestKey(TInput::kWheelDown | TInput::kDown));
    EXPECT_EQ(input->WheelDelta, 0);
  }
}

TEST_F(InputDevice, TheCursorGoesThroughTheClipRectangleAndTheTransform) {
  // A 480 x 360 game screen centred in the 640 x 480 drawing area.
  input->SetTransform(-80, -60, 1.0f);
  input->SetClipRect(80, 60, 560, 420);
  struct TCase {
    int x, y;
    int32_t gameX, gameY;
  };
  const TCase cases[] = {
      {100, 70, 20, 10},  {10, 10, 0, 0},       {600, 450, 479, 359},
      {-50, 900, 0, 359}, {559, 419, 479, 359}, {80, 60, 0, 0},
  };
  for (const TCase& c : cases) {
    window.PushMove(c.x, c.y);
    Poll();
    EXPECT_EQ(input->CursorX, c.gameX) << c.x << "," << c.y;
    EXPECT_EQ(input->CursorY, c.gameY) << c.x << "," << c.y;
  }
  // Moving the cursor to a game point keeps it one pixel inside the
  // rectangle's top left.
  int x = 0, y = 0;
  input->SetCursorPos(0, 0);
  window.GetCursorPos(x, y);
  EXPECT_EQ(x, 81);
  EXPECT_EQ(y, 61);
  input->SetCursorPos(100, 50);
  window.GetCursorPos(x, y);
  EXPECT_EQ(x, 180);
  EXPECT_EQ(y, 110);
  input->SetCursorPos(1000, 1000);
  window.GetCursorPos(x, y);
  EXPECT_EQ(x, 559);
  EXPECT_EQ(y, 419);

  // Halves round to even.
  input->SetClipRect(0, 0, 0, 0);
  input->SetTransform(0, 0, 2.0f);
  for (const TCase& c : {TCase{101, 103, 50, 52}, TCase{99, 5, 50, 2}}) {
    window.PushMove(c.x, c.y);
    Poll();
    EXPECT_EQ(input->CursorX, c.gameX) << c.x;
    EXPECT_EQ(input->CursorY, c.gameY) << c.y;
  }
}

TEST_F(InputDevice, TheCursorHidesAfterTheDelayAndShowsAgainOnAMove) {
  window.PushMove(10, 10);
  Poll();
  input->SetCursorHideDelay(3000);
  for (int i = 0; i < 29; ++i) Poll(100);
  Poll(99);
  EXPECT_TRUE(window.CursorVisible()) << "2999 ms without a move";
  Poll(1);
  EXPECT_FALSE(window.CursorVisible());
  EXPECT_FALSE(input->CursorShown());
  window.PushMove(11, 10);
  Poll();
  EXPECT_TRUE(window.CursorVisible()) << "a move of one pixel shows it";

  // Turned off it hides at once; turned on it counts as a move.
  input->SetCursorVisible(false);
  EXPECT_FALSE(window.CursorVisible());
  input->SetCursorVisible(true);
  EXPECT_TRUE(window.CursorVisible());
  // A delay of 0 never hides it.
  input->SetCursorHideDelay(0);
  for (int i = 0; i < 5; ++i) Poll(1000);
  EXPECT_TRUE(window.CursorVisible());
}

TEST_F(InputDevice, SendKeyPressesTheModifiersAndReleasesThemAfterTheKey) {
  constexpr int32_t kCtrlShift = TInput::kQueryCtrl | TInput::kQueryShift;
  // Pushed or repeating: down and up again, seen pushed at the next poll.
  input->SendKey(TInput::kPushedOrRepeating | kCtrlShift | kA);
  Poll();
  EXPECT_TRUE(input->TestKey(kCtrlShift | kA));
  EXPECT_EQ(input->ShiftState, TInput::kStateCtrl | TInput::kStateShift);
  Poll();
  EXPECT_TRUE(input->TestKey(TInput::kReleased | kA)) << "released, and the modifiers with it";
  EXPECT_FALSE(input->TestKey(TInput::kDown | kVkControl));
  EXPECT_FALSE(input->TestKey(TInput::kDown | kVkShift));
  Poll();
  EXPECT_EQ(States(kA), "00000");

  // Pushed only: the key stays down, the modifiers do not.
  input->SendKey(TInput::kPushed | kCtrlShift | kA);
  Poll();
  EXPECT_TRUE(input->TestKey(kCtrlShift | kA));
  Poll();
  EXPECT_TRUE(input->TestKey(TInput::kDown | kA)) << "down with no modifier held";
  EXPECT_EQ(input->ShiftState, 0);
  input->SendKey(TInput::kReleased | kA);
  Poll();
  EXPECT_TRUE(input->IsReleased(kA));

  // A modifier the player holds stays held.
  window.PushKey(kVkControl, true);
  Poll();
  input->SendKey(TInput::kDown | TInput::kQueryCtrl | kA);
  Poll();
  EXPECT_TRUE(input->TestKey(TInput::kQueryCtrl | kA));
  Poll();
  EXPECT_TRUE(input->TestKey(TInput::kDown | kVkControl));

  // The wheel codes turn the wheel by one step.
  input->SendKey(TInput::kWheelDown);
  Poll();
  EXPECT_TRUE(input->TestKey(TInput::kQueryCtrl | TInput::kWheelDown));
  EXPECT_EQ(input->WheelDelta, -1);
}

TEST_F(InputDevice, PressedKeysAreListedAsKeyQueries) {
  using TList = std::vector<std::string>;
  window.PushKey(kA, true);
  Poll();
  EXPECT_EQ(input->GetPressedKeys(TInput::kPushed), TList{"65"});
  EXPECT_EQ(input->GetPressedKeys(TInput::kDown), TList{"262209"});  // 0x40000 + 65
  EXPECT_EQ(input->GetPressedKeys(TInput::kReleased), TList{});
  EXPECT_EQ(input->GetPressedKeys(0x50000), TList{});

  // With Shift held a plain key is not listed; the left Shift is, with the
  // Shift bit; with nothing listed, the plain Shift code.
  window.PushKey(kVkShift, true);
  Poll();
  EXPECT_EQ(input->GetPressedKeys(TInput::kPushed), TList{"16544"});  // 0x4000 + 160
  Poll();
  EXPECT_EQ(input->GetPressedKeys(TInput::kPushed), TList{"16"});
  window.PushKey(kVkControl, true);
  window.PushKey(kVkShift, false);
  window.PushKey(kA, false);
  Poll();
  EXPECT_EQ(input->GetPressedKeys(TInput::kReleased), (TList{"69792"}))
      << "0x1000 + 0x10000 + 160 (left Shift up)";
}

TEST(InputDeviceWithoutWindow, ReadsNothing) {
  TInput input;
  input.Update();
  input.Update();
  input.SendKey(TInput::kPushedOrRepeating | 'A');
  input.SetCursorPos(10, 10);
  EXPECT_FALSE(input.TestKey(TInput::kDown | 'A'));
  EXPECT_EQ(input.CursorX, 0);
}

}  // namespace
}  // namespace kiv
