#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/uMisc_Math.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/clock.h"
#include "sound/support/SoundChannelFixtures.h"
#include "sound/support/WaveWriter.h"
#include "sound/uSoundLib.h"
#include "support/fakes/test_clock.h"
#include "support/writers/AnimationFileWriter.h"
#include "support/writers/PngWriter.h"

namespace kiv {
namespace {

// The first layer of motion Motion, with keys at Times (drawn as kind 6).
TABMPLayer10& Layer(TAnimationBMP& Player, int32_t Motion, int32_t Index,
                    std::initializer_list<int32_t> Times) {
  auto& data = *Player.Data();
  if (data.MotionCount() <= Motion) data.SetMotionCount(Motion + 1);
  TABMPMotion10& motion = *data.Motions[size_t(Motion)];
  if (motion.LayerCount() <= Index) motion.SetLayerCount(Index + 1);
  TABMPLayer10& layer = *motion.Layers[size_t(Index)];
  layer.Keys.clear();
  for (int32_t time : Times) {
    TABMPKey key;
    key.Time = time;
    layer.Keys.push_back(key);
  }
  return layer;
}

// Motion 0 started and updated once, then drawn at (At, At) into a
// compositor of Size x Size.
void StartAndDraw(TAnimationBMP& Player, TARGB8888CellDraw& Out, int32_t Size, float At) {
  Player.SetMotion(0);
  Player.Step(0, false, 0);
  Out.SetSize(Size, Size);
  Player.DrawAt(&Out, 255, At, At, 0, 0xFFFFFF, 0);
}

void Action(TABMPKey& Key, uint8_t Action, uint8_t A1 = 0) {
  Key.Action = Action;
  Key.Arguments[0] = A1;
}

TEST(AnimationPlayer, ClocksAdvanceInSlicesOfFiftyMs) {
  // A key at 40 ms that jumps back to key 0 on every step shows each slice:
  // 50, 50, 20 ms end at 0; one step of 120 ms would end held at 40.
  struct TCase {
    float Speed, Elapsed, Jumping, Plain;
  } cases[] = {{1.0f, 120, 0, 120}, {0.5f, 120, 20, 60}, {1.0f, 0, 0, 0}, {1.0f, -10, 0, 0}};
  for (const TCase& c : cases) {
    TAnimationBMP player;
    Action(Layer(player, 0, 0, {0, 40}).Keys[1], 1, 0);
    Layer(player, 0, 1, {0, 1000});
    player.SetMotion(0);
    player.Speed = c.Speed;
    player.Step(c.Elapsed, false, 0);
    EXPECT_FLOAT_EQ(player.LayerClock(0), c.Jumping) << c.Speed << " " << c.Elapsed;
    EXPECT_FLOAT_EQ(player.LayerClock(1), c.Plain) << c.Speed << " " << c.Elapsed;
  }
}

// Keys edited between two updates of a running player take effect at the
// next update: the end of the layer, the key in force and the hit area it
// records.
TEST(AnimationPlayer, KeysEditedBetweenUpdatesTakeEffect) {
  TAnimationBMP player;
  TABMPLayer10& layer = Layer(player, 0, 0, {0, 100, 200});
  layer.Keys[1].Kind = 6;
  player.SetMotion(0);
  player.Step(150, false, 0);
  ASSERT_EQ(player.HitAreas().Count(), 1);
  EXPECT_EQ(player.HitAreas()[0].Key, 1);
  // The layer now ends at 1000 ms, and its area key starts at 400 ms.
  layer.Keys.back().Time = 1000;
  layer.Keys[1].Time = 400;
  player.Step(100, false, 0);
  EXPECT_FLOAT_EQ(player.LayerClock(0), 250.0f);
  EXPECT_FALSE(player.MotionFinished());
  EXPECT_EQ(player.HitAreas().Count(), 0);
  player.Step(200, false, 0);
  ASSERT_EQ(player.HitAreas().Count(), 1);
  EXPECT_EQ(player.HitAreas()[0].Key, 1);
}

// The drawing after an update takes the keys that update found only while
// the layer's clock and keys are as they were: whatever changes them in
// between is drawn as it is at the drawing.
TEST(AnimationPlayer, DrawingSeesKeysAndClocksChangedAfterTheUpdate) {
  constexpr uint32_t kColours[] = {0x110000, 0x002200, 0x000033};
  struct TCase {
    const char* Change;
    std::function<void(TAnimationBMP&, TABMPLayer10&)> Make;
    uint32_t WantColour;  // 0: nothing drawn
  } cases[] = {
      {"nothing", [](TAnimationBMP&, TABMPLayer10&) {}, kColours[1]},
      {"key time", [](TAnimationBMP&, TABMPLayer10& L) { L.Keys[1].Time = 180; }, kColours[0]},
      {"keys replaced",
       [](TAnimationBMP&, TABMPLayer10& L) {
         std::vector<TABMPKey> keys(L.Keys.begin(), L.Keys.end());
         keys[2].Time = 120;
         L.Keys = std::move(keys);
       },
       kColours[2]},
      {"keys moved away",
       [](TAnimationBMP&, TABMPLayer10& L) {
         TABMPKeyList taken = std::move(L.Keys);
         EXPECT_EQ(taken.size(), 4u);
       },
       0},
      {"clock", [](TAnimationBMP& P, TABMPLayer10&) { P.SetLayerClock(0, 250); }, kColours[2]},
  };
  for (const TCase& c : cases) {
    TAnimationBMP player;
    TABMPLayer10& layer = Layer(player, 0, 0, {0, 100, 200, 1000});
    for (size_t k = 0; k < 3; ++k) {
      layer.Keys[k].Kind = 1;
      layer.Keys[k].MulColor = kColours[k];
    }
    player.SetMotion(0);
    player.Step(150, false, 0);
    c.Make(player, layer);
    TARGB8888CellDraw out;
    out.SetSize(200, 200);
    player.DrawAt(&out, 255, 0, 0, 0, 0xFFFFFF, 0);
    if (c.WantColour == 0) {
      EXPECT_EQ(out.CommandCount, 0) << c.Change;
      continue;
    }
    ASSERT_EQ(out.CommandCount, 1) << c.Change;
    EXPECT_EQ(out.Commands[0].MulColor, c.WantColour) << c.Change;
  }
}

TEST(AnimationPlayer, HugeOrInfiniteSpeedEndsTheUpdate) {
  for (float speed :
       {std::numeric_limits<float>::infinity(), 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
    TAnimationBMP player;
    Action(Layer(player, 0, 0, {0, 100}).Keys[1], 1, 0);
    player.SetMotion(0);
    player.Speed = speed;
    player.Step(16, false, 0);
    EXPECT_LE(player.LayerClock(0), 100.0f);
  }
}

TEST(AnimationPlayer, DelayHoldsTheClock) {
  TAnimationBMP player;
  Layer(player, 0, 0, {0, 1000});
  player.SetMotion(0);
  player.SetLayerDelay(0, 30);
  player.Step(50, false, 0);
  EXPECT_FLOAT_EQ(player.LayerClock(0), 20);
  EXPECT_FLOAT_EQ(player.LayerDelay(0), 0);
}

TEST(AnimationPlayer, JumpsLoopHoldAndStayWithinTheKeys) {
  struct TCase {
    uint8_t Target;  // key 1 jumps to this key
    float Elapsed;
    float Clock;
    bool Finished;
  } cases[] = {
      {0, 250, 50, false},     // 0..100 loops: 50, 100->0, 50, 100->0, 50
      {1, 600, 100, false},    // its own index: held at the key
      {200, 600, 1000, true},  // beyond the keys: the last key
  };
  for (const TCase& c : cases) {
    TAnimationBMP player;
    Action(Layer(player, 0, 0, {0, 100, 1000}).Keys[1], 1, c.Target);
    player.SetMotion(0);
    player.Step(c.Elapsed, false, 0);
    EXPECT_FLOAT_EQ(player.LayerClock(0), c.Clock) << int(c.Target);
    EXPECT_EQ(player.MotionFinished(), c.Finished);
  }
}

TEST(AnimationPlayer, EntryActionsRunOncePerReaching) {
  TAnimationBMP player;
  Action(Layer(player, 0, 0, {0, 100, 1000}).Keys[1], 10, 5);  // delay 50 ms
  player.SetMotion(0);
  player.Step(100, false, 0);
  EXPECT_FLOAT_EQ(player.LayerDelay(0), 50);
  player.Step(50, false, 0);  // the delay is spent, not set again
  EXPECT_FLOAT_EQ(player.LayerClock(0), 100);
  player.Step(30, false, 0);
  EXPECT_FLOAT_EQ(player.LayerClock(0), 130);
}

TEST(AnimationPlayer, KeysAtTheStartRunAfterSetMotionButNotAfterSnapshot) {
  for (bool snapshot : {false, true}) {
    TAnimationBMP player;
    Action(Layer(player, 0, 0, {0, 5000}).Keys[0], 6, 1);  // delay 1000 ms
    player.SetMotion(0);
    if (snapshot) player.SnapshotKeys();
    player.Step(10, false, 0);
    EXPECT_FLOAT_EQ(player.LayerDelay(0), snapshot ? 0 : 1000) << snapshot;
    EXPECT_FLOAT_EQ(player.LayerClock(0), 10) << snapshot;
  }
}

TEST(AnimationPlayer, MotionChangeResetsClocksAndSkipsLaterLayers) {
  TAnimationBMP player;
  Action(Layer(player, 0, 0, {0, 100, 1000}).Keys[1], 5, 1);
  // A later layer of the same step would end the motion; it is skipped.
  Action(Layer(player, 0, 1, {0, 100, 1000}).Keys[1], 7);
  Layer(player, 1, 0, {0, 1000});
  Layer(player, 1, 1, {0, 1000});
  player.SetMotion(0);
  player.Step(120, false, 0);
  EXPECT_EQ(player.CurrentMotion(), 1);
  EXPECT_FLOAT_EQ(player.LayerClock(0), 20);
  EXPECT_FLOAT_EQ(player.LayerClock(1), 20);
}

TEST(AnimationPlayer, EndActionFinishesTheMotion) {
  TAnimationBMP player;
  Action(Layer(player, 0, 0, {0, 100, 1000}).Keys[1], 7);
  Layer(player, 0, 1, {0, 3000});
  player.SetMotion(0);
  player.Step(120, false, 0);
  EXPECT_TRUE(player.MotionFinished());
  EXPECT_FLOAT_EQ(player.LayerClock(1), 3000);
}

TEST(AnimationPlayer, MotionsByName) {
  TAnimationBMP player;
  player.Data()->SetMotionCount(2);
  player.Data()->Motions[1]->MotionName = "*OnMouse";
  EXPECT_EQ(player.FindMotion("*onmouse"), 1);
  EXPECT_EQ(player.FindMotion("none"), -1);
  std::string name = "kept";
  player.GetMotionName(5, name);
  EXPECT_EQ(name, "kept");
  player.SetMotion(1);
  player.SetMotion(7);
  EXPECT_EQ(player.CurrentMotion(), 1);
}

TEST(AnimationPlayer, DrawingQueuesTheStillRectangleAndNeverMovesAClock) {
  struct TCase {
    int32_t Opacity, Blend;
    int32_t WantOpacity;
    uint32_t WantMode;
  } cases[] = {{255, 0, 0x80, 2}, {128, 0, 0x80 * 128 / 255, 2}, {255, 3, 0x80, 4}};
  for (const TCase& c : cases) {
    TAnimationBMP player;
    player.SetStillRect(10, 20, 110, 70, 0x80FF0000u);
    player.SetMotion(0);
    player.Step(300, false, 0);
    TARGB8888CellDraw out;
    out.SetSize(200, 200);
    player.DrawEx(&out, c.Opacity, 5, 5, 0, -1, 0xFFFFFF, 0, 1.0f, 1.0f, 0, c.Blend);
    EXPECT_FLOAT_EQ(player.LayerClock(0), 300);
    ASSERT_EQ(out.CommandCount, 1);
    const TCellDrawCommand& cmd = out.Commands[0];
    EXPECT_EQ(cmd.Image1, nullptr);
    EXPECT_EQ(cmd.MulColor, 0xFF0000u);
    EXPECT_EQ(cmd.Opacity, c.WantOpacity);
    EXPECT_EQ(cmd.Mode, c.WantMode);
    EXPECT_FLOAT_EQ(cmd.X[0], 15);
    EXPECT_FLOAT_EQ(cmd.Y[0], 25);
    EXPECT_FLOAT_EQ(cmd.X[2], 115);
    EXPECT_FLOAT_EQ(cmd.Y[2], 75);
  }
}

TEST(AnimationPlayer, DrawingTurnsTheQuadByTheKeyThenByTheCaller) {
  // A 100 x 50 quad at (10, 20) drawn at (5, 5): the key's angle turns it
  // about its anchor, the caller's angle (in turns) about the caller's point.
  struct TCase {
    int16_t KeyDegrees;
    uint8_t Anchor;
    float Turns;
    float X[4], Y[4];
  } cases[] = {
      {90, 0, 0, {15, 15, -35, -35}, {25, 125, 125, 25}},
      {0, 0, 0.5f, {-5, -105, -105, -5}, {-15, -15, -65, -65}},
      {360, 0, 1.0f, {15, 115, 115, 15}, {25, 25, 75, 75}},    // whole turns
      {90, 4, 0.25f, {35, -65, -65, 35}, {40, 40, -10, -10}},  // both, about the centre
  };
  for (const TCase& c : cases) {
    TAnimationBMP player;
    TABMPLayer10& layer = Layer(player, 0, 0, {0, 1000});
    for (size_t k = 0; k < 2; ++k) {
      TABMPKey& key = layer.Keys[k];
      key.Kind = 1;
      key.X = 10;
      key.Y = 20;
      key.Width = 100;
      key.Height = 50;
      key.Angle = c.KeyDegrees;
      key.QuadAnchor = c.Anchor;
    }
    player.SetMotion(0);
    player.Step(0, false, 0);
    TARGB8888CellDraw out;
    out.SetSize(200, 200);
    player.DrawEx(&out, 255, 5, 5, 0, -1, 0xFFFFFF, 0, 1.0f, 1.0f, c.Turns, 0);
    ASSERT_EQ(out.CommandCount, 1);
    for (int corner = 0; corner < 4; ++corner) {
      EXPECT_NEAR(out.Commands[0].X[corner], c.X[corner], 1e-3)
          << c.KeyDegrees << " " << c.Turns << " " << corner;
      EXPECT_NEAR(out.Commands[0].Y[corner], c.Y[corner], 1e-3)
          << c.KeyDegrees << " " << c.Turns << " " << corner;
    }
  }
}

TEST(AnimationPlayer, MissingPicturesLeaveWhatTheCompositorCanDraw) {
  TARGB8888 a, b;
  a.SetSize(8, 8);
  b.SetSize(8, 8);
  constexpr uint8_t kNone = 2;  // an entry without picture
  struct TCase {
    uint8_t Kind, Image1, Image2;
    uint32_t WantKind;
    int32_t Want1, Want2;  // the entries whose pictures are drawn, -1 none
  } cases[] = {
      {2, 0, 0, cdkQuad, 0, -1},
      {2, kNone, 0, cdkQuad, -1, -1},  // a solid quad in the multiply colour
      {3, kNone, 0, cdkQuad, -1, -1},
      {4, kNone, 0, cdkQuad, -1, -1},
      {9, 0, 1, cdkCrossFade, 0, 1},
      {9, 0, kNone, cdkQuad, 0, -1},  // picture 1 alone
      {10, 0, kNone, cdkQuad, 0, -1},
      {11, 0, kNone, cdkQuad, 0, -1},
      {10, 0, 1, cdkRule, 0, 1},
      {11, 0, 1, cdkMask, 0, 1},
      {9, kNone, 1, cdkQuad, -1, -1},
      {10, kNone, kNone, cdkQuad, -1, -1},
      {11, 200, 1, cdkQuad, -1, -1},  // an index past the list
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << " images " << int(c.Image1) << ","
                                    << int(c.Image2));
    TAnimationBMP player;
    player.Images().SetCount(3);
    player.Images().Entries[0]->AssignImage(&a);
    player.Images().Entries[1]->AssignImage(&b);
    TABMPKey& key = Layer(player, 0, 0, {0, 1000}).Keys[0];
    key.Kind = c.Kind;
    key.Image1 = c.Image1;
    key.Image2 = c.Image2;
    // Explicit source rectangles, so that a missing picture still has a size.
    for (int16_t* r : {key.Source1, key.Source2}) r[2] = r[3] = 8;
    key.Width = key.Height = c.Kind == 3 ? 8 : 100;
    key.MulColor = 0x336699;
    key.Mix = 100;
    TARGB8888CellDraw out;
    StartAndDraw(player, out, 64, 10);
    ASSERT_EQ(out.CommandCount, 1);
    const TCellDrawCommand& cmd = out.Commands[0];
    EXPECT_EQ(cmd.Kind, c.WantKind);
    auto picture = [&](int32_t Entry) -> const TARGB8888* {
      return Entry < 0 ? nullptr : player.Images().Entries[size_t(Entry)]->GetImage();
    };
    ASSERT_NE(picture(0), nullptr);
    EXPECT_EQ(cmd.Image1, picture(c.Want1));
    EXPECT_EQ(cmd.Image2, picture(c.Want2));
    EXPECT_EQ(cmd.MulColor, 0x336699u);
    EXPECT_FLOAT_EQ(cmd.X[2] - cmd.X[0], 8);
  }
}

// Layer 0 of Motion with keys at 0, 200 and 1000 ms: only the key at 200 is
// a hit area.
void AreaFromSecondKey(TAnimationBMP& Player, int32_t Motion) {
  TABMPLayer10& layer = Layer(Player, Motion, 0, {0, 200, 1000});
  TABMPKey& area = layer.Keys[1];
  area.Kind = 6;
  area.Width = 50;
  area.Height = 40;
}

TEST(AnimationPlayer, HitAreasFollowTheKeysOfTheirOwnUpdate) {
  // A key at 0 ms that changes the motion carries the clock over unchanged
  // (500 ms): the hit pass must search the new motion's keys.
  {
    TAnimationBMP player;
    Action(Layer(player, 0, 0, {0, 1000}).Keys[0], 5, 1);
    AreaFromSecondKey(player, 1);
    player.SetMotion(0);
    player.Step(500, true, 0);
    ASSERT_EQ(player.CurrentMotion(), 1);
    ASSERT_FLOAT_EQ(player.LayerClock(0), 500);
    ASSERT_EQ(player.HitAreas().Count(), 1);
    EXPECT_EQ(player.HitAreas()[0].Motion, 1);
    EXPECT_EQ(player.HitAreas()[0].Key, 1);
  }
  // Keys edited between updates, the clock standing still.
  {
    TAnimationBMP player;
    Layer(player, 0, 0, {0, 1000});
    player.SetMotion(0);
    player.Step(500, true, 0);
    EXPECT_EQ(player.HitAreas().Count(), 0);
    AreaFromSecondKey(player, 0);
    player.Step(0, false, 0);
    ASSERT_EQ(player.HitAreas().Count(), 1);
    EXPECT_EQ(player.HitAreas()[0].Key, 1);
  }
}

TEST(AnimationPlayer, HitAreasOfLayers) {
  TAnimationBMP player;
  TARGB8888 picture;
  picture.SetSize(2, 1);
  picture.ScanLine(0)[0] = 0xFF00FF00u;  // opaque left pixel
  picture.ScanLine(0)[1] = 0x10FFFFFFu;  // nearly transparent right one
  player.Images().Entries[0]->AssignImage(&picture);
  // Layer 0: a 50 x 40 area at 100, 100. Layer 1: the picture scaled x 20.
  TABMPKey& area = Layer(player, 0, 0, {0, 1000}).Keys[0];
  area.Kind = 6;
  area.X = 100;
  area.Y = 100;
  area.Width = 50;
  area.Height = 40;
  TABMPKey& image = Layer(player, 0, 1, {0, 1000}).Keys[0];
  image.Kind = 8;
  image.Width = image.Height = 2000;
  image.Depth = 5;
  // A drawn picture (kind 2) is no hit area.
  Layer(player, 0, 2, {0, 1000}).Keys[0].Kind = 2;
  player.SetMotion(0);
  player.Step(0, false, 42);
  TCollusionStack& hits = player.HitAreas();
  ASSERT_EQ(hits.Count(), 2);
  EXPECT_EQ(hits[0].Tag, 42);
  EXPECT_EQ(hits[0].Updater, &player);
  struct TCase {
    float X, Y;
    int32_t Hits;
    int32_t TopLayer;
  } cases[] = {
      {101, 101, 1, 0}, {149, 139, 1, 0}, {151, 101, 0, -1},  // the area, and just outside it
      {10, 10, 1, 1},   {30, 10, 0, -1},                      // opaque and transparent pixels
  };
  for (const TCase& c : cases) {
    auto list = hits.HitList(c.X, c.Y);
    ASSERT_EQ(static_cast<int32_t>(list.size()), c.Hits) << c.X << "," << c.Y;
    EXPECT_EQ(hits.AnyHit(c.X, c.Y), c.Hits > 0);
    if (c.Hits) {
      EXPECT_EQ(list[0]->Layer, c.TopLayer);
    }
  }
  // Drawing leaves the hit list of the last update, and queues only the
  // drawn layer: hit areas draw nothing.
  TARGB8888CellDraw out;
  out.SetSize(200, 200);
  player.DrawAt(&out, 255, 0, 0, 0, 0xFFFFFF, 0);
  EXPECT_EQ(hits.Count(), 2);
  EXPECT_EQ(out.CommandCount, 1);
}

// A hit area keeps its picture only while the animation shows it: after
// the picture is replaced, filtered again or cleared, and before the next
// update, the area is dropped or reads the picture shown now, never freed
// pixels (which the sanitizer build would catch). A plain area stays.
TEST(AnimationPlayer, HitAreasForgetPicturesReleasedAfterTheUpdate) {
  TARGB8888 picture, other;
  picture.SetSize(2, 2);
  other.SetSize(4, 4);
  for (int32_t y = 0; y < 2; ++y) picture.ScanLine(y)[0] = picture.ScanLine(y)[1] = 0xFF00FF00u;
  struct TCase {
    const char* Change;
    std::function<void(TAnimationBMP&)> Apply;
    bool PictureShown;  // whether entry 0 still shows a picture
  } cases[] = {
      {"nothing", [](TAnimationBMP&) {}, true},
      {"picture assigned", [&other](TAnimationBMP& P) { P.Images().Entries[0]->AssignImage(&other); }, true},
      {"filter changed", [](TAnimationBMP& P) { P.Images().Entries[0]->SetEffect("blur,2"); }, true},
      {"entry cleared", [](TAnimationBMP& P) { P.Images().Entries[0]->Clear(); }, false},
      {"list shrunk", [](TAnimationBMP& P) { P.Images().SetCount(0); }, false},
      {"animation cleared", [](TAnimationBMP& P) { P.Clear(); }, false},
  };
  for (const TCase& c : cases) {
    TAnimationBMP player;
    player.Images().Entries[0]->AssignImage(&picture);
    player.Images().Entries[0]->SetEffect("blur,1");
    TABMPKey& area = Layer(player, 0, 0, {0, 1000}).Keys[0];
    area.Kind = 6;
    area.Width = area.Height = 10;
    TABMPKey& image = Layer(player, 0, 1, {0, 1000}).Keys[0];
    image.Kind = 8;
    image.Width = image.Height = 2000;  // 40 x 40
    player.SetMotion(0);
    player.Step(0, false, 0);
    ASSERT_EQ(player.HitAreas().Count(), 2) << c.Change;
    c.Apply(player);
    TCollusionStack& hits = player.HitAreas();
    const auto& entries = std::as_const(player).Images().Entries;
    const TARGB8888* shown = entries.empty() ? nullptr : entries[0]->ShownPicture();
    ASSERT_EQ(shown != nullptr, c.PictureShown) << c.Change;
    int32_t plain = 0, pictures = 0;
    for (int32_t i = 0; i < hits.Count(); ++i) {
      if (!hits[i].Image) {
        ++plain;
        continue;
      }
      ++pictures;
      EXPECT_EQ(hits[i].Image, shown) << c.Change;
    }
    EXPECT_EQ(plain, 1) << c.Change;
    if (!c.PictureShown) {
      EXPECT_EQ(pictures, 0) << c.Change;
    }
    EXPECT_TRUE(hits.AnyHit(5, 5)) << c.Change;
    hits.AnyHit(20, 20);  // reads the kept picture's pixels
  }
  // Untouched, the picture's area is hit over its opaque pixels.
  TAnimationBMP player;
  player.Images().Entries[0]->AssignImage(&picture);
  Layer(player, 0, 0, {0, 1000}).Keys[0].Kind = 8;
  player.Data()->Motions[0]->Layers[0]->Keys[0].Width = 2000;
  player.Data()->Motions[0]->Layers[0]->Keys[0].Height = 2000;
  player.SetMotion(0);
  player.Step(0, false, 0);
  EXPECT_TRUE(player.HitAreas().AnyHit(20, 20));
}

// A hit area that starts a group still moves the group's drawn layers, and
// a group end still pops the group, in the drawing pass as in the hit pass.
TEST(AnimationPlayer, HitAreaGroupsMoveTheirDrawnLayers) {
  TAnimationBMP player;
  TABMPLayer10& start = Layer(player, 0, 0, {0, 1000});
  start.GroupMode = 1;
  start.Keys[0].Kind = 6;
  start.Keys[0].X = 30;
  start.Keys[0].Y = 40;
  TABMPLayer10& inside = Layer(player, 0, 1, {0, 1000});
  inside.Keys[0].Kind = 1;
  inside.Keys[0].X = 5;
  inside.Keys[0].Width = inside.Keys[0].Height = 10;
  TABMPLayer10& end = Layer(player, 0, 2, {0, 1000});
  end.GroupMode = 2;
  end.Keys[0].Kind = 6;
  end.Keys[0].Width = end.Keys[0].Height = 10;
  TABMPLayer10& after = Layer(player, 0, 3, {0, 1000});
  after.Keys[0].Kind = 1;
  after.Keys[0].X = 7;
  after.Keys[0].Width = after.Keys[0].Height = 10;
  TARGB8888CellDraw out;
  StartAndDraw(player, out, 200, 0);
  ASSERT_EQ(out.CommandCount, 2);
  EXPECT_FLOAT_EQ(out.Commands[0].X[0], 35);
  EXPECT_FLOAT_EQ(out.Commands[0].Y[0], 40);
  EXPECT_FLOAT_EQ(out.Commands[1].X[0], 7);
  EXPECT_FLOAT_EQ(out.Commands[1].Y[0], 0);
}

TEST(AnimationPlayer, HitListHoldsAtMostItsCapacityTopMostFirst) {
  TCollusionStack stack(2);
  TCollusionRecord r;
  const float xs[4] = {0, 10, 10, 0}, ys[4] = {0, 0, 10, 10};
  std::copy(xs, xs + 4, r.X);
  std::copy(ys, ys + 4, r.Y);
  for (int32_t i = 0; i < 3; ++i) {
    r.Layer = i;
    r.Depth = static_cast<float>(i);
    stack.Push(r);
  }
  auto list = stack.HitList(5, 5);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Layer, 1);
  EXPECT_EQ(list[1]->Layer, 0);
}

// A parent whose layer 0 shows entry 0's nested animation (kind 7).
TAnimationBMP* Nest(TAnimationBMP& Parent, int32_t FrameTime) {
  auto& entry = *Parent.Images().Entries[0];
  entry.Animation = std::make_unique<TAnimationBMP>(1);
  TAnimationBMP& child = *entry.Animation;
  child.Data()->Width = child.Data()->Height = 10;
  TABMPKey& shown = Layer(child, 0, 0, {0, 5000}).Keys[0];
  shown.Kind = 1;
  shown.Width = shown.Height = 10;
  TABMPKey& key = Layer(Parent, 0, 0, {0, 5000}).Keys[0];
  key.Kind = 7;
  key.FrameTime = FrameTime;
  Parent.SetMotion(0);
  return &child;
}

TEST(AnimationPlayer, NestedAnimationLoopsWithinItsLength) {
  struct TCase {
    int32_t FrameTime;
    float Clock;
  } cases[] = {{4500, 2500}, {800, 800}, {1000, 1000}};
  for (const TCase& c : cases) {
    TAnimationBMP parent;
    TAnimationBMP* child = Nest(parent, c.FrameTime);
    child->Data()->Length = 3000;
    child->Data()->LoopStart = 1000;
    TARGB8888CellDraw out;
    parent.DrawAt(&out, 255, 20, 30, 0, 0xFFFFFF, 0);
    EXPECT_FLOAT_EQ(child->LayerClock(0), c.Clock) << c.FrameTime;
    ASSERT_EQ(out.CommandCount, 1);
    EXPECT_FLOAT_EQ(out.Commands[0].X[0], 20);
    EXPECT_FLOAT_EQ(out.Commands[0].Y[0], 30);
  }
}

TEST(AnimationPlayer, LinkBackToAnOuterEntryEndsAtTheNestingBound) {
  TAnimationBMP parent;
  TAnimationBMP* child = Nest(parent, 0);
  parent.Images().Entries[0]->RecordName = "@loop";
  // The child shows its entry 0 nested, which links back to the parent's.
  child->Images().Entries[0]->RecordName = "*link,@LOOP";
  TABMPKey& back = Layer(*child, 0, 0, {0, 5000}).Keys[0];
  back.Kind = 7;
  back.Width = back.Height = 100;
  child->SetMotion(0);
  TARGB8888CellDraw out;
  parent.DrawAt(&out, 255, 0, 0, 0, 0xFFFFFF, 0);
  parent.Step(10, false, 0);
  EXPECT_EQ(out.CommandCount, 0);
}

// The hit list asked for after something changed what it is built from is
// still the list of the last update: areas at 200..1000 ms of motion 0,
// updated to 300 ms and then changed in each way a game can.
TEST(AnimationPlayer, HitListAskedAfterAChangeIsTheListOfItsUpdate) {
  auto start = [](TAnimationBMP& Player) {
    AreaFromSecondKey(Player, 0);
    Layer(Player, 1, 0, {0, 1000});  // motion 1 has no area
    Player.SetMotion(0);
    Player.Step(300, false, 7);
  };
  TAnimationBMP reference;
  start(reference);
  ASSERT_EQ(reference.HitAreas().Count(), 1);
  const TCollusionRecord want = reference.HitAreas()[0];
  TARGB8888CellDraw out;
  out.SetSize(100, 100);
  struct TCase {
    const char* Change;
    std::function<void(TAnimationBMP&)> Apply;
  } cases[] = {
      {"motion", [](TAnimationBMP& P) { P.SetMotion(1); }},
      {"clock", [](TAnimationBMP& P) { P.SetLayerClock(0, 0); }},
      {"every clock", [](TAnimationBMP& P) { P.SetLayerClock(-1, 5000); }},
      {"drawn at a time",
       [&out](TAnimationBMP& P) { P.DrawEx(&out, 255, 0, 0, 0, 0, 0xFFFFFF, 0, 1, 1, 0, 0); }},
      {"still rectangle", [](TAnimationBMP& P) { P.SetStillRect(0, 0, 5, 5, 0xFFFFFFFF); }},
      {"cleared", [](TAnimationBMP& P) { P.Clear(); }},
      {"image list", [](TAnimationBMP& P) { P.Images().SetCount(3); }},
  };
  for (const TCase& c : cases) {
    TAnimationBMP player;
    start(player);
    c.Apply(player);
    ASSERT_EQ(player.HitAreas().Count(), 1) << c.Change;
    const TCollusionRecord& got = player.HitAreas()[0];
    EXPECT_EQ(got.Motion, want.Motion) << c.Change;
    EXPECT_EQ(got.Key, want.Key) << c.Change;
    EXPECT_EQ(got.Tag, want.Tag) << c.Change;
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(got.X[i], want.X[i]) << c.Change;
      EXPECT_FLOAT_EQ(got.Y[i], want.Y[i]) << c.Change;
    }
  }
  // Areas added after an update follow the motion's, built or not.
  TCollusionRecord extra;
  extra.Depth = -1;
  extra.Tag = 99;
  TAnimationBMP player;
  start(player);
  player.AddHitArea(extra);
  ASSERT_EQ(player.HitAreas().Count(), 2);
  EXPECT_EQ(player.HitAreas()[1].Tag, 99);
  player.AddHitArea(extra);
  EXPECT_EQ(player.HitAreas().Count(), 3);
  // The next update starts a new list, and an unbuilt one with its added
  // areas is dropped.
  player.Step(800, false, 7);
  EXPECT_EQ(player.HitAreas().Count(), 0);
  player.AddHitArea(extra);
  player.Step(0, false, 7);
  EXPECT_EQ(player.HitAreas().Count(), 0);
}

// An update whose hit pass draws random numbers or moves a nested
// animation does so at once, so that whatever draws or reads them later
// gets what it always got; otherwise the update draws none.
TEST(AnimationPlayer, HitPassSideEffectsHappenAtTheUpdate) {
  struct TCase {
    const char* Name;
    uint8_t Kind, GroupMode, GeometryMode, ColorMode, FrameMode;
    bool Draws;
  } cases[] = {
      {"plain area", 6, 0, 1, 1, 1, false},
      {"area, colours of mode 0x86", 6, 0, 1, 0x86, 0, false},
      {"area, geometry of mode 0x86", 6, 0, 0x86, 1, 0, true},
      {"area shaking", 6, 0, 6, 1, 1, true},
      {"area, shaking opacity", 6, 0, 1, 6, 0, true},
      {"area, shaking frame", 8, 0, 1, 1, 6, true},
      {"drawn layer shaking", 1, 0, 6, 6, 6, false},
      {"group start shaking", 1, 1, 6, 1, 1, true},
  };
  // The draws that follow index 0 and index 500 of the random table.
  constexpr int32_t kAny = 0x7FFFFFFF;
  SetRandomIndex(0);
  const int32_t first = TableRandom(kAny);
  SetRandomIndex(500);
  const int32_t at501 = TableRandom(kAny);
  for (const TCase& c : cases) {
    TAnimationBMP player;
    TABMPLayer10& layer = Layer(player, 0, 0, {0, 1000});
    layer.GroupMode = c.GroupMode;
    for (TABMPKey& key : layer.Keys) {
      key.Kind = c.Kind;
      key.Width = key.Height = 10;
      key.GeometryCurve = key.ColorCurve = key.FrameCurve = 100;
      key.GeometryMode = c.GeometryMode;
      key.ColorMode = c.ColorMode;
      key.FrameMode = c.FrameMode;
    }
    layer.Keys[1].X = 50;
    layer.Keys[1].Opacity = 200;
    layer.Keys[1].FrameTime = 900;
    player.SetMotion(0);
    SetRandomIndex(0);
    player.Step(400, false, 0);
    EXPECT_EQ(TableRandom(kAny) != first, c.Draws) << c.Name;
    // Building the list afterwards draws nothing.
    SetRandomIndex(500);
    EXPECT_EQ(player.HitAreas().Count(), c.Kind == 6 ? 1 : 0) << c.Name;
    EXPECT_EQ(TableRandom(kAny), at501) << c.Name;
  }
  // A key edited to shake after an update makes the next one draw.
  TAnimationBMP edited;
  TABMPLayer10& area = Layer(edited, 0, 0, {0, 1000});
  area.Keys[0].Kind = 6;
  edited.SetMotion(0);
  SetRandomIndex(0);
  edited.Step(10, false, 0);
  EXPECT_EQ(TableRandom(kAny), first);
  area.Keys[0].GeometryMode = 6;
  SetRandomIndex(0);
  edited.Step(10, false, 0);
  EXPECT_NE(TableRandom(kAny), first);

  TAnimationBMP parent;
  TAnimationBMP* child = Nest(parent, 700);
  Layer(*child, 1, 0, {0, 5000});
  parent.Data()->Motions[0]->Layers[0]->Keys[0].Image2 = 1;
  parent.Step(0, false, 0);
  EXPECT_EQ(child->CurrentMotion(), 1);
  EXPECT_FLOAT_EQ(child->LayerClock(0), 700);
}

TEST(AnimationPlayer, OnePictureShowsForEverAndOtherNamesAreRefused) {
  test::TBmpSpec bmp;
  bmp.Width = 6;
  bmp.Height = 4;
  bmp.Value = [](int32_t, int32_t) { return 0x112233u; };
  const test::TBytes bytes = test::BmpBytes(bmp);
  TMemoryStream stream(bytes.data(), bytes.size());
  TAnimationBMP player;
  ASSERT_TRUE(player.LoadFromStream(&stream, "one.BMP"));
  EXPECT_EQ(player.Data()->Width, 6);
  EXPECT_EQ(player.Data()->Height, 4);
  player.Step(5000, false, 0);
  EXPECT_FALSE(player.MotionFinished());
  TARGB8888CellDraw out;
  out.SetSize(32, 32);
  player.DrawAt(&out, 255, 2, 3, 0, 0xFFFFFF, 0);
  ASSERT_EQ(out.CommandCount, 1);
  EXPECT_EQ(out.Commands[0].Image1, player.Images().Entries[0]->GetImage());
  EXPECT_FLOAT_EQ(out.Commands[0].X[2], 8);
  EXPECT_FLOAT_EQ(out.Commands[0].Y[2], 7);
  stream.SetPosition(0);
  EXPECT_FALSE(player.LoadFromStream(&stream, "one.txt"));
  EXPECT_FALSE(player.LoadFromStream(nullptr, "one.bmp"));
  EXPECT_FALSE(player.LoadImage(3, &stream, "x.bmp"));
}

TEST(AnimationPlayer, StillRectangleLeavesSharedMotionDataAlone) {
  MotionDataManager->Clear();
  test::TAnimationSpec spec;
  test::TLayerSpec layer;
  layer.Keys = {test::Key(0, 2), test::Key(1000, 2)};
  spec.Motions = {{"walk", {layer}}};
  const test::TBytes bytes = test::AnimationBytes(spec);
  auto load = [&bytes](TAnimationBMP& Player) {
    TMemoryStream stream(bytes.data(), bytes.size());
    ASSERT_TRUE(Player.LoadFromStream(&stream, "shared.b"));
  };
  TAnimationBMP first, second;
  load(first);
  load(second);
  ASSERT_EQ(first.Data(), second.Data());
  second.SetStillRect(0, 0, 10, 10, 0xFF000000u);
  EXPECT_NE(first.Data(), second.Data());
  EXPECT_EQ(first.Data()->Motions[0]->Layers[0]->Keys[0].Kind, 2);
  EXPECT_EQ(second.Data()->Motions[0]->Layers[0]->Keys[0].Kind, 1);
  EXPECT_EQ(second.Data()->Motions[0]->MotionName, "walk");
}

TEST(AnimationPlayer, MessageSurfaceEntryTakesTheMessageImageSize) {
  TAnimationBMP player;
  TARGB8888 message;
  message.SetSize(30, 20);
  player.Images().Entries[0]->RecordName = "*messurface";
  TABMPLayerState state;
  state.Kind = 2;
  for (bool enabled : {false, true}) {
    player.MessageImage = &message;
    player.MessageSurfaceEnabled = enabled;
    std::fill(std::begin(state.Source1), std::end(state.Source1), 0.0f);
    player.FillSourceRectangles(state);
    EXPECT_EQ(state.Source1[2], enabled ? 30 : 0) << enabled;
    EXPECT_EQ(state.Source1[3], enabled ? 20 : 0) << enabled;
  }
}

// A sound front whose static channels play on a device rendered by hand.
class TFakeSoundFront : public TSound {
 public:
  TFakeSoundFront() {
    ddsd.Initialize();
    statics = std::make_unique<TDSound>(&ddsd);
  }
  TDSound* Statics() override { return statics.get(); }

  test::TManualSound ddsd;
  std::unique_ptr<TDSound> statics;
};

TEST(AnimationPlayer, SoundActionsPlayAndStopOnTheirChannels) {
  platform::TTestClock clock;
  platform::TClockOverride useClock{clock};
  TFakeSoundFront front;
  TAnimationBMP player;
  player.SetName("anim");
  player.SoundFront = &front;
  player.EffectChannelBase = 3;
  player.Volume = 128;
  const std::vector<uint8_t> pcm(400, 0x11);
  const std::vector<uint8_t> wave = test::RiffFile({test::Fmt(2, 44100, 16), {"data", pcm}});
  TMemoryStream stream(wave.data(), wave.size());
  ASSERT_TRUE(player.Sounds().Entries[0]->LoadData(stream, "voice.wav"));
  player.Sounds().Entries[0]->RecordName = "hello";
  TABMPLayer10& layer = Layer(player, 0, 0, {0, 100, 200, 300, 1000});
  // Key 1: sound 0 at volume 0 (full), looping, on offset 2; key 2: sound 0
  // on an offset past the channels; key 3 stops offset 2.
  layer.Keys[1].Action = 8;
  layer.Keys[1].Arguments[2] = 1;
  layer.Keys[1].Arguments[3] = 2;
  layer.Keys[2].Action = 8;
  layer.Keys[2].Arguments[3] = 40;
  layer.Keys[3].Action = 11;
  layer.Keys[3].Arguments[0] = 2;
  player.SetMotion(0);
  player.Step(100, false, 0);
  EXPECT_EQ(front.statics->GetState(5), kChannelLoopPlaying);
  EXPECT_EQ(front.statics->GetVolume(5), 128);
  EXPECT_EQ(front.statics->Record(5).FileName, "animhello");
  player.Step(100, false, 0);
  for (int32_t channel = 0; channel < front.statics->ChannelCount(); ++channel) {
    if (channel != 5) {
      EXPECT_EQ(front.statics->GetState(channel), kChannelNoFile) << channel;
    }
  }
  player.Step(100, false, 0);
  EXPECT_EQ(front.statics->GetState(5), kChannelStopped);
  // Without a sound front the actions do nothing.
  player.SoundFront = nullptr;
  player.SetMotion(0);
  player.Step(300, false, 0);
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

// Three frames of a moving picture over a fading square, drawn through the
// compositor and written for a person to look at
// (test-output/graphics/animation_frame_*.png).
TEST(AnimationPicture, ThreeFramesOfAMovingPicture) {
  TARGB8888 picture;
  picture.SetSize(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) picture.ScanLine(y)[x] = (x + y) % 2 ? 0xFF00FF00u : 0xFF0000FFu;
  TAnimationBMP player;
  player.Images().Entries[0]->AssignImage(&picture);
  // Layer 0: a red 40 x 40 square at 60, 60, opaque, then half transparent.
  TABMPLayer10& square = Layer(player, 0, 0, {0, 1000});
  for (TABMPKey& key : square.Keys) {
    key.Kind = 1;
    key.X = key.Y = 60;
    key.Width = key.Height = 40;
    key.MulColor = 0xFF0000;
    key.ColorMode = 1;
  }
  square.Keys[1].Opacity = 128;
  // Layer 1: the picture stretched to 32 x 32, from 0, 0 to 96, 0.
  TABMPLayer10& moving = Layer(player, 0, 1, {0, 1000});
  for (TABMPKey& key : moving.Keys) {
    key.Kind = 3;
    key.Width = key.Height = 32;
    key.Depth = 1;
    key.GeometryMode = 1;
  }
  moving.Keys[1].X = 96;
  player.SetMotion(0);
  TARGB8888CellDraw out;
  out.SetSize(160, 120);
  struct TFrame {
    float Elapsed;
    int32_t PictureX;    // the picture's left column
    uint32_t SquareRed;  // the square's red over black
  } frames[] = {{0, 0, 0xFF}, {500, 48, 0xC0}, {500, 96, 0x80}};
  int32_t index = 0;
  for (const TFrame& f : frames) {
    player.Step(f.Elapsed, false, 0);
    out.ResetQueue();
    player.DrawAt(&out, 255, 0, 0, 0, 0xFFFFFF, 0);
    out.Render(0xFF000000u, false, 0, 0, 1, 1, 65536);
    EXPECT_TRUE(
        test::WritePng(out.FrameImage, test::PngOutputPath("animation_frame_" + std::to_string(index))));
    const uint32_t* row = out.FrameImage.ScanLine(4);
    EXPECT_EQ(row[f.PictureX] & 0xFFFFFF, 0x00FF00u) << index;
    EXPECT_EQ(row[f.PictureX + 4] & 0xFFFFFF, 0x0000FFu) << index;  // 4 x 4 blocks
    EXPECT_EQ(row[f.PictureX + 32] & 0xFFFFFF, 0u) << index;
    EXPECT_NEAR(static_cast<int>((out.FrameImage.ScanLine(80)[80] >> 16) & 0xFF), int(f.SquareRed), 2)
        << index;
    ++index;
  }
}

}  // namespace
}  // namespace kiv
