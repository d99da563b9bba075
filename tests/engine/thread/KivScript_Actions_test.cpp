// Key bindings become system actions; locks block them; the play modes and
// automatic advance; the system buttons.
#include <gtest/gtest.h>

#include "engine/support/ScriptThreadFixture.h"
#include "foundation/SystemConfigLib.h"
#include "objects/input/KivSystemKey.h"
#include "objects/types/KivObjectDataButton.h"

namespace kiv::test {
namespace {

// A key query of the left button's click, as a game would bind it.
constexpr int32_t kLeftClick = 0x10001;
constexpr int32_t kF1 = 0x70;

// Every test starts with after.s loaded and its bindings and lock bits set by hand; Ended reports
// whether the statement \done has reached its group exactly once, which these tests read as the
// routine having moved past its wait.
class ScriptActions : public TScriptThreadTest {
 protected:
  void SetUp() override {
    TScriptThreadTest::SetUp();
    Load("after.s");
  }
  void Bind(int32_t query, const std::string& word, const std::string& text = "",
            const std::string& param = "") {
    // The text argument comes back as Requests().Label when the binding raises a request. For the
    // word custom, param names the bit tested against CustomLockMask.
    thread->Parts().KeyBindings->Add(query, word, text, param);
  }
  // One frame with the key held.
  void Press(int32_t query, int64_t ms = 10) {
    // The query is in firing for exactly one Step and then removed. A query left in firing would
    // fire again on every later frame and raise its action a second time.
    input.firing = {query};
    Step(ms);
    input.firing.clear();
  }
  void ClickWait() {
    // Timer1 of -1 makes this a click wait with no time limit. A limited one, such as 5000, is one
    // that auto mode leaves alone.
    Routine().WaitKind = wkClick;
    Routine().Timer1 = -1;
  }
  bool Ended() { return thread->Count("\\done") == 1; }
};

// The plain Step shows that the wait holds while no key fires; only the bound click ends it.
TEST_F(ScriptActions, AClickThroughABindingEndsAClickWait) {
  Bind(kLeftClick, "click");
  ClickWait();
  Step();
  EXPECT_FALSE(Ended());
  Press(kLeftClick);
  EXPECT_TRUE(Ended());
}

// Several words share one lock bit: reset and exit use _lkReset, skip and logskip use _lkSkip, and
// the three load words use _lkLoad.
TEST_F(ScriptActions, EachRequestActionIsBlockedByItsLockBit) {
  struct TCase {
    const char* word;
    uint32_t lock;
    uint8_t request;
  };
  const TCase cases[] = {
      {"menu", _lkMenu, srMenu},
      {"log", _lkLog, srLog},
      {"screen", _lkScreen, srScreenMode},
      {"reset", _lkReset, srResetQuestion},
      {"exit", _lkReset, srExitQuestion},
      {"load", _lkLoad, srLoad},
      {"save", _lkSave, srSave},
      {"view", _lkView, srViewMode},
      {"config", _lkConfig, srConfig},
      {"minimize", _lkMinimize, srMinimize},
      {"auto", _lkAuto, srAutoMode},
      {"skip", _lkSkip, srSkipMode},
      {"logskip", _lkSkip, srLogSkipMode},
      {"quicksave", _lkSave, srQuickSave},
      {"quickload", _lkLoad, srQuickLoad},
      {"selectload", _lkLoad, srSelectLoad},
      {"scenereturn", _lkJump, srSceneReturn},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.word);
    thread->Parts().KeyBindings->Clear();
    Bind(kF1, c.word, "@@label");
    // All bits below the top four are set, so the first press must raise nothing.
    thread->State().LockBits = 0x0FFFFFFF;  // as after a reset: everything locked
    Press(kF1);
    EXPECT_EQ(thread->Requests().Code, srNone);
    // Only the case's own bit is cleared and every other bit stays set, so the request that
    // follows depends on that bit alone.
    thread->State().LockBits = 0x0FFFFFFF & ~c.lock;
    Press(kF1);
    EXPECT_EQ(thread->Requests().Code, c.request);
    EXPECT_EQ(thread->Requests().Label, "@@label");
  }
}

// A request raised by a binding stops the frame before \done runs, so calls stays empty. The next
// Step clears the code to srNone and the script then reaches \done.
TEST_F(ScriptActions, ARequestEndsTheFramesStatements) {
  thread->State().LockBits = 0;
  Bind(kF1, "menu");
  Press(kF1);
  EXPECT_EQ(thread->Requests().Code, srMenu);
  EXPECT_TRUE(thread->calls.empty());
  Step();  // the next frame clears the request and runs on
  EXPECT_EQ(thread->Requests().Code, srNone);
  EXPECT_TRUE(Ended());
}

// The param "4" is checked against CustomLockMask. A mask of 4 blocks the action, and ~4u, which
// has every bit but that one, lets it through. The request is then srEnterSystemThread with the
// binding's text as its label.
TEST_F(ScriptActions, ACustomActionIsBlockedByItsParameterInTheCustomMask) {
  Bind(kF1, "custom", "@@custom", "4");
  thread->State().CustomLockMask = 4;
  Press(kF1);
  EXPECT_EQ(thread->Requests().Code, srNone);
  thread->State().CustomLockMask = ~4u;
  Press(kF1);
  EXPECT_EQ(thread->Requests().Code, srEnterSystemThread);
  EXPECT_EQ(thread->Requests().Label, "@@custom");
}

// Setting Locked on the binding list blocks even an unlocked word. The unknown word sceneskipload
// raises no request, and the click bound to it does not end the click wait either.
TEST_F(ScriptActions, LockedBindingsAndUnknownWordsDoNothing) {
  thread->State().LockBits = 0;
  Bind(kF1, "menu");
  Bind(kLeftClick, "sceneskipload");
  ClickWait();
  thread->Parts().KeyBindings->Locked = 1;
  Press(kF1);
  EXPECT_EQ(thread->Requests().Code, srNone);
  thread->Parts().KeyBindings->Locked = 0;
  Press(kLeftClick);
  EXPECT_EQ(thread->Requests().Code, srNone);
  EXPECT_FALSE(Ended());
}

TEST_F(ScriptActions, ASkipClickEndsTheWaitAndSkips) {
  Bind(kF1, "skipclick");
  ClickWait();
  Press(kF1);
  EXPECT_TRUE(Ended());
  EXPECT_TRUE(SystemSettings.SkipActive);
}

// Under either cancel rule, a press in smView only returns to smNormal. The click leaves the wait
// at wkClick, and menu raises no request.
TEST_F(ScriptActions, InViewModeAnyActionOnlyLeavesTheMode) {
  thread->State().LockBits = 0;
  Bind(kF1, "menu");
  Bind(kLeftClick, "click");
  for (const bool oldCancel : {false, true}) {
    SystemSettings.OldPlayModeAutoCancel = oldCancel;
    thread->State().Mode = smView;
    ClickWait();
    Press(kLeftClick);
    EXPECT_EQ(thread->State().Mode, smNormal);
    EXPECT_EQ(Routine().WaitKind, wkClick);
    thread->State().Mode = smView;
    Press(kF1);
    EXPECT_EQ(thread->State().Mode, smNormal);
    EXPECT_EQ(thread->Requests().Code, srNone);
  }
}

// Outside view mode, a button wait sends the pointer to kLayersSystemPointer and then to
// kLayersPointer. In smView the single dispatch left goes to kLayersSystemButtons.
TEST_F(ScriptActions, InViewModeThePointerReachesNoObject) {
  TClickManager& manager = UseClickManager();
  Routine().WaitKind = wkButton;
  Routine().Timer1 = -1;
  Step();
  EXPECT_EQ(manager.dispatched, (std::vector<uint16_t>{kLayersSystemPointer, kLayersPointer}));
  manager.dispatched.clear();
  thread->State().LockBits = 0;
  thread->State().Mode = smView;
  Step();
  // Only the frame update's move of the pointer away from the system buttons.
  EXPECT_EQ(manager.dispatched, std::vector<uint16_t>{kLayersSystemButtons});
}

// In auto mode under the old rule, the click ends the wait and the mode stays smAuto. Menu drops
// the mode to smNormal and still raises srMenu.
TEST_F(ScriptActions, WithTheOldCancelRuleAnActionOtherThanAClickLeavesAutoAndStillActs) {
  SystemSettings.OldPlayModeAutoCancel = true;
  thread->State().LockBits = 0;
  Bind(kF1, "menu");
  Bind(kLeftClick, "click");
  thread->State().Mode = smAuto;
  ClickWait();
  AutoPlayWaitCounter = 1000;  // no automatic advance in this test
  Press(kLeftClick);
  EXPECT_EQ(thread->State().Mode, smAuto);
  EXPECT_TRUE(Ended());
  Press(kF1);
  EXPECT_EQ(thread->State().Mode, smNormal);
  EXPECT_EQ(thread->Requests().Code, srMenu);
}

// The counter starts at 25 and falls by the frame's 10 ms each Step, stopping at 0 rather than
// going to -5. The wait does not end on the frame that reaches 0; it ends on the frame after.
TEST_F(ScriptActions, AutoModeAdvancesAClickWaitOnlyOnceTheCounterHasRunDown) {
  thread->State().LockBits = 0;
  thread->State().Mode = smAuto;
  ClickWait();
  AutoPlayWaitCounter = 25;
  Step(10);  // 25 -> 15
  Step(10);  // 15 -> 5
  Step(10);  // 5 -> 0
  EXPECT_FALSE(Ended());
  EXPECT_EQ(AutoPlayWaitCounter, 0);
  Step(10);
  EXPECT_TRUE(Ended());
}

// A voice on channel 4 that is playing holds auto mode back. Once the voice stops, a click wait
// with Timer1 5000 still is not ended by auto mode. Only the untimed wait (-1) is ended.
TEST_F(ScriptActions, AutoModeWaitsForTheVoiceAndLeavesTimedClickWaitsAlone) {
  thread->State().LockBits = 0;
  thread->State().Mode = smAuto;
  sound.streams.channels[4] = {kChannelPlaying, 0, kSoundTypeVoice};
  ClickWait();
  Step();
  EXPECT_FALSE(Ended());
  sound.streams.channels[4].state = kChannelStopped;
  Routine().Timer1 = 5000;  // a click wait with a limit runs its time
  Step();
  EXPECT_FALSE(Ended());
  Routine().Timer1 = -1;
  Step();
  EXPECT_TRUE(Ended());
}

// Skip mode leaves wkStop waiting but sets SkipActive. It ends a click wait at once even with a
// long Timer1, and it resets AutoPlayWaitCounter from 500 to 0.
TEST_F(ScriptActions, SkipModeClicksThroughEveryWaitButStopAndPlay) {
  thread->State().LockBits = 0;
  thread->State().Mode = smSkip;
  Routine().WaitKind = wkStop;
  Routine().Timer1 = -1;
  Step();
  EXPECT_FALSE(Ended());
  EXPECT_TRUE(SystemSettings.SkipActive);
  Routine().WaitKind = wkClick;
  Routine().Timer1 = 100000;
  AutoPlayWaitCounter = 500;
  Step();
  EXPECT_TRUE(Ended());
  EXPECT_EQ(AutoPlayWaitCounter, 0);
}

// Each mode survives a frame in which its own bit is clear. When only that bit is set, the next
// Step returns to smNormal and clears SkipActive. smSkip and smSkipRead share _lkSkip.
TEST_F(ScriptActions, LockBitsEndTheirPlayModes) {
  struct TCase {
    int32_t mode;
    uint32_t lock;
  };
  for (const TCase c :
       {TCase{smView, _lkView}, TCase{smAuto, _lkAuto}, TCase{smSkip, _lkSkip}, TCase{smSkipRead, _lkSkip}}) {
    thread->State().LockBits = 0x0FFFFFFF & ~c.lock;
    thread->State().Mode = c.mode;
    Step();
    EXPECT_EQ(thread->State().Mode, c.mode);
    thread->State().LockBits = c.lock;
    Step();
    EXPECT_EQ(thread->State().Mode, smNormal);
    EXPECT_FALSE(SystemSettings.SkipActive);
  }
}

// With the third argument false, the fired key is still read: the binding's label "@@m" reaches
// Requests(). No request code is raised, though.
TEST_F(ScriptActions, AFrameWithoutActionsStillPollsButDoesNotAct) {
  thread->State().LockBits = 0;
  Bind(kF1, "menu", "@@m");
  input.firing = {kF1};
  thread->FrameStep(10, true, false);
  EXPECT_EQ(thread->Requests().Code, srNone);
  EXPECT_EQ(thread->Requests().Label, "@@m");
}

// In Button, user text 0 holds the action word and user text 1 holds the label that a click leaves
// in Requests().
class ScriptSystemButtons : public ScriptActions {
 protected:
  TKivObjectDataSysButton* Button(const std::string& name, const std::string& word,
                                  const std::string& label = "") {
    auto* button = AddObject(std::make_unique<TKivObjectDataSysButton>(name));
    button->Button()->SetUserText(0, word);
    button->Button()->SetUserText(1, label);
    return button;
  }
};

// Under the fixture's starting lock bits, MENU, written in capitals, and view come out locked.
// Custom is locked because user int 0 (2) matches CustomLockMask, and checked because user int 1
// (8) matches CustomCheckMask. View is checked only once Mode is smView.
TEST_F(ScriptSystemButtons, AreLockedAndCheckedEveryFrame) {
  TButtonLib* menu = Button("b1", "MENU")->Button();
  TButtonLib* view = Button("b2", "view")->Button();
  TButtonLib* custom = Button("b3", "custom")->Button();
  TButtonLib* free = Button("b4", "scenereturn")->Button();
  custom->SetUserInt(0, 2);
  custom->SetUserInt(1, 8);
  free->SetLocked(1);
  thread->State().CustomLockMask = 2;
  thread->State().CustomCheckMask = 8;
  Step();
  EXPECT_EQ(menu->IsLocked(), true);
  EXPECT_EQ(view->IsLocked(), true);
  EXPECT_EQ(view->IsChecked(), false);
  EXPECT_EQ(custom->IsLocked(), true);
  EXPECT_EQ(custom->IsChecked(), true);
  EXPECT_EQ(free->IsLocked(), true);  // the thread leaves it as the script set it

  thread->State().LockBits = 0;
  thread->State().CustomLockMask = 0;
  thread->State().Mode = smView;
  Step();
  EXPECT_EQ(menu->IsLocked(), false);
  EXPECT_EQ(view->IsLocked(), false);
  EXPECT_EQ(view->IsChecked(), true);
  EXPECT_EQ(custom->IsLocked(), false);
}

// The click at (3, 4) hits the log button on kLayersSystemButtons. Its word and label become the
// request, and the routine's wait stays wkClick. FreeClickFrames stays 0.
TEST_F(ScriptSystemButtons, AClickOnOneLeavesItsRequestAndLabel) {
  TClickManager& manager = UseClickManager();
  manager.hits[kLayersSystemButtons] = Button("b1", "log", "@@logLabel");
  ClickWait();
  thread->Actions().HandleClick(3, 4, false);
  EXPECT_EQ(thread->Requests().Code, srLog);
  EXPECT_EQ(thread->Requests().Label, "@@logLabel");
  EXPECT_EQ(Routine().WaitKind, wkClick);  // the button used the click
  EXPECT_EQ(thread->Frame().FreeClickFrames, 0);
}

// The first click raises srAutoMode and checks the button. Once Mode is smAuto, a second click
// raises nothing, drops the mode to smNormal and unchecks the button.
TEST_F(ScriptSystemButtons, WithTheOldCancelRuleAPlayModeButtonToggles) {
  SystemSettings.OldPlayModeAutoCancel = true;
  TClickManager& manager = UseClickManager();
  TKivObjectDataSysButton* autoButton = Button("b1", "auto");
  manager.hits[kLayersSystemButtons] = autoButton;
  thread->Actions().HandleClick(3, 4, false);
  EXPECT_EQ(thread->Requests().Code, srAutoMode);
  EXPECT_EQ(autoButton->Button()->IsChecked(), true);
  thread->Requests().Code = srNone;
  thread->State().Mode = smAuto;
  thread->Actions().HandleClick(3, 4, false);
  EXPECT_EQ(thread->Requests().Code, srNone);
  EXPECT_EQ(thread->State().Mode, smNormal);
  EXPECT_EQ(autoButton->Button()->IsChecked(), false);
}

}  // namespace
}  // namespace kiv::test
