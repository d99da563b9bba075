// The object manager: unique names under any letter case and the name
// cache, the top-first order, layer sets, the camera mapping of pointer
// points, the pointer and click walks with mouse-opaque objects, and the
// hit query.
#include "objects/manager/uKivObjectManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "objects/types/KivObjectDataImage.h"
#include "objects/types/KivObjectDataMessage.h"
#include "objects/widgets/ImageLib.h"

namespace kiv {
namespace {

// An object of a chosen layer and priority that is hit inside a rectangle
// and records what the manager hands it.
class TFakeObject : public TKivObjectDataCustom {
 public:
  // The priority is a public field, so a test can change it after the object is in the manager.
  // The layer defaults to 1.
  TFakeObject(std::string name, int32_t priority, uint8_t layer = 1)
      : TKivObjectDataCustom(std::move(name), 6, layer), Priority(priority) {}

  // Reads the field on every call, so a change counts only when the manager next asks for
  // priorities.
  int32_t GetPriority() override { return Priority; }
  bool IsMouseOpaque() override { return Opaque; }
  // The rectangle is half-open: with the defaults 0..100, x = 99 hits and x = 100 misses. The
  // leading argument is ignored.
  bool HitTest(int32_t, int32_t x, int32_t y) override {
    return x >= Left && x < Right && y >= Top && y < Bottom;
  }
  void MouseInput(int32_t, uint8_t, int32_t x, int32_t y) override {
    MouseX = x;
    MouseY = y;
  }
  // Records the point and counts the call every time, even when the click is not claimed. This is
  // how tests see which point reached an object below an opaque one. A claim needs both
  // TakesClicks and a hit.
  bool Click(int32_t, int32_t x, int32_t y) override {
    ClickX = x;
    ClickY = y;
    ++Clicks;
    return TakesClicks && HitTest(0, x, y);
  }
  void Update(int32_t, int32_t) override { ++Updates; }
  // Stores TransformX as it is while drawing, so a test can compare the camera used for drawing
  // with the one the object holds afterwards.
  void Draw(TARGB8888CellDraw*, int32_t) override {
    ++Draws;
    DrawnAtX = TransformX;
  }

  int32_t Priority;
  bool Opaque = false;
  bool TakesClicks = false;
  // The default rectangle covers every point the tests use below 100 on each axis.
  int32_t Left = 0, Top = 0, Right = 100, Bottom = 100;
  // The -1 values remain until the manager passes a point.
  int32_t MouseX = -1, MouseY = -1, ClickX = -1, ClickY = -1;
  int32_t Clicks = 0, Updates = 0, Draws = 0;
  float DrawnAtX = -1;
};

// Pins the screen at 800 x 600 because the camera mapping turns about the screen centre (400,
// 300). SystemSettings is global, so TearDown puts the old size back for other tests.
class ObjectManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedWidth_ = SystemSettings.ScreenWidth;
    savedHeight_ = SystemSettings.ScreenHeight;
    SystemSettings.ScreenWidth = 800;
    SystemSettings.ScreenHeight = 600;
  }
  void TearDown() override {
    SystemSettings.ScreenWidth = savedWidth_;
    SystemSettings.ScreenHeight = savedHeight_;
  }
  // Returns the raw pointer after ownership moves into the manager. A rejected Add fails the test
  // through EXPECT_TRUE rather than stopping it.
  TFakeObject* Add(const std::string& name, int32_t priority, uint8_t layer = 1) {
    auto object = std::make_unique<TFakeObject>(name, priority, layer);
    TFakeObject* raw = object.get();
    EXPECT_TRUE(manager.Add(std::move(object)));
    return raw;
  }
  // Turns UpdateOrder's indices into names, so order checks can compare readable lists.
  std::vector<std::string> TopFirst() {
    std::vector<std::string> names;
    for (int32_t index : manager.UpdateOrder()) names.push_back(manager.Item(index)->Name());
    return names;
  }

  TKivObjectManager manager{nullptr, nullptr};

 private:
  int32_t savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(ObjectManagerTest, NamesAreUniqueUnderAnyLetterCaseAndARemovedNameIsNeverFoundAgain) {
  TFakeObject* img = Add("img", 0);
  TFakeObject* second = Add("second", 0);
  TFakeObject* third = Add("third", 0);
  // Rejected because it differs from "img" only by letter case. The count stays 3.
  EXPECT_FALSE(manager.Add(std::make_unique<TFakeObject>("Img", 0))) << "the same name in other letters";
  EXPECT_FALSE(manager.Add(nullptr));
  EXPECT_EQ(manager.Count(), 3);
  EXPECT_EQ(manager.FindByName("IMG"), img);
  EXPECT_EQ(manager.FindByName("img"), img) << "from the cache";
  EXPECT_EQ(manager.FindByName(""), nullptr);
  // Indices start at zero in the order of adding, so "third" is 2.
  EXPECT_EQ(manager.IndexOfName("Third"), 2);
  EXPECT_EQ(manager.FindByName("third"), third);

  // Removing the first object shifts the others: cached lookups must still
  // answer the right objects, and the removed name nothing.
  EXPECT_TRUE(manager.Remove("iMg"));
  // The name is already gone, so a second removal fails.
  EXPECT_FALSE(manager.Remove("img"));
  EXPECT_EQ(manager.FindByName("img"), nullptr);
  EXPECT_EQ(manager.FindByName("third"), third);
  EXPECT_EQ(manager.FindByName("second"), second);
  // Removing index 0 moved "third" from 2 to 1. The cache must not hand back the old index.
  EXPECT_EQ(manager.IndexOfName("third"), 1);
  EXPECT_TRUE(manager.Add(std::make_unique<TFakeObject>("IMG", 0))) << "the name is free again";

  // More names than the cache holds.
  for (int i = 0; i < 40; ++i) Add("n" + std::to_string(i), 0);
  // Looks up in reverse order with capital N, so every hit needs case folding as well as the right
  // object.
  for (int i = 39; i >= 0; --i)
    EXPECT_EQ(manager.FindByName("N" + std::to_string(i))->Name(), "n" + std::to_string(i));
  // Clear must also empty the cache: "n3" was found a moment ago.
  manager.Clear();
  EXPECT_EQ(manager.FindByName("n3"), nullptr);
}

TEST_F(ObjectManagerTest, RemovalsAnywhereKeepEveryOtherNameOnItsObject) {
  // Removes Obj0, Obj3 … Obj27 (10 objects), then obj29, which leaves 19. Re-adding obj0 at the
  // end makes 20.
  for (int i = 0; i < 30; ++i) Add("Obj" + std::to_string(i), 0);
  for (int i = 0; i < 30; i += 3) EXPECT_TRUE(manager.Remove("OBJ" + std::to_string(i)));
  EXPECT_TRUE(manager.Remove("obj29")) << "the last one";
  Add("obj0", 0);
  std::vector<std::string> left;
  for (int32_t i = 0; i < manager.Count(); ++i) left.push_back(manager.Item(i)->Name());
  for (int32_t i = 0; i < manager.Count(); ++i) {
    EXPECT_EQ(manager.IndexOfName(left[size_t(i)]), i) << left[size_t(i)];
    EXPECT_EQ(manager.FindByName(left[size_t(i)]), manager.Item(i));
  }
  // Starts at 3 because obj0 was added again.
  for (int i = 3; i < 30; i += 3) EXPECT_EQ(manager.FindByName("obj" + std::to_string(i)), nullptr) << i;
  EXPECT_EQ(manager.FindByName("obj29"), nullptr);
}

// Full-width capitals are letters of their own under the plain case mode and
// the same letters as the small ones under the other. An object keeps the
// hash of its name as lowered when it was made, so one made under the other
// mode is not found by a name that lowers differently now.
TEST_F(ObjectManagerTest, LookupsFollowTheCaseModeInForce) {
  // The mode is global, so it is saved here and restored at the end of the test.
  const bool savedMode = SjisLowerCaseMode;
  const std::string capitalB =
                        "\x82\x60"
                        "b",
                    smallB =
                        "\x82\x81"
                        "b",
                    capitalC = "\x82\x62", smallC = "\x82\x83";
  // Under true, the capital and small two-byte letters stay distinct, while ASCII letters still
  // fold, as "B" finding the capital shows.
  SjisLowerCaseMode = true;
  TFakeObject* capital = Add(capitalB, 0);
  EXPECT_EQ(manager.FindByName("\x82\x60"
                               "B"),
            capital);
  EXPECT_EQ(manager.FindByName(smallB), nullptr);
  TFakeObject* small = Add(smallB, 0);

  SjisLowerCaseMode = false;
  // Under false both spellings fold to one name. The capital object's stored hash was made under
  // true, so only the small object answers.
  EXPECT_EQ(manager.FindByName(smallB), small) << "the first object keeps another hash";
  EXPECT_EQ(manager.FindByName(capitalB), small);
  TFakeObject* c = Add(capitalC, 0);
  EXPECT_EQ(manager.FindByName(smallC), c);
  // Under false, capitalB lowers to the small object's name, so the small object is removed and
  // the capital one stays.
  EXPECT_TRUE(manager.Remove(capitalB));
  EXPECT_EQ(manager.FindByName(smallB), nullptr) << "the object left was made under the other mode";
  // The capital object is at 0 and the C object at 1.
  EXPECT_EQ(manager.IndexOfName(capitalC), 1);

  SjisLowerCaseMode = true;
  // Back under true, the capital object's stored hash matches again.
  EXPECT_EQ(manager.FindByName(capitalB), capital);
  EXPECT_EQ(manager.FindByName(smallB), nullptr);
  EXPECT_EQ(manager.FindByName(smallC), nullptr);
  // The C object's hash was made under false, so even its own spelling misses now.
  EXPECT_EQ(manager.FindByName(capitalC), nullptr) << "made under the other mode";
  SjisLowerCaseMode = savedMode;
}

TEST_F(ObjectManagerTest, TopFirstOrderIsByPriorityWithTiesToTheLaterObject) {
  Add("A", 0);
  Add("B", 0);
  EXPECT_EQ(TopFirst(), (std::vector<std::string>{"B", "A"}));
  Add("C", 0);
  // Checks the order after adding a third object of equal priority.
  EXPECT_EQ(TopFirst(), (std::vector<std::string>{"C", "A", "B"}));
  manager.Clear();
  Add("low", -5);
  TFakeObject* mid = Add("mid", 10);
  Add("high", 2000);
  Add("mid2", 10);
  // high (2000) comes first. mid2 beats mid on the 10-10 tie because it was added later. low (-5)
  // comes last.
  EXPECT_EQ(TopFirst(), (std::vector<std::string>{"high", "mid2", "mid", "low"}));
  // A changed priority counts after the next update marks the order stale.
  mid->Priority = 3000;
  // The layer mask 0xFFFF lets every layer take part. The update marks the order stale, so mid's
  // new 3000 puts it on top.
  manager.UpdateAll(1, 16, 0xFFFF);
  EXPECT_EQ(TopFirst().front(), "mid");
  manager.Remove("high");
  EXPECT_EQ(TopFirst().size(), 3u);
}

TEST_F(ObjectManagerTest, LayerSetsAndScreenFixedObjects) {
  TFakeObject* world = Add("world", 999, 1);
  // Priority 1000 puts "fixed" in the screen-fixed range, as the mapping cases below treat it.
  // "world" at 999 stays in the world.
  TFakeObject* fixed = Add("fixed", 1000, 1);
  TFakeObject* message = Add("message", 0, 2);
  TFakeObject* outside = Add("outside", 0, 12);
  manager.SetCamera(50, 0, 1, 1, 0);
  manager.UpdateAll(1, 16, kLayersScene);
  // Only layers 1 and 2 were updated. Layer 12 lies outside kLayersScene.
  EXPECT_EQ(world->Updates + fixed->Updates + message->Updates, 3);
  EXPECT_EQ(outside->Updates, 0);

  manager.Draw(nullptr, -1, false, kLayersScene);
  EXPECT_EQ(world->Draws, 1);
  EXPECT_EQ(fixed->Draws, 0) << "fixed objects only with drawFixed";
  // The world object is drawn with the camera's x of 50.
  EXPECT_EQ(world->DrawnAtX, 50.0f);
  // 1 << 1 selects layer 1 alone, with fixed objects allowed. message stays at its first draw.
  manager.Draw(nullptr, -1, true, 1 << 1);
  EXPECT_EQ(fixed->Draws, 1);
  EXPECT_EQ(fixed->DrawnAtX, 0.0f) << "drawn without the camera";
  EXPECT_EQ(fixed->TransformX, 50.0f) << "and given the camera back";
  EXPECT_EQ(message->Draws, 1) << "layer 2 was not in the second set";
}

TEST_F(ObjectManagerTest, ScreenPointsMapThroughTheObjectsCamera) {
  struct TCase {
    const char* what;
    float camX, camY, zoomX, zoomY, angle;
    int32_t priority;
    float x, y, wantX, wantY;
  };
  // Screen 800 x 600: the centre is (400, 300).
  const TCase cases[] = {
      {"identity", 0, 0, 1, 1, 0, 0, 10, 20, 10, 20},
      {"moved camera", 30, -40, 1, 1, 0, 0, 10, 20, 40, -20},
      {"zoom 2 about the centre", 0, 0, 2, 2, 0, 0, 500, 200, 450, 250},
      {"zoom 0 counts as 0.001", 0, 0, 0, 0, 0, 0, 401, 300, 1400, 300},
      {"negative zoom too", 0, 0, -1, 1, 0, 0, 401, 300, 1400, 300},
      {"whole turns do not rotate", 0, 0, 1, 1, 2.0f, 0, 410, 300, 410, 300},
      {"a quarter turn", 0, 0, 1, 1, 0.25f, 0, 410, 300, 400, 290},
      {"fixed objects ignore the camera", 30, 40, 2, 2, 0.25f, 1000, 10, 20, 10, 20},
  };
  for (const TCase& c : cases) {
    // Each case uses an object that is not in the manager. ScreenToObject needs only the object's
    // own transform.
    TFakeObject object("o", c.priority);
    object.SetTransform(c.camX, c.camY, c.zoomX, c.zoomY, c.angle);
    float x = 0, y = 0;
    manager.ScreenToObject(object, c.x, c.y, x, y);
    EXPECT_NEAR(x, c.wantX, 0.01f) << c.what;
    EXPECT_NEAR(y, c.wantY, 0.01f) << c.what;
  }
}

TEST_F(ObjectManagerTest, AMouseOpaqueObjectHidesThePointerFromTheObjectsBelow) {
  manager.SetCamera(100, 0, 1, 1, 0);
  TFakeObject* image = Add("image", 0);
  image->Right = 1000;
  // Priority 1500 makes the button screen-fixed. Its rectangle is 0..50 wide, while the image
  // spans 0..1000.
  TFakeObject* button = Add("button", 1500);
  button->Opaque = true;
  button->Right = 50;
  manager.UpdateAll(1, 0, 0xFFFF);  // hands the objects the camera

  manager.DispatchMouse(1, 0, 10, 10, 0xFFFF);
  EXPECT_EQ(button->MouseX, 10) << "a fixed object sees the screen point";
  // Under the opaque button, the image is given 65536 on each axis, plus the camera's 100 on x.
  EXPECT_EQ(image->MouseX, 65536 + 100) << "the far point through the camera";
  EXPECT_EQ(image->MouseY, 65536);

  manager.DispatchMouse(1, 0, 60, 10, 0xFFFF);
  EXPECT_EQ(button->MouseX, 60);
  // x = 60 is beside the button, so the image gets 60 + 100.
  EXPECT_EQ(image->MouseX, 160) << "beside the button the real point, through the camera";

  button->Opaque = false;
  manager.DispatchMouse(1, 0, 10, 10, 0xFFFF);
  // Once the button is no longer opaque, the real point passes through: 10 + 100.
  EXPECT_EQ(image->MouseX, 110);
}

TEST_F(ObjectManagerTest, ClickAtWalksTopFirstAndStopsOnlyAtMouseOpaqueObjects) {
  TFakeObject* lower = Add("lower", 5, 3);
  TFakeObject* upper = Add("upper", 10, 3);
  lower->TakesClicks = upper->TakesClicks = true;
  // The walk goes top-first, upper then lower. Both claim the click, and the later claimer is the
  // result.
  EXPECT_EQ(manager.ClickAt(1, 20, 20, kLayersButtons), lower) << "the last taker in the walk";
  EXPECT_EQ(upper->Clicks, 1);

  upper->Opaque = true;
  EXPECT_EQ(manager.ClickAt(1, 20, 20, kLayersButtons), upper);
  // The walk still reached lower, but with the far point instead of (20, 20).
  EXPECT_EQ(lower->ClickX, 65536) << "below an opaque hit object the click is at the far point";
  // x = 200 misses both rectangles, so nothing claims the click.
  EXPECT_EQ(manager.ClickAt(1, 200, 20, kLayersButtons), nullptr);
  EXPECT_EQ(lower->ClickX, 200) << "off the opaque object the point goes through";
  EXPECT_EQ(manager.ClickAt(1, 20, 20, kLayersMessages), nullptr) << "no object of the set";
}

TEST_F(ObjectManagerTest, AMessageWindowIsNeverTheResultOfAClick) {
  auto message = std::make_unique<TKivObjectDataMessage>("win");
  message->Initialize();
  ASSERT_TRUE(manager.Add(std::move(message)));
  TFakeObject* below = Add("below", -100, 2);
  below->TakesClicks = true;
  // The message window is in the set and above the object, yet the result is the object below it.
  EXPECT_EQ(manager.ClickAt(-1, 5, 5, kLayersMessages), below);
  manager.Remove("below");
  EXPECT_EQ(manager.ClickAt(-1, 5, 5, kLayersMessages), nullptr);
}

TEST_F(ObjectManagerTest, ObjectsAtAPointGoTopFirstDownToTheFirstMouseOpaqueOne) {
  TFakeObject* bottom = Add("bottom", 1);
  TFakeObject* middle = Add("middle", 2);
  // Left 500 against Right 100 leaves an empty rectangle, so top is never hit.
  Add("top", 3)->Left = 500;  // not under the point
  // Layer 7 is outside the mask 1 << 1.
  Add("system", 4, 7);        // not in the set
  EXPECT_EQ(manager.GetObjectsAt(1, 10, 10, 1 << 1), (std::vector<TKivObjectDataCustom*>{middle, bottom}));
  middle->Opaque = true;
  // The opaque middle ends the list, so bottom is left out.
  EXPECT_EQ(manager.GetObjectsAt(1, 10, 10, 1 << 1), (std::vector<TKivObjectDataCustom*>{middle}));
  EXPECT_TRUE(manager.GetObjectsAt(1, 700, 10, 1 << 1).empty());
  EXPECT_TRUE(manager.HitTestObject(*bottom, 1, 10, 10));
  bottom->SetTransform(-50, 0, 1, 1, 0);
  // The camera of -50 maps x = 10 to -40, which lies left of Left = 0.
  EXPECT_FALSE(manager.HitTestObject(*bottom, 1, 10, 10)) << "mapped through its camera to x -40";
}

// Image objects whose widgets give navigation points: the click point is
// the widget's position plus (1, 1).
class NavigationTest : public ObjectManagerTest {
 protected:
  TImageLib& AddPoint(const std::string& name, int32_t x, int32_t y, int32_t tab = 0) {
    auto object = std::make_unique<TKivObjectDataImage>(name);
    TImageLib& widget = *object->Widget();
    // With the widget at (x-1, y-1) and a click point of (1, 1), the navigation point lands
    // exactly on (x, y).
    widget.MoveTo(x - 1, y - 1, 0, 100, 100, 0, 0);
    widget.SetClickPoint(1, 1);
    widget.SetInputMask(1);
    widget.SetTabNumber(tab);
    widget.EnableNow();
    widget.Update(1, 0);
    EXPECT_TRUE(manager.Add(std::move(object)));
    return widget;
  }
  std::pair<int32_t, int32_t> Pad(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    int32_t px = 0, py = 0;
    // Passes the 800 x 600 screen. The pointer is returned unchanged when no point is chosen.
    manager.NavigatePad(x, y, dx, dy, 800, 600, 1, px, py);
    return {px, py};
  }
  std::pair<int32_t, int32_t> Tab(int32_t x, int32_t y, int32_t step) {
    int32_t px = 0, py = 0;
    manager.NavigateTab(x, y, step, 800, 600, 1, px, py);
    return {px, py};
  }
  using P = std::pair<int32_t, int32_t>;
};

TEST_F(NavigationTest, PadNavigationWeighsDistanceAlongAndAcrossTheDirection) {
  EXPECT_EQ(Pad(100, 100, 1, 0), P(100, 100)) << "no points";
  AddPoint("c", 200, 130);
  AddPoint("d", 130, 160);
  AddPoint("behind", 50, 100);
  AddPoint("outside", 900, 100);
  // Going right from (100, 100): c scores 100 + 10·30 = 400 and d scores 30 + 10·60 = 630.
  // "behind" lies the wrong way, and "outside" is beyond the 800-pixel screen.
  EXPECT_EQ(Pad(100, 100, 1, 0), P(200, 130)) << "weights 1 along, 10 across";
  manager.SetNavigationWeights(10, 1);
  // With the weights swapped: c scores 10·100 + 30 = 1030, d scores 10·30 + 60 = 360.
  EXPECT_EQ(Pad(100, 100, 1, 0), P(130, 160));
  manager.SetNavigationWeights(1, 10);
  AddPoint("aligned", 260, 101);
  // aligned scores 160 + 10·1 = 170, below c's 400.
  EXPECT_EQ(Pad(100, 100, 1, 0), P(260, 101)) << "a point in line wins by its short score";
  EXPECT_EQ(Pad(100, 100, -1, 0), P(50, 100));
  // Nothing ahead: the nearest point overall, unless the pointer is near it.
  EXPECT_EQ(Pad(130, 300, 0, 1), P(130, 160));
  EXPECT_EQ(Pad(52, 100, -1, 0), P(52, 100)) << "on the leftmost point, nearer than 50";
  manager.Item(manager.IndexOfName("d"))->ImageWidget()->DisableNow();
  // With d gone, the nearest point to (130, 300) is c at about 184 pixels.
  EXPECT_EQ(Pad(130, 300, 0, 1), P(200, 130)) << "a disabled widget gives no point";
}

TEST_F(NavigationTest, AClickPointPastTheEndOfTheRangeWrapsAndLiesOffTheScreen) {
  AddPoint("c", 200, 130);
  // At the right end of the range: its click point wraps to the far left.
  TImageLib& far = AddPoint("far", INT32_MAX - 1, 100);
  // far sits at x = INT32_MAX - 2, so its click point of 10 takes the sum past INT32_MAX. low sits
  // at INT32_MIN + 1 and goes past INT32_MIN with -10.
  far.SetClickPoint(10, 1);
  TImageLib& low = AddPoint("low", 300, INT32_MIN + 2);
  low.SetClickPoint(1, -10);
  ASSERT_EQ(int64_t{far.State().X} + far.State().ClickX, int64_t{INT32_MAX} + 8);
  ASSERT_EQ(int64_t{low.State().Y} + low.State().ClickY, int64_t{INT32_MIN} - 9);
  EXPECT_EQ(Pad(100, 100, 1, 0), P(200, 130));
  EXPECT_EQ(Pad(100, 100, 0, 1), P(200, 130));
}

TEST_F(NavigationTest, TabNavigationByNumberAndByHundreds) {
  AddPoint("b1", 10, 10, 101);
  AddPoint("b2", 20, 10, 102);
  AddPoint("c1", 30, 10, 201);
  AddPoint("a", 40, 10, 5);
  AddPoint("b0", 50, 10, 101);  // equal numbers keep list order: after b1
  // Tab order: a(5) b1(101) b0(101) b2(102) c1(201).
  EXPECT_EQ(Tab(10, 10, 1), P(50, 10));
  EXPECT_EQ(Tab(10, 11, -1), P(40, 10));
  EXPECT_EQ(Tab(30, 10, 1), P(40, 10)) << "wraps round";
  // b2 is in hundred 1, so +100 goes to the first point of hundred 2, c1.
  EXPECT_EQ(Tab(20, 10, 100), P(30, 10));
  EXPECT_EQ(Tab(30, 10, -100), P(10, 10)) << "the first point of the hundred before";
  // Past hundred 2 the step wraps to hundred 0.
  EXPECT_EQ(Tab(30, 10, 100), P(40, 10)) << "wraps to the hundred of a";
  EXPECT_EQ(Tab(50, 10, -100), P(40, 10));
  EXPECT_EQ(Tab(31, 40, 1), P(30, 10)) << "off every point: the nearest one";
  // c1 is 30.15 away and a is 30.8. Both are 30 whole pixels, so a, first in tab order (5), wins.
  EXPECT_EQ(Tab(33, 40, 1), P(40, 10)) << "equally near (30 whole pixels): the first in tab order";
}

TEST_F(NavigationTest, TabByHundredsInOneHundredStepsByOne) {
  AddPoint("x", 10, 10, 101);
  AddPoint("y", 20, 10, 150);
  // Both points are in hundred 1, so +100 and -100 each act as one step, and -100 wraps back to y.
  EXPECT_EQ(Tab(10, 10, 100), P(20, 10));
  EXPECT_EQ(Tab(10, 10, -100), P(20, 10));
  manager.Remove("y");
  EXPECT_EQ(Tab(500, 500, 1), P(10, 10)) << "a single point is the nearest one";
}

}  // namespace
}  // namespace kiv
