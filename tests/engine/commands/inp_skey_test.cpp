// The "inp" and "skey" command sets through the engine's own tables: key
// tests, key lists, synthetic keys (into this program's own window only,
// modifiers let go), the cursor and the wheel on a real input device over
// a fake window; the thread's cursor settings, navigation and weights; the
// pending click; the last clicked button and changed scroll bar; and the
// key bindings with their lock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/support/ScriptThreadFixture.h"
#include "foundation/SystemConfigLib.h"
#include "objects/input/KivSystemKey.h"
#include "objects/input/uInputDevice.h"
#include "objects/types/KivObjectDataButton.h"
#include "objects/types/KivObjectDataHolders.h"
#include "objects/types/KivObjectDataScrollBar.h"
#include "platform/clock.h"
#include "support/fakes/fake_window.h"
#include "support/fakes/test_clock.h"

namespace kiv::test {
namespace {

using TInts = std::vector<int32_t>;

// Key codes as the "k" and "kl" words take them: a plain letter is its character code.
constexpr int32_t kA = 'A';
constexpr int32_t kReturn = 13;

class InputCommands : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    if (HasFatalFailure()) return;
    window_.SetMode(false, 640, 480);
    device = std::make_unique<TInput>(&window_);
    thread->Services().Input = device.get();
    // The start gate: closed by the first poll, open 250 ms later.
    Poll(0);
    Poll(TInput::kStartGate);
    TakeErrors();
  }

  // The clock moves first so the events and the update see the new time; events must be pumped
  // before Update or this poll would miss them.
  void Poll(uint32_t ms = 20) {
    clock_.Advance(ms);
    window_.ProcessEvents();
    device->Update();
  }
  // The command, which must be taken without an error; ResultInt[0..].
  TInts Ints(const std::string& statement) {
    const TCommandOutcome outcome = Command(inp, statement);
    EXPECT_TRUE(outcome.Taken) << statement;
    EXPECT_TRUE(outcome.Errors.empty()) << statement;
    return outcome.Ints;
  }
  int32_t Int0(const std::string& statement) { return Ints(statement).at(0); }

  // Declared before clockOverride_, which holds it, and before window_ and device, so both outlive
  // the window and device that read the time.
  platform::TTestClock clock_{1000};
  platform::TClockOverride clockOverride_{clock_};

 public:
  platform::TFakeWindow window_;
  // Declared after window_, so it is destroyed first and never outlives the window it points to.
  std::unique_ptr<TInput> device;
  TKivObjectInput inp{"in"};
  TKivObjectSystemKey skey{"keys"};
};

TEST_F(InputCommands, KeyTestsAndKeyLists) {
  EXPECT_EQ(Int0("k,65"), 0);
  window_.PushKey(kA, true);
  Poll();
  EXPECT_EQ(Int0("k,65"), 1);
  // 65537 is 65536 + 1, the test's code for a click, which no poll has produced here.
  EXPECT_EQ(Int0("k,65537,66"), 0) << "neither a click nor B";
  EXPECT_EQ(Int0("k,66,65"), 1) << "any of them";
  EXPECT_EQ(Int0("k,,65"), 0) << "the arguments end at the first empty one";
  EXPECT_EQ(Int0("k"), 0);

  // The first list ends with a zero after its one key.
  EXPECT_EQ(Ints("kl,0")[0], 65);
  EXPECT_EQ(Ints("kl,0")[1], 0);
  // Two lists share the results with no gap: A for the first, A again for the second, then zeros.
  EXPECT_EQ(Ints("kl,0,0"), (TInts{65, 65, 0, 0, 0, 0, 0, 0})) << "the lists follow each other";
  // 65536 asks for released keys; A is still held, so the list is empty.
  EXPECT_EQ(Ints("kl,65536")[0], 0) << "nothing released";

  // A left click (released near where it was pushed) or Return pushed.
  window_.PushKey(kA, false);
  window_.PushButton(platform::kVkLButton, true, 10, 10);
  Poll();
  // Released two pixels from where it was pushed, close enough to count as a click.
  window_.PushButton(platform::kVkLButton, false, 12, 10);
  Poll();
  EXPECT_EQ(Int0("k,65537,13"), 1);
  // A click is reported for one poll only.
  Poll();
  EXPECT_EQ(Int0("k,65537,13"), 0);
  window_.PushKey(kReturn, true);
  Poll();
  EXPECT_EQ(Int0("k,65537,13"), 1);
}

TEST_F(InputCommands, KeyListsStopAtSixteenValues) {
  // Nine keys held at once, more than two lists can carry in full.
  for (int32_t key = kA; key < kA + 9; ++key) window_.PushKey(key, true);
  Poll();
  Ints("kl,0,0");
  // 16 values in all: nine for the first list, so the second is cut to seven, ending at A + 6 in
  // ResultInt 15.
  EXPECT_EQ(Int("ResultInt", 8), kA + 8) << "the last of the first list";
  EXPECT_EQ(Int("ResultInt", 9), kA) << "the second list follows";
  EXPECT_EQ(Int("ResultInt", 15), kA + 6);
}

TEST_F(InputCommands, SentKeysReachOnlyThisWindowAndLetGoOfTheirModifiers) {
  // Ctrl+Shift+A, pushed or repeating (0x20000 + 0x1000 + 0x4000 + 65).
  Ints("sk,151617");
  // The sent key only lands in the window's event queue; the device sees it after the next poll.
  EXPECT_FALSE(device->IsDown(kA)) << "seen at the next poll";
  Poll();
  EXPECT_EQ(Int0("k,20545"), 1) << "Ctrl+Shift+A pushed";
  Poll();
  // 65601 is 65536 + 65: A released, and 0x20000 having asked for the release, the modifiers were
  // let go with it.
  EXPECT_EQ(Int0("k,65601"), 1) << "A released with no modifier held";
  EXPECT_EQ(device->ShiftState, 0);
  EXPECT_FALSE(window_.IsKeyDown(platform::kVkControl));
  EXPECT_FALSE(window_.IsKeyDown(platform::kVkShift));

  // The wheel codes turn the wheel by one step.
  Ints("sk,241");
  Poll();
  // One step of the wheel, reported for one poll and then back to zero.
  EXPECT_EQ(Int0("mw"), -1);
  Poll();
  EXPECT_EQ(Int0("mw"), 0);
}

TEST_F(InputCommands, CursorPositionAndTheThreadsCursorSettings) {
  window_.PushMove(30, 40);
  Poll();
  // The position fills the first two results and the other six are zeroed.
  EXPECT_EQ(Ints("mp"), (TInts{30, 40, 0, 0, 0, 0, 0, 0}));
  Ints("smp,50,60");
  // Like sent keys, the moved cursor is seen only after a poll.
  Poll();
  EXPECT_EQ(Ints("mp")[0], 50);
  EXPECT_EQ(Ints("mp")[1], 60);

  Ints("ms,0");
  EXPECT_EQ(thread->State().CursorVisible, 0);
  Ints("ms,1");
  EXPECT_EQ(thread->State().CursorVisible, 1);
  Ints("ms,2");
  EXPECT_EQ(thread->State().CursorVisible, 0) << "only 1 shows it";
  Ints("mh,500");
  EXPECT_EQ(thread->State().CursorHideDelay, 500);

  Ints("bsv,3,4");
  EXPECT_EQ(Ints("?bsv")[1], 4);
  EXPECT_EQ(thread->State().NavigationWeight1, 3);
  // A negative or zero weight is stored as it is given; the range is kept by the manager when it
  // uses it.
  Ints("bsv,0,-5");
  EXPECT_EQ(Ints("?bsv")[0], 0) << "kept as given; the manager raises it when it takes it";
}

// A manager that answers navigation with fixed points and records what it
// was asked.
struct TNavigatingManager : TKivObjectManager {
  using TKivObjectManager::TKivObjectManager;
  std::vector<std::vector<int32_t>> asked;
  // Returns a fixed point so the test can tell the cursor was moved to where the manager answered.
  void NavigatePad(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t maxX, int32_t maxY, int32_t kindMask,
                   int32_t& pointX, int32_t& pointY) override {
    asked.push_back({x, y, dx, dy, maxX, maxY, kindMask});
    pointX = 100, pointY = 200;
  }
  void NavigateTab(int32_t x, int32_t y, int32_t step, int32_t maxX, int32_t maxY, int32_t kindMask,
                   int32_t& pointX, int32_t& pointY) override {
    asked.push_back({x, y, step, maxX, maxY, kindMask});
    pointX = 300, pointY = 20;
  }
};

TEST_F(InputCommands, NavigationMovesTheCursorToThePointTheManagerGives) {
  auto manager = std::make_unique<TNavigatingManager>(nullptr, nullptr);
  TNavigatingManager& nav = *manager;
  thread->Parts().ObjectManager = std::move(manager);
  thread->State().InputKindMask = 0x21;
  // The screen size is passed to the manager as the bounds of the search.
  const int32_t w = SystemSettings.ScreenWidth, h = SystemSettings.ScreenHeight;
  window_.PushMove(5, 6);
  Poll();

  // Direction names are matched in any letter case: "Down" here, "left" below.
  Ints("bs,\"Down\"");
  // The navigation is carried out at the next poll, which is when the manager is asked.
  Poll();
  ASSERT_EQ(nav.asked.size(), 1u);
  EXPECT_EQ(nav.asked[0], (TInts{5, 6, 0, 1, w, h, 0x21}));
  EXPECT_EQ(Ints("mp")[0], 100);

  Ints("bs,\"left\"");
  Ints("bs,\"TAB100PREV\"");
  Poll();
  ASSERT_EQ(nav.asked.size(), 3u);
  // The second request starts at 100,200, where the first navigation left the cursor.
  EXPECT_EQ(nav.asked[1], (TInts{100, 200, -1, 0, w, h, 0x21}));
  // "TAB100PREV" is a tab step of 100 backwards, so NavigateTab gets -100 and no dy.
  EXPECT_EQ(nav.asked[2], (TInts{100, 200, -100, w, h, 0x21}));
  EXPECT_EQ(Ints("mp")[0], 300);

  Ints("bs,\"sideways\"");
  EXPECT_EQ(nav.asked.size(), 3u) << "an unknown direction does nothing";
}

TEST_F(InputCommands, APendingClickIsReportedForThisFrameOnly) {
  thread->Frame().FreeClickFrames = 3;
  // Asking takes the pending click and lowers the count to 1, so the click lasts through this
  // frame only.
  EXPECT_EQ(Int0("sc"), 1);
  EXPECT_EQ(thread->Frame().FreeClickFrames, 1);
  EXPECT_EQ(Int0("sc"), 1) << "still this frame";
  // The next frame uses up the last one.
  Step();
  EXPECT_EQ(Int0("sc"), 0);
  // Asking without a click makes none.
  EXPECT_EQ(thread->Frame().FreeClickFrames, 0);
  EXPECT_EQ(Int0("sc"), 0);
}

TEST_F(InputCommands, TheLastClickedButtonAndChangedScrollBarAreTakenOnce) {
  const TCommandOutcome none = Command(inp, "gbc");
  // With no button clicked all eight ints are zero and the text is empty.
  EXPECT_EQ(none.Ints, (TInts{0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(none.Strs[0], "");

  AddObject(std::make_unique<TKivObjectDataButton>("quiet"));
  auto* pressed = AddObject(std::make_unique<TKivObjectDataButton>("pressed"));
  TButtonLib& button = *pressed->Button();
  ASSERT_TRUE(button.LoadImage("rect,0,0,40,20,$ffff0000"));
  button.EnableNow();
  // Forces every point to hit, so the click at 5,5 lands whatever the picture holds.
  button.OnHitTest = [](int32_t, int32_t, int32_t) { return true; };
  button.SetUserInt(2, 7);
  button.SetUserText(3, "three");
  ASSERT_TRUE(button.Click(1, 5, 5));

  const TCommandOutcome first = Command(inp, "gbc");
  EXPECT_EQ(first.Ints[2], 7);
  EXPECT_EQ(first.Strs[3], "three");
  EXPECT_EQ(Str("ResultObj"), "pressed");
  // Taking the click resets the button's marker, which is why the second "gbc" finds nothing.
  EXPECT_EQ(button.ClickMarker(), 0);
  const TCommandOutcome second = Command(inp, "gbc");
  EXPECT_EQ(second.Ints[2], 0) << "taken already";
  EXPECT_EQ(Str("ResultObj"), "");

  auto* barObject = AddObject(std::make_unique<TKivObjectDataScrollBar>("volume", device.get()));
  TImageScrollBar& bar = *barObject->Bar();
  ASSERT_TRUE(bar.Load("rect,0,0,10,20,$ff00ff00", "rect,0,0,200,20,$ff0000ff", false));
  // Collision size widened to the 200-pixel track so the press at x 100 falls on it.
  bar.Track().SetCollisionSize(200, 20);
  bar.Enable();
  bar.MoveTo(0, 0, 0, 0);
  // One update before the input so the bar is in place when the press arrives.
  bar.Update(1, 0);
  bar.SetUserInt(0, 11);
  bar.MouseInput(1, TInput::kStateLeft, 100, 10);
  ASSERT_GT(bar.State().ChangeMarker, 0);
  EXPECT_EQ(Command(inp, "gsc").Ints[0], 11);
  EXPECT_EQ(Str("ResultObj"), "volume");
  // Like the button, the change is reported once and then cleared.
  EXPECT_EQ(Command(inp, "gsc").Ints[0], 0);
  EXPECT_EQ(Str("ResultObj"), "");
}

TEST_F(InputCommands, WithoutADeviceNothingIsDownAndTheCursorIsAtTheOrigin) {
  thread->Services().Input = nullptr;
  EXPECT_EQ(Int0("k,65"), 0);
  EXPECT_EQ(Ints("kl,0")[0], 0);
  EXPECT_EQ(Ints("mp")[0], 0);
  // Commands that act on the device are still taken without one and do nothing.
  Ints("sk,65");
  Ints("smp,1,1");
  Ints("bs,\"up\"");
  EXPECT_FALSE(Command(inp, "nosuch").Taken);
}

// ---- skey ----

TEST_F(InputCommands, KeyBindingsAreAddedRemovedClearedAndLocked) {
  TKivSystemKey& keys = *thread->Parts().KeyBindings;
  auto run = [&](const std::string& statement) {
    const TCommandOutcome outcome = Command(skey, statement);
    EXPECT_TRUE(outcome.Taken) << statement;
    return outcome;
  };
  run("a,65537,\"click\",\"\",0");
  // The parameter is evaluated before it is stored, so 2+3 is kept as "5".
  run("a,13,\"custom\",\"@@onkey\",2+3");
  ASSERT_EQ(keys.Count(), 2);
  const TSystemKeyData* custom = keys.GetItem(1);
  EXPECT_EQ(custom->KeyQuery, 13);
  EXPECT_EQ(custom->ActionWord, "custom");
  EXPECT_EQ(custom->Text, "@@onkey");
  EXPECT_EQ(custom->Parameter, "5");
  EXPECT_EQ(custom->Spare, "");

  // A second binding for key 13 is ignored rather than replacing the first.
  run("a,13,\"menu\",\"\",0");
  EXPECT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys.GetItem(1)->ActionWord, "custom") << "a key bound already keeps its binding";

  run("d,65537");
  EXPECT_EQ(keys.Count(), 1);
  EXPECT_EQ(keys.GetItem(0)->KeyQuery, 13);
  // Removing a key that is not bound changes nothing.
  run("d,99");
  EXPECT_EQ(keys.Count(), 1);

  run("lk,1");
  EXPECT_EQ(run("?lk").Ints[0], 1);
  run("lk,2");
  // Any value but 1 unlocks.
  EXPECT_EQ(run("?lk").Ints[0], 0) << "only 1 locks";
  run("lk,1");
  run("i");
  EXPECT_EQ(keys.Count(), 0);
  EXPECT_EQ(run("?lk").Ints[0], 0) << "clearing unlocks";
  EXPECT_FALSE(Command(skey, "?x").Taken);
}

}  // namespace
}  // namespace kiv::test
