// Whether the widgets would change in frames without input: moves, fades,
// animations that are still playing or play for ever, typing and fading
// text keep them from resting.
#include <gtest/gtest.h>

#include "ImageLibFixture.h"
#include "MessageLibFixture.h"
#include "foundation/SystemConfigLib.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "objects/widgets/ButtonLib.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/MessageLib.h"

namespace kiv {
namespace {

using test::Key;
using test::TAnimationSpec;
using test::TLayerSpec;

// One layer of two keys, 0 and 300 ms, that ends as Last says.
test::TBytes TwoKeyAnimation(const std::function<void(TABMPKey& Last)>& Last) {
  // The layer runs from x 0 to x 20 over 300 ms, with the first key's GeometryMode set to 1. Last
  // edits only the last key before the layer is stored, so each case changes just how the layer
  // ends and leaves the start the same.
  TAnimationSpec spec;
  spec.Width = 16;
  spec.Height = 16;
  TLayerSpec layer;
  TABMPKey first = Key(0, 2), last = Key(300, 2);
  first.Blend = last.Blend = 1;
  first.GeometryMode = 1;
  last.X = 20;
  Last(last);
  layer.Keys = {first, last};
  spec.Motions.push_back({"normal", {layer}});
  spec.Images.push_back({10, "img0", "", 3, test::SolidPng(16, 16, 0xFF0000)});
  return test::AnimationBytes(spec);
}

TEST(ImageRest, AStillPictureRestsOnceItsMoveAndFadeAreDone) {
  TImageLib w;
  ASSERT_TRUE(w.LoadImage("rect,0,0,20,20,$ff00ff00"));
  w.EnableNow();
  // An enabled plain rectangle with no move or fade pending rests after a single update.
  w.Update(0, 25);
  EXPECT_TRUE(w.AtRest());
  w.FadeTo(128, 200);
  EXPECT_FALSE(w.AtRest());
  // At 199 of the fade's 200 ms the fade is still running; the 200th millisecond ends it.
  w.Update(0, 199);
  EXPECT_FALSE(w.AtRest());
  w.Update(0, 1);
  EXPECT_TRUE(w.AtRest());
  w.MoveTo(50, 10, 0, 100, 100, 0, 300);
  EXPECT_FALSE(w.AtRest());
  w.Update(0, 300);
  EXPECT_TRUE(w.AtRest());
  // Sound sync alone keeps the widget awake, even with no move, fade or animation pending.
  w.SetSoundSync(true, 0, 0);
  EXPECT_FALSE(w.AtRest());
}

TEST(ImageRest, AnAnimationRestsOnlyWhenItsKeysHoldStill) {
  const struct {
    const char* what;
    std::function<void(TABMPKey&)> last;
    bool restsBefore, restsAfter;  // before and after the last key's time
  } cases[] = {
      {"plays once", [](TABMPKey&) {}, false, true},
      {"loops moving", [](TABMPKey& k) { k.Action = 1; }, false, false},
      {"loops holding still", [](TABMPKey& k) { k.Action = 1, k.X = 0; }, true, true},
      {"changes motion", [](TABMPKey& k) { k.Action = 5; }, false, false},
      {"shakes at its end", [](TABMPKey& k) { k.GeometryMode = 6; }, false, false},
      {"fades its colour with a shake", [](TABMPKey& k) { k.ColorMode = 6; }, false, false},
      {"leaves an afterimage", [](TABMPKey& k) { k.Kind = 5; }, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TMemoryGameFiles files;
    files.Add("anim.b", TwoKeyAnimation(c.last));
    TImageLib w;
    ASSERT_TRUE(w.LoadImage("anim.b"));
    w.EnableNow();
    // At 100 ms the layer is between its two keys; the next 1000 ms takes every case past the last
    // key at 300 ms.
    w.Update(0, 100);
    EXPECT_EQ(w.AtRest(), c.restsBefore);
    w.Update(0, 1000);
    EXPECT_EQ(w.AtRest(), c.restsAfter);
    // A hidden widget's animation does not move on.
    w.DisableNow();
    // This holds for every case, including those that never rest while shown.
    EXPECT_TRUE(w.AtRest());
  }
}

TEST(ImageRest, AStillPictureFileRests) {
  test::TMemoryGameFiles files;
  files.Add("still.png", test::SolidPng(8, 8, 0x00FF00));
  TImageLib w;
  ASSERT_TRUE(w.LoadImage("still.png"));
  w.EnableNow();
  for (int i = 0; i < 3; ++i) {
    // Each update of 400 ms passes the picture's whole loop, and it still counts as resting.
    w.Update(0, 400);
    EXPECT_TRUE(w.AtRest()) << "through its loop, " << i;
  }
}

class MessageRest : public ::testing::Test {
 protected:
  // SystemSettings is global state, so each test gets back the copy taken in SetUp and its changes
  // do not reach other tests.
  void SetUp() override { saved_ = SystemSettings; }
  void TearDown() override { SystemSettings = saved_; }
  test::TRecordingGlyphs glyphs;

 private:
  TSystemData saved_;
};

TEST_F(MessageRest, TypingOrFadingTextKeepsTheWindowAwake) {
  auto w = test::MakeWindow(glyphs);
  w->Update(0, 25);
  EXPECT_TRUE(w->AtRest());
  w->AddText(test::Sjis("あいうえおかきく"));
  EXPECT_FALSE(w->AtRest());
  // 5000 ms is enough to type the eight characters until the page is full.
  w->Update(0, 5000);
  ASSERT_EQ(w->GetState(), msWaitingFull);
  EXPECT_TRUE(w->AtRest()) << "a full page waits for a click";
  w->Click(1);
  w->Update(0, 5000);
  ASSERT_EQ(w->GetState(), msIdle);
  EXPECT_TRUE(w->AtRest());
  // With a fade time set, Disable starts a 500 ms fade, so the window is awake until an update of
  // at least that length has passed.
  w->SetFadeTime(500);
  w->Disable();
  EXPECT_FALSE(w->AtRest());
  w->Update(0, 1000);
  EXPECT_TRUE(w->AtRest());
}

TEST_F(MessageRest, AButtonRestsOnceItsClickMarkerRanOut) {
  TButtonLib b;
  b.EnableNow();
  b.Update(0, 25);
  EXPECT_TRUE(b.AtRest());
  // A marker of 2 counts down once per update, so two updates bring it to 0 and let the button
  // rest.
  b.SetClickMarker(2);
  EXPECT_FALSE(b.AtRest());
  b.Update(0, 25);
  b.Update(0, 25);
  EXPECT_TRUE(b.AtRest());
}

}  // namespace
}  // namespace kiv
