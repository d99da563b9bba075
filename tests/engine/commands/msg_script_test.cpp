// The message, button, scroll-bar and extend commands from a packed script
// (commands\msg.s) through the engine's own tables and a real thread: a page
// with tags typed over frames and waited for with \msg; a choice of three
// buttons answered by a click and read back; a scroll bar set and queried;
// the extend object's label carried to the next request.
#include <gtest/gtest.h>

#include <string>

#include "engine/support/ControlThreadFixture.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataMessage.h"
#include "objects/widgets/ImageLibFixture.h"
#include "objects/widgets/KivLogdataLib.h"
#include "objects/widgets/MessageLib.h"

namespace kiv::test {
namespace {

class MessageScript : public TControlThreadTest {
 protected:
  void SetUp() override {
    TControlThreadTest::SetUp();
    if (HasFatalFailure()) return;
    savedSpeed_ = SystemSettings.MessageSpeed;
    files.Add("thumb.png", SolidPng(16, 16, 0xFFFFFF));
    files.Add("track.png", SolidPng(200, 16, 0x404040));
    ASSERT_TRUE(thread->Parts().Reader->LoadScript("commands\\msg.s", true));
    TakeErrors();
  }
  void TearDown() override {
    SystemSettings.MessageSpeed = savedSpeed_;
    TControlThreadTest::TearDown();
  }

  // Goes on at a label of the script with one routine.
  void StartAt(const std::string& label) {
    thread->Parts().CallStack->TruncateTo(0);
    thread->CurrentRoutine()->TruncateTo(0);
    thread->CurrentRoutine()->WaitKind = wkNone;
    ASSERT_TRUE(thread->Parts().Reader->Seek(label, 0, 0)) << label;
  }
  uint8_t WaitKind() { return thread->CurrentRoutine()->WaitKind; }
  // Frames until the script waits for `kind` (at most `frames`); how many
  // it took.
  int RunTo(uint8_t kind, int frames = 200) {
    for (int i = 1; i <= frames && !ErrorPending; ++i) {
      Step();
      if (WaitKind() == kind) return i;
    }
    return -1;
  }

  TMemoryGameFiles files;
  // The message log of the windows made after a test gives it to the
  // thread; it outlives them.
  TKivLogData log;

 private:
  int32_t savedSpeed_ = 0;
};

TEST_F(MessageScript, APageWithTagsIsTypedOverFramesAndWaitedFor) {
  SystemSettings.MessageSpeed = 20;  // two 10 ms frames a character
  thread->Services().LogData = &log;
  StartAt("@@message");
  int typingFrames = 0;
  for (int i = 0; i < 400 && !ErrorPending && WaitKind() != wkClick; ++i) {
    Step();
    if (WaitKind() == wkMessage) ++typingFrames;
  }
  ASSERT_EQ(WaitKind(), wkClick);
  ASSERT_FALSE(ErrorPending);
  EXPECT_TRUE(TakeErrors().empty());
  // Ten characters, the ruby base and the two digits at 20 ms each.
  EXPECT_GE(typingFrames, 20) << "the page is typed over frames";
  EXPECT_EQ(Int("typing"), 1) << "typing when the text was added";
  EXPECT_EQ(Int("done"), 0) << "\\msg ends when the window is idle";
  EXPECT_EQ(Int("shown"), 1);

  auto* object = static_cast<TKivObjectDataMessage*>(thread->Parts().ObjectManager->FindByName("0_win,0"));
  ASSERT_NE(object, nullptr);
  TMessageLib& window = *object->Message();
  EXPECT_EQ(window.GetState(), msIdle);
  EXPECT_EQ(window.LogText(), "") << "\\lg committed the page";
  EXPECT_EQ(window.MessageState().Color, 0xFFFF0000u) << "the colour tag took effect in the text";
  EXPECT_GT(window.MessageState().PenY, 0) << "the new line";
  // The page in the log: the text as written, tags and all, the value
  // typed, and the speaker.
  ASSERT_EQ(log.Count(), 1);
  const std::string page = log.GetText(0);
  EXPECT_NE(page.find("\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8[c,$ffff0000]"), std::string::npos) << page;
  EXPECT_NE(page.find("[rb,\x8A\xBF\x8E\x9A,\x82\xA9\x82\xF1\x82\xB6]12"), std::string::npos) << page;
  EXPECT_EQ(log.GetName(0), "Mio");
}

// Until the object manager advances its buttons itself: a manager that
// gives the button widgets their frames (which lay out their hit areas and
// count their click markers down); clicks go through the manager's own
// walk.
struct TButtonFrames : TKivObjectManager {
  using TKivObjectManager::TKivObjectManager;
  void UpdateAll(int32_t kindMask, int32_t ms, uint16_t layerSet) override {
    TKivObjectManager::UpdateAll(kindMask, ms, layerSet);
    for (int32_t i = 0; i < Count(); ++i)
      if (Item(i)->TypeCode == otButton) Item(i)->ImageWidget()->Update(kindMask, ms);
  }
};

TEST_F(MessageScript, AChoiceOfThreeButtonsAnsweredByAClick) {
  thread->Parts().ObjectManager = std::make_unique<TButtonFrames>(nullptr, nullptr);
  StartAt("@@choice");
  ASSERT_GT(RunTo(wkButton), 0);
  EXPECT_TRUE(TakeErrors().empty());
  // A click on the second button, as the player's click reaches the thread.
  Step();  // the buttons are shown for a frame before the player clicks
  ASSERT_EQ(WaitKind(), wkButton);
  thread->Actions().HandleClick(140, 140, false);

  ASSERT_GT(RunTo(wkClick), 0);
  EXPECT_FALSE(ErrorPending);
  EXPECT_EQ(Int("picked"), 2);
  EXPECT_EQ(Str("pickedText"), "no");
  EXPECT_EQ(Int("noClicked"), 1) << "?bc reports the click";
  EXPECT_EQ(Int("yesClicked"), 0);
}

TEST_F(MessageScript, AScrollBarSetAndQueried) {
  StartAt("@@scroll");
  ASSERT_GT(RunTo(wkClick), 0);
  ASSERT_FALSE(ErrorPending);
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Int("value"), 7);
  EXPECT_EQ(Int("maximum"), 10);
  EXPECT_EQ(Int("x"), 50);
  EXPECT_EQ(Str("thumb"), "thumb.png");
  EXPECT_EQ(Int("disabledValue"), 0) << "a disabled bar keeps its value to itself";
}

TEST_F(MessageScript, TheExtendLabelReachesTheNextRequest) {
  thread->Parts().ObjectManager->Add(thread->Objects().CreateObject("sys", "sys"));
  StartAt("@@extend");
  int frames = 0;
  while (thread->Requests().Code == srNone && frames < 10 && !ErrorPending) {
    Step();
    ++frames;
  }
  EXPECT_FALSE(ErrorPending);
  EXPECT_TRUE(TakeErrors().empty());
  ASSERT_EQ(thread->Requests().Code, srMenu);
  EXPECT_GE(frames, 3) << "statements held for two frames";
  EXPECT_EQ(thread->Requests().Label, "@@custom");
  EXPECT_EQ(thread->Requests().HeldLabel, "");
}

}  // namespace
}  // namespace kiv::test
