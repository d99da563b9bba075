// The button widget: its look chosen from the checked and locked states,
// the pointer and the left button, with the fallbacks of an animation that
// lacks motions; clicks, the click marker and the hooks; and its record in
// a saved game.
#include "objects/widgets/ButtonLib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/uMisc_Stream.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataButton.h"
#include "objects/types/KivObjectDataImage.h"
#include "objects/widgets/ImageLibFixture.h"
#include "objects/widgets/MessageLibFixture.h"

namespace kiv {
namespace {

// An animation of 32 x 16 with the motions named, each showing one picture
// for ever.
test::TBytes MotionAnimation(const std::vector<std::string>& Names) {
  test::TAnimationSpec spec;
  spec.Width = 32;
  spec.Height = 16;
  for (const std::string& name : Names) {
    test::TLayerSpec layer;
    TABMPKey first = test::Key(0, 2), last = test::Key(1000, 2);
    last.Action = 1;  // loops on itself
    layer.Keys = {first, last};
    spec.Motions.push_back({name, {layer}});
  }
  spec.Images.push_back({10, "img0", "", 3, test::SolidPng(32, 16, 0x336699)});
  return test::AnimationBytes(spec);
}

// Every motion the button's rules name.
const std::vector<std::string> kFullMotions = {
    "normal",           "*OnMouse",           "*OnMouseDown",    "*OffMouse",
    "*OnClick",         "*OnCheck",           "*OnCheckOnMouse", "*OnCheckOnMouseDown",
    "*OnCheckOffMouse", "*OnCheckClick",      "*OffCheck",       "*OnLock",
    "*OnLockOnMouse",   "*OnLockOnMouseDown", "*OnLockOffMouse", "*OffLock"};
// Only the plain looks of each state.
const std::vector<std::string> kSparseMotions = {"normal", "*OnMouse", "*OffMouse", "*OnCheck", "*OnLock"};

class ButtonLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.Add("full.b", MotionAnimation(kFullMotions));
    files.Add("sparse.b", MotionAnimation(kSparseMotions));
  }

  // An enabled button on motion "normal" whose hit test answers `hit`.
  void Prepare(TButtonLib& Button, const char* File) {
    ASSERT_TRUE(Button.LoadImage(File));
    Button.EnableNow();
    Button.SetMotionByName("normal", true);
    Button.OnHitTest = [this](int32_t, int32_t, int32_t) { return hit; };
    Button.OnClick = [this](TButtonLib*) { ++clicks; };
    Button.OnCheck = [this](TButtonLib*) { ++checks; };
    Button.OnUncheck = [this](TButtonLib*) { ++unchecks; };
  }

  test::TMemoryGameFiles files;
  bool hit = false;
  int clicks = 0, checks = 0, unchecks = 0;
};

// One step of a sequence: the pointer moved over the button or off it with
// or without the left button held ('m'), a click ('c'), SetChecked ('k') or
// SetLocked ('l') with the argument. The pointer is over the button when
// `Over` is set; after the step the button shows `Want`.
struct TStep {
  char Op;
  bool Over;
  uint8_t Arg;  // the shift state for 'm', the flag for 'k' and 'l'
  const char* Want;
};

struct TSequence {
  const char* What;
  const char* File;
  std::vector<TStep> Steps;
};

TEST_F(ButtonLibTest, LooksFollowTheStatesThePointerAndTheButton) {
  const TSequence sequences[] = {
      {"plain hover, press, click and leave",
       "full.b",
       {{'m', true, 0, "*OnMouse"},
        {'m', true, 8, "*OnMouseDown"},
        {'c', true, 0, "*OnClick"},
        {'m', true, 0, "*OnMouse"},  // "*OffMouse" first, then the hover rule
        {'m', false, 0, "*OffMouse"}}},
      {"checked: hover, press, click, leave, uncheck",
       "full.b",
       {{'k', false, 1, "*OnCheck"},
        {'m', true, 0, "*OnCheckOnMouse"},
        {'m', true, 8, "*OnCheckOnMouseDown"},
        {'c', true, 0, "*OnCheckClick"},
        {'m', true, 0, "*OnCheckOnMouse"},
        {'m', false, 0, "*OnCheckOffMouse"},
        {'k', false, 0, "*OffCheck"}}},
      {"checking under the pointer",
       "full.b",
       {{'m', true, 0, "*OnMouse"}, {'k', true, 1, "*OnCheckOnMouse"}}},
      {"a click leaves the pointer's look until it moves",
       "full.b",
       {{'k', true, 1, "*OnCheckOnMouse"},
        {'c', true, 0, "*OnCheckClick"},
        {'m', false, 0, "*OnCheckClick"}}},
      {"locking under the pointer, a refused click, press, leave, unlock",
       "full.b",
       {{'m', true, 0, "*OnMouse"},
        {'l', true, 1, "*OnLockOnMouse"},
        {'c', true, 0, "*OnLockOnMouse"},
        {'m', true, 8, "*OnLockOnMouseDown"},
        {'m', false, 0, "*OnLockOffMouse"},
        {'l', false, 0, "*OffLock"}}},
      {"locked wins over checked",
       "full.b",
       {{'k', false, 1, "*OnCheck"},
        {'l', false, 1, "*OnLock"},
        {'m', true, 0, "*OnLockOnMouse"},
        {'l', true, 0, "*OnCheckOnMouse"}}},
      {"sparse: the plain looks stand in",
       "sparse.b",
       {{'k', true, 1, "*OnCheck"},
        {'m', true, 8, "*OnCheck"},
        {'k', true, 0, "*OnMouse"},  // no "*OffCheck": "*OffMouse", then the hover rule
        {'l', true, 1, "*OnLock"},
        {'l', false, 0, "*OffMouse"},
        {'c', true, 0, "*OffMouse"}}},  // no "*OnClick": the click is still taken
  };
  for (const TSequence& sequence : sequences) {
    TButtonLib button;
    Prepare(button, sequence.File);
    for (size_t i = 0; i < sequence.Steps.size(); ++i) {
      const TStep& step = sequence.Steps[i];
      hit = step.Over;
      switch (step.Op) {
        case 'm':
          button.MouseInput(1, step.Arg, 5, 5);
          break;
        case 'c':
          button.Click(1, 5, 5);
          break;
        case 'k':
          button.SetChecked(step.Arg);
          break;
        case 'l':
          button.SetLocked(step.Arg);
          break;
      }
      EXPECT_EQ(button.GetMotionName(), step.Want) << sequence.What << ", step " << i;
    }
  }
}

TEST_F(ButtonLibTest, ClicksAreTakenOnlyByAnEnabledUnlockedButtonThatIsHit) {
  struct {
    const char* What;
    bool Enabled, Locked, Over;
    int32_t InputMask;
    bool Taken;
  } cases[] = {
      {"enabled, unlocked, hit", true, false, true, 255, true},
      {"not hit", true, false, false, 255, false},
      {"locked", true, true, true, 255, false},
      {"disabled", false, false, true, 255, false},
      {"input mask without the kind", true, false, true, 2, false},
  };
  for (const auto& c : cases) {
    TButtonLib button;
    Prepare(button, "full.b");
    if (!c.Enabled) button.DisableNow();
    button.SetLocked(c.Locked ? 1 : 0);
    button.SetInputMask(c.InputMask);
    hit = c.Over;
    clicks = 0;
    EXPECT_EQ(button.Click(1, 17, 9), c.Taken) << c.What;
    EXPECT_EQ(clicks, c.Taken ? 1 : 0) << c.What;
    EXPECT_EQ(button.ClickMarker(), c.Taken ? 4 : 0) << c.What;
    EXPECT_FALSE(button.IsChecked()) << c.What;
    EXPECT_EQ(button.State().PointerX, 17) << c.What << ": the pointer moves either way";
    EXPECT_EQ(button.State().PointerY, 9) << c.What;
  }
}

TEST_F(ButtonLibTest, TheClickMarkerLastsFourUpdatesAndChecksCallTheirHooksOnChangeOnly) {
  TButtonLib button;
  Prepare(button, "full.b");
  hit = true;
  ASSERT_TRUE(button.Click(1, 0, 0));
  std::vector<int32_t> markers;
  for (int i = 0; i < 5; ++i) {
    button.Update(0, 16);
    markers.push_back(button.ClickMarker());
  }
  EXPECT_EQ(markers, (std::vector<int32_t>{3, 2, 1, 0, 0}));

  button.SetChecked(1);
  button.SetChecked(1);
  button.SetChecked(5);  // another value that counts as checked is stored
  EXPECT_EQ(checks, 2);
  button.SetChecked(0);
  button.SetChecked(0);
  EXPECT_EQ(unchecks, 1);

  button.SetLocked(1);
  button.SetChecked(1);
  button.ResetButton();
  EXPECT_FALSE(button.IsChecked());
  EXPECT_FALSE(button.IsLocked());
  EXPECT_EQ(button.ClickMarker(), 0);
  EXPECT_TRUE(TButtonLib::IsCheckMotion("*ONCHECKclick"));
  EXPECT_FALSE(TButtonLib::IsCheckMotion("*OnChec"));
  EXPECT_TRUE(TButtonLib::IsLockMotion("*onLock"));
}

TEST_F(ButtonLibTest, TheManagersClickGoesToEveryObjectOfTheSetAndTheLastTakerWins) {
  TKivObjectManager manager(nullptr, nullptr);
  std::vector<TButtonLib*> buttons;
  for (const char* name : {"lower", "upper", "locked"}) {
    auto object = std::make_unique<TKivObjectDataButton>(name);
    Prepare(*object->Button(), "full.b");
    buttons.push_back(object->Button());
    ASSERT_TRUE(manager.Add(std::move(object)));
  }
  buttons[2]->SetLocked(1);
  ASSERT_TRUE(manager.Add(std::make_unique<TKivObjectDataImage>("picture")));
  hit = true;
  TKivObjectDataCustom* taken = manager.ClickAt(1, 5, 6, kLayersButtons);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Name(), "upper");
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(buttons[0]->ClickMarker(), 4);
  EXPECT_EQ(buttons[2]->State().PointerX, 5) << "a locked button still sees the point";
  EXPECT_EQ(manager.ClickAt(1, 5, 6, kLayersMessages), nullptr) << "buttons are not in the set";
  hit = false;
  EXPECT_EQ(manager.ClickAt(1, 5, 6, kLayersButtons), nullptr);
}

// The button record is the last 132 bytes of the button's saved state.
std::vector<uint8_t> ButtonRecord(const std::vector<uint8_t>& Saved) {
  return std::vector<uint8_t>(Saved.end() - 132, Saved.end());
}

TEST_F(ButtonLibTest, SaveAndLoadRoundTripWithTheRecordAtItsOffsets) {
  TButtonLib button;
  Prepare(button, "full.b");
  button.SetLocked(1);
  button.SetChecked(1);
  hit = true;
  button.SetLocked(0);
  ASSERT_TRUE(button.Click(1, 3, 4));
  button.Update(0, 16);  // marker 3
  button.SetUserInt(1, 42);

  TMemoryStream saved;
  button.SaveToStream(&saved);
  TMemoryStream plain;
  TImageLib image;
  image.SaveToStream(&plain);
  ASSERT_GE(saved.Size(), plain.Size() + 132);
  const std::vector<uint8_t> record = ButtonRecord(saved.Bytes());
  EXPECT_EQ(record[0], 1);  // checked
  EXPECT_EQ(record[1], 0);  // locked
  EXPECT_EQ(record[2], 3);  // click marker, little-endian
  EXPECT_EQ(record[3], 0);
  EXPECT_EQ(record[4], 0);
  EXPECT_EQ(record[5], 0);
  EXPECT_TRUE(std::all_of(record.begin() + 6, record.end(), [](uint8_t b) { return b == 0; }));

  TButtonLib loaded;
  saved.Rewind();
  loaded.LoadFromStream(&saved);
  EXPECT_EQ(saved.Remaining(), 0);
  EXPECT_TRUE(loaded.IsChecked());
  EXPECT_FALSE(loaded.IsLocked());
  EXPECT_EQ(loaded.ClickMarker(), 3);
  EXPECT_EQ(loaded.UserInt(1), 42);
  EXPECT_EQ(loaded.GetMotionName(), button.GetMotionName());

  // Any byte but 0 counts; a record cut short leaves the states reset.
  std::vector<uint8_t> bytes = saved.Bytes();
  bytes[bytes.size() - 132] = 7;
  bytes[bytes.size() - 131] = 2;
  TMemoryStream odd(bytes.data(), bytes.size());
  loaded.LoadFromStream(&odd);
  EXPECT_TRUE(loaded.IsChecked());
  EXPECT_TRUE(loaded.IsLocked());
  checks = 0;
  loaded.OnCheck = [this](TButtonLib*) { ++checks; };
  loaded.SetChecked(7);
  EXPECT_EQ(checks, 0);

  bytes.resize(bytes.size() - 10);
  TMemoryStream cut(bytes.data(), bytes.size());
  loaded.LoadFromStream(&cut);
  EXPECT_FALSE(loaded.IsChecked());
  EXPECT_FALSE(loaded.IsLocked());
  EXPECT_EQ(loaded.ClickMarker(), 0);
}

// A caption longer than a page is drawn whole by the first update: no
// typing and no wait for a click at a full page.
TEST(ButtonCaption, IsDrawnWholeAtOnceWithoutPageWaits) {
  test::TRecordingGlyphs glyphs;
  TButtonLib button(nullptr);
  button.SetGlyphs(&glyphs);
  button.SetTextAreaSize(160, 64);
  button.EnableNow();
  button.AddText(test::Sjis("あいうえおかきくけこ"));
  button.Update(0, 0);
  EXPECT_EQ(glyphs.Draws.size(), 10u);
  EXPECT_EQ(button.GetState(), msIdle);
}

// A new button is in the state a reset gives it: what it saves, and how it
// types a caption afterwards.
TEST(ButtonCaption, ANewButtonIsInTheStateAResetGives) {
  TButtonLib fresh(nullptr), reset(nullptr);
  reset.SetTextAreaSize(40, 20);
  reset.AddText("old");
  reset.SetChecked(1);
  reset.ResetButton();
  test::ExpectSameWindowState(fresh, reset);
}

}  // namespace
}  // namespace kiv
