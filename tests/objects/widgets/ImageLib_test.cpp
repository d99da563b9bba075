/*
 * Tests the image widget: the easing curve's values, moves and fades as updates advance them,
 * edges and hover areas, pointer motions, enabling and disabling, and image loading from files,
 * rectangles, reskins and failed or forced loads. The save tests read and write the fixed-size
 * record at its byte offsets, followed by 16 filter texts and the memory images. The helpers build
 * or damage a record of kRecordSize zero bytes with little-endian fields, append the empty filter
 * texts, and LoadBytes feeds the result to LoadFromStream. That is how older and broken saves are
 * loaded.
 */
#include "objects/widgets/ImageLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/uMisc_Math.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/widgets/ImageLibFixture.h"
#include "sound/uSoundLib.h"

namespace kiv {
namespace {

using test::TBytes;

// Test-side reading and writing of the record's little-endian fields.
int32_t I32At(const std::vector<uint8_t>& B, size_t Offset) {
  // The bytes are taken low first: 2C 01 00 00 gives 300. The final cast keeps negative values, so
  // FF FF FF FF reads as -1.
  return static_cast<int32_t>(uint32_t(B[Offset]) | uint32_t(B[Offset + 1]) << 8 |
                              uint32_t(B[Offset + 2]) << 16 | uint32_t(B[Offset + 3]) << 24);
}
void PutI32At(std::vector<uint8_t>& B, size_t Offset, int32_t V) {
  // This is the inverse of I32At: byte i gets bits 8i to 8i+7 of V, so -5 is written as FB FF FF
  // FF.
  for (int i = 0; i < 4; ++i) B[Offset + size_t(i)] = static_cast<uint8_t>(uint32_t(V) >> (8 * i));
}
std::string TextAt(const std::vector<uint8_t>& B, size_t Offset) {
  // A text field is a length byte followed by that many characters, so B must hold Offset + 1 +
  // length bytes.
  return std::string(reinterpret_cast<const char*>(&B[Offset + 1]), B[Offset]);
}
void PutTextAt(std::vector<uint8_t>& B, size_t Offset, const std::string& Text) {
  // The caller must leave room after the length byte for every byte of the text.
  B[Offset] = static_cast<uint8_t>(Text.size());
  std::memcpy(&B[Offset + 1], Text.data(), Text.size());
}
void AppendWordString(std::vector<uint8_t>& B, const std::string& Text) {
  // Filter texts and memory-image names carry a two-byte little-endian length, so an empty text is
  // the two bytes 00 00.
  B.push_back(static_cast<uint8_t>(Text.size()));
  B.push_back(static_cast<uint8_t>(Text.size() >> 8));
  B.insert(B.end(), Text.begin(), Text.end());
}
void AppendI32(std::vector<uint8_t>& B, int32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(static_cast<uint8_t>(uint32_t(V) >> (8 * i)));
}

// SaveToStream writes this many bytes of fixed fields before the filter texts and memory images;
// the save test reads those starting from this offset.
constexpr size_t kRecordSize = 4776;

// A record as an older save writes it: every field zero but those given.
std::vector<uint8_t> BlankRecord() {
  return std::vector<uint8_t>(kRecordSize, 0);
}
// The record, then the 16 filter texts, empty.
std::vector<uint8_t> WithEmptyFilters(std::vector<uint8_t> Record) {
  // This appends 16 x 2 = 32 bytes, the least a load needs after the record.
  for (int i = 0; i < 16; ++i) AppendWordString(Record, "");
  return Record;
}

void LoadBytes(TImageLib& Widget, const std::vector<uint8_t>& Bytes) {
  TMemoryStream stream(Bytes.data(), Bytes.size());
  Widget.LoadFromStream(&stream);
}

const std::vector<uint32_t> kSkinColours = {0x102030, 0x405060, 0x708090, 0xA0B0C0,
                                            0xD0E0F0, 0x123456, 0x654321};

// ---------------------------------------------------------------- easing

struct TEaseCase {
  int32_t Mode, Strength, Progress, Start, Target;
  int32_t Want;
  const char* Why;
};

// Progress is in 1024ths of the way: 1024 is the end, and 600 is 600/1024 = 0.586 of it. With
// strength 100, mode 1 is linear and gives 585.9, which rounds to 586. Lower strengths snap the
// result down to steps, as the cases show.
TEST(ImageLibEaseTest, ValuesWorkedOutFromTheCurves) {
  const TEaseCase cases[] = {
      {1, 100, -1, 0, 1000, 0, "before the start"},
      {1, 100, 1024, 0, 1000, 1000, "at the end"},
      {3, 100, 5000, 0, 1000, 1000, "past the end"},
      {1, 100, 1023, 0, 1000, 999, "t = 1023/1024: 999.02"},
      {0, 100, 512, 0, 1000, 1000, "mode 0: the target at once"},
      {9, 100, 512, 0, 1000, 1000, "unknown mode: the target"},
      {1, 0, 100, 0, 1000, 0, "strength 0: 97.7 stays on step 0"},
      {1, 0, 600, 0, 1000, 500, "strength 0: 585.9 falls to the step of 500"},
      {1, 0, 600, 1000, 0, 500, "strength 0 downwards: 414.1 is 585.9 from the start"},
      {1, 50, 600, 0, 1000, 550, "strength 50: steps of 50"},
      {1, 100, 600, 0, 1000, 586, "strength 100: linear 585.9"},
      {1, 100, 512, 0, 5, 2, "2.5 ties to even"},
      {1, 100, 512, 0, 7, 4, "3.5 ties to even"},
      {2, 100, 512, 0, 1000, 500, "B-spline A A B B at the middle"},
      {2, 100, 256, 0, 1000, 318, "B-spline at t = 1/4: 1.90625 / 6"},
      {3, 100, 512, 0, 1000, 811, "ease-out: 1 - 0.5^2.4"},
      {3, 0, 512, 0, 1000, 500, "ease-out strength 0 is linear"},
      {3, 200, 256, 0, 1000, 665, "ease-out: 1 - 0.75^3.8"},
      {4, 100, 512, 0, 1000, 189, "ease-in: 0.5^2.4"},
      {5, 100, 256, 0, 1000, 250, "Hermite with full tangents is linear"},
      {5, 50, 256, 0, 1000, 203, "Hermite with half tangents: 203.125"},
      {6, 100, 512, 0, 1000, 811, "mode 6 without shake is ease-out"},
      {4, 100, 512, 300, 300, 300, "start equals target"},
  };
  // With the last argument true, mode 6 gives the same value as mode 3. The shake test passes
  // false to add the shake.
  for (const auto& c : cases)
    EXPECT_EQ(TImageLib::Ease(c.Start, c.Target, c.Progress, c.Strength, c.Mode, true), c.Want) << c.Why;
}

TEST(ImageLibEaseTest, ModeSixShakesByTheRandomTable) {
  // Every entry 0: the shake is (0 - 20 s)(1 - t) = -10 at t = 0.5, s = 1.
  ASSERT_TRUE(LoadRandomTable(std::string(RandomTableFileSize, '\0')));
  // Mode 6 at t = 0.5 with strength 100 is ease-out's 811, less the shake of 10.
  EXPECT_EQ(TImageLib::Ease(0, 1000, 512, 100, 6, false), 801);
  // This puts the regular table back, so later tests do not see the table loaded above.
  InitRandomTable();
}

// ---------------------------------------------------------------- moving and fading

TEST(ImageLibUpdateTest, StepsOfAHundredWithStrengthZero) {
  TImageLib w;
  w.SetMoveMode(1, 0);
  // A 1000 ms move read after each quarter of its time shows the stepped values the curve gives
  // there.
  w.MoveTo(1000, 0, 0, 100, 100, 0, 1000);
  std::vector<int32_t> xs;
  for (int i = 0; i < 4; ++i) {
    w.Update(0, 250);
    xs.push_back(w.State().X);
  }
  EXPECT_EQ(xs, (std::vector<int32_t>{200, 500, 700, 1000}));
}

TEST(ImageLibUpdateTest, AFadeStartedDuringAnotherStartsFromItsTarget) {
  TImageLib w;
  w.FadeTo(0, 1000);
  w.Update(0, 500);
  // Half of the 1000 ms fade from 255 to 0 is 127.5, which ties to even and gives 128.
  EXPECT_EQ(w.State().Alpha, 128);  // 127.5 ties to even
  w.FadeTo(255, 1000);
  // A fade started while another is running starts from that fade's target, 0, not from the alpha
  // of 128 shown now.
  EXPECT_EQ(w.State().FadeStart, 0);
  w.Update(0, 250);
  EXPECT_EQ(w.State().Alpha, 64);  // 63.75 from 0, not from 128
}

TEST(ImageLibUpdateTest, LongTimesDoNotOverflowAndNoDurationFinishesAtOnce) {
  TImageLib w;
  w.SetMoveMode(1, 100);
  // After 1 ms, 1999999999 ms remain. Progress is 1024 - 1999999999 x 1024 / 2000000000 = 1024 -
  // 1023 = 1 in integer division, and 1024000 x 1 / 1024 = 1000.
  w.MoveTo(1024000, 0, 0, 100, 100, 0, 2000000000);
  w.Update(0, 1);
  // 1999999999 x 1024 needs 64 bits: progress 1024 - 1023 = 1.
  EXPECT_EQ(w.State().X, 1000);
  w.FadeTo(0, 2000000000);
  // A fade reaches its target when exactly its whole duration has passed, even one this long.
  w.Update(0, 2000000000);
  EXPECT_EQ(w.State().Alpha, 0);

  TImageLib negative;
  // A negative duration finishes the move at once. The zoom of 200 percent is stored as 4000, as
  // 150 percent is stored as 3000 in the saved record.
  negative.MoveTo(300, 400, 5, 200, 50, 180, -20);
  EXPECT_EQ(negative.State().X, 300);
  EXPECT_EQ(negative.State().ZoomX[0], 4000);
  // A negative fade duration also sets the alpha at once.
  negative.FadeTo(10, -1);
  EXPECT_EQ(negative.State().Alpha, 10);

  // A saved move whose duration is below 0 but has time left.
  std::vector<uint8_t> record = BlankRecord();
  // Remaining is 50 with a duration of -5. The one update below must still land on the target
  // instead of dividing by the duration.
  PutI32At(record, 2390, 300);  // target x
  PutI32At(record, 2402, 50);   // remaining
  PutI32At(record, 2406, -5);   // duration
  TImageLib loaded;
  LoadBytes(loaded, WithEmptyFilters(record));
  loaded.Update(0, 16);
  EXPECT_EQ(loaded.State().X, 300);
}

TEST(ImageLibUpdateTest, AHiddenWidgetMovesButKeepsItsAnimationClock) {
  test::TMemoryGameFiles files;
  files.Add("anim.b", test::EventAnimation(64, 48, kSkinColours));
  TImageLib w;
  ASSERT_TRUE(w.LoadImage("anim.b"));
  // The widget is not enabled yet, so the move advances while its animation clock stays at 0.
  w.MoveTo(100, 0, 0, 100, 100, 0, 100);
  w.Update(0, 300);
  EXPECT_EQ(w.State().X, 100);
  EXPECT_EQ(w.Animation().LayerClock(0), 0.0f);
  w.EnableNow();
  // Once enabled, the layer clock advances by the update's 300 ms; while paused it holds.
  w.Update(0, 300);
  EXPECT_EQ(w.Animation().LayerClock(0), 300.0f);
  w.SetPaused(true);
  w.Update(0, 300);
  EXPECT_EQ(w.Animation().LayerClock(0), 300.0f);
}

// A sound front whose streamed channels report a play position set by the
// test (16 streamed and 8 static channels).
class TPositionStreams : public TSSound {
 public:
  // The widget reads these counts when it is built, through Streams() and Statics().
  int32_t ChannelCount() const override { return 16; }
  // Every streamed channel reports the same Position, so the channel the widget picks does not
  // matter for the clocks below.
  int32_t GetPositionMs(int32_t) const override { return Position; }
  int32_t Position = 0;
};
class TEightStatics : public TDSound {
 public:
  int32_t ChannelCount() const override { return 8; }
};
class TPositionSound : public TSound {
 public:
  TSSound* Streams() override { return &streams; }
  TDSound* Statics() override { return &statics; }
  TPositionStreams streams;
  TEightStatics statics;
};

TEST(ImageLibUpdateTest, SoundSynchronisedClockAndMotionChanges) {
  test::TMemoryGameFiles files;
  files.Add("anim.b", test::EventAnimation(64, 48, kSkinColours));
  TPositionSound sound;
  TImageLib w(&sound);
  // With 16 streamed and 8 static channels, a new widget uses stream channel 14 and effect channel
  // 4.
  EXPECT_EQ(w.State().StreamChannel, 14);
  EXPECT_EQ(w.State().EffectChannel, 4);
  ASSERT_TRUE(w.LoadImage("anim.b"));
  w.EnableNow();
  struct {
    int32_t Position, LoopStart, LoopLength;
    float Clock;
  } cases[] = {
      {700, 0, 0, 700.0f},        // the play position itself
      {2500, 200, 1000, 500.0f},  // (2500 - 200) mod 1000 + 200
      {100, 200, 1000, 100.0f},   // before the loop start: -100 + 200
      {50, -300, 100, 0.0f},      // 50 - 300: negative results become 0
  };
  // Each case sets the sync again with its own loop. The next update sets layer 0's clock from the
  // stream position, as the case comments work out.
  for (const auto& c : cases) {
    sound.streams.Position = c.Position;
    w.SetSoundSync(true, c.LoopStart, c.LoopLength);
    w.Update(0, 16);
    EXPECT_EQ(w.Animation().LayerClock(0), c.Clock) << c.Position;
  }

  int changes = 0;
  w.OnMotionChange = [&changes](TImageLib*) { ++changes; };
  // No motion has changed yet, so the hook stays silent.
  w.Update(0, 16);
  EXPECT_EQ(changes, 0);
  w.SetMotionByName("walk", false);
  // The hook fires once for the change to "walk", not again on the second update, and
  // ReportedMotion then holds that motion.
  w.Update(0, 16);
  w.Update(0, 16);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(w.State().ReportedMotion, w.FindMotion("walk"));
}

// ---------------------------------------------------------------- geometry and input

TEST(ImageLibGeometryTest, EdgesFollowTheAnchorAndTargetZoom) {
  test::TMemoryGameFiles files;
  files.Add("anim.b", test::EventAnimation(64, 48, kSkinColours));
  TImageLib w;
  ASSERT_TRUE(w.LoadImage("anim.b"));
  // No update runs, so the edges come from the target zoom of 150 by 100 percent on the 64 x 48
  // animation. X alignment 0 puts the left edge at 100, 1 centres on 100, and 2 puts the right
  // edge there. For example, aligned by the centre with height 48, the top is 200 - 24 = 176.
  w.MoveTo(100, 200, 0, 150, 100, 0, 1000);  // 96 x 48 at the target
  struct {
    int32_t AlignX, AlignY;
    int32_t Left, Centre, Right, Top, Bottom;
  } cases[] = {
      {0, 0, 100, 148, 196, 200, 248},
      {1, 1, 52, 100, 148, 176, 224},
      {2, 2, 4, 52, 100, 152, 200},
  };
  for (const auto& c : cases) {
    w.SetAlign(c.AlignX, c.AlignY);
    EXPECT_EQ(w.GetEdgeX(0), c.Left);
    EXPECT_EQ(w.GetEdgeX(1), c.Centre);
    EXPECT_EQ(w.GetEdgeX(2), c.Right);
    EXPECT_EQ(w.GetEdgeY(0), c.Top);
    EXPECT_EQ(w.GetEdgeY(2), c.Bottom);
  }
  w.SetAlign(1, 0);
  // The hover rectangle is measured from the left and top edges, here (52, 200), so it covers x 52
  // to 61 and y 200 to 209.
  w.SetHoverRect(0, 0, 10, 10);
  EXPECT_TRUE(w.InHoverRect(1, 52, 200));
  EXPECT_TRUE(w.InHoverRect(1, 61, 209));
  EXPECT_FALSE(w.InHoverRect(1, 62, 200));
  EXPECT_FALSE(w.InHoverRect(1, 51, 200));
  // An input mask of 2 refuses pointer kind 1, so the same point no longer hovers.
  w.SetInputMask(2);
  EXPECT_FALSE(w.InHoverRect(1, 52, 200));
}

struct TPointerCase {
  const char* Start;
  bool Hit;
  uint8_t Shift;
  const char* Want;
};

TEST(ImageLibInputTest, PointerMotions) {
  test::TMemoryGameFiles files;
  files.Add("anim.b", test::EventAnimation(64, 48, kSkinColours));
  const TPointerCase cases[] = {
      {"normal", true, 0, "*OnMouse"},
      {"normal", true, 8, "*OnMouseDown"},
      {"*OnMouse", true, 8, "*OnMouseDown"},
      {"*OnMouse", false, 0, "*OffMouse"},
      {"*OnMouseDown", false, 8, "*OffMouse"},
      {"normal", false, 0, "normal"},
      {"walk", false, 8, "walk"},
  };
  for (const auto& c : cases) {
    TImageLib w;
    ASSERT_TRUE(w.LoadImage("anim.b"));
    w.EnableNow();
    w.SetMotionByName(c.Start, true);
    bool hit = c.Hit;
    w.OnHitTest = [&hit](int32_t, int32_t, int32_t) { return hit; };
    // Shift 8 is the left button held. A hit from a rest or pointer motion picks "*OnMouse" or
    // "*OnMouseDown". A miss from a pointer motion picks "*OffMouse". Other motions, such as
    // "normal" and "walk", stay on a miss, and the pointer position is stored in every case.
    w.MouseInput(1, c.Shift, 10, 10);
    EXPECT_EQ(w.GetMotionName(), c.Want) << c.Start << " hit " << c.Hit << " shift " << int(c.Shift);
    EXPECT_EQ(w.State().PointerX, 10);
  }
}

TEST(ImageLibInputTest, DisabledOrMaskedWidgetsTakeNoPointerAndHitsComeFromTheCollisionRectangle) {
  test::TMemoryGameFiles files;
  files.Add("anim.b", test::EventAnimation(64, 48, kSkinColours));
  TImageLib w;
  ASSERT_TRUE(w.LoadImage("anim.b"));
  w.SetMotionByName("normal", true);
  w.OnHitTest = [](int32_t, int32_t, int32_t) { return true; };
  // Even with the hook answering true, a widget that is not enabled ignores the pointer.
  w.MouseInput(1, 0, 5, 5);  // not enabled
  EXPECT_EQ(w.GetMotionName(), "normal");
  w.EnableNow();
  w.SetInputMask(2);
  w.MouseInput(1, 0, 5, 5);
  EXPECT_EQ(w.GetMotionName(), "normal");

  // Without a hook the animation's hit list answers, with the collision
  // rectangle pushed at the widget's place.
  TImageLib c;
  // A fully transparent picture adds no hit area of its own, so only the collision rectangle
  // placed by the update below can be hit.
  c.FillRect(0, 0, 1, 1, 0x00000000);  // a fully transparent picture
  c.EnableNow();
  c.MoveTo(200, 100, 0, 100, 100, 0, 0);
  c.SetCollisionSize(30, 20);
  c.Update(0, 16);
  // The 30 x 20 rectangle at (200, 100) covers x 200 to 229 and y 100 to 119, so 231 and 199 miss.
  EXPECT_TRUE(c.HitTest(1, 200, 100));
  EXPECT_TRUE(c.HitTest(1, 229, 119));
  EXPECT_FALSE(c.HitTest(1, 231, 100));
  EXPECT_FALSE(c.HitTest(1, 199, 100));
  // Mask 4 refuses pointer kind 1 even inside the rectangle.
  c.SetInputMask(4);
  EXPECT_FALSE(c.HitTest(1, 210, 110));
}

TEST(ImageLibStateTest, EnableAndDisablePlayTheirMotions) {
  test::TMemoryGameFiles files;
  files.Add("anim.b", test::EventAnimation(64, 48, kSkinColours));
  TImageLib w;
  ASSERT_TRUE(w.LoadImage("anim.b"));
  // Enable both shows and enables the widget and starts "*Enable".
  w.Enable();
  EXPECT_TRUE(w.IsShown());
  EXPECT_TRUE(w.IsEnabled());
  EXPECT_EQ(w.GetMotionName(), "*Enable");
  w.Disable();  // "*Disable" plays; the widget stays shown
  EXPECT_TRUE(w.IsShown());
  EXPECT_FALSE(w.IsEnabled());
  EXPECT_EQ(w.GetMotionName(), "*Disable");
  w.Disable();  // while it plays: nothing
  EXPECT_TRUE(w.IsShown());
  w.DisableNow();
  EXPECT_FALSE(w.IsShown());
  // A motion chosen while disabled keeps the widget hidden.
  w.SetMotionByName("walk", false);
  EXPECT_FALSE(w.IsShown());
  EXPECT_EQ(w.GetMotionName(), "walk");
  // An unknown motion name leaves the current motion as it was.
  w.SetMotionByName("no such motion", true);
  EXPECT_EQ(w.GetMotionName(), "walk");

  // A display-mode change: the remembered state comes back.
  w.Enable();
  w.SetMotionByName("walk", true);
  // The state stored here, enabled and on "walk", is what Reload brings back after the widget was
  // hidden and moved to "normal".
  w.StoreMotionState();
  w.DisableNow();
  w.SetMotionByName("normal", true);
  w.Reload();
  EXPECT_TRUE(w.IsEnabled());
  EXPECT_EQ(w.GetMotionName(), "walk");
}

// ---------------------------------------------------------------- loading images

TEST(ImageLibLoadTest, UnchangedFilesLoadOnlyWhenForcedOrInMemory) {
  test::TMemoryGameFiles files;
  files.Add("bg.png", test::SolidPng(8, 6, 0x336699));
  files.Add("$$$snap.png", test::SolidPng(4, 4, 0x996633));
  struct {
    const char* File;
    bool Force;
    bool Reloads;
  } cases[] = {
      {"bg.png", false, false},
      {"bg.png", true, true},
      {"$$$snap.png", false, true},
  };
  for (const auto& c : cases) {
    TImageLib w;
    ASSERT_TRUE(w.LoadImage(c.File));
    // Any load hides the widget, so IsShown turning false below shows that the second call loaded
    // again. An unchanged file loads again only when forced, and a "$$$" memory file loads every
    // time.
    w.EnableNow();  // a load hides the widget first
    EXPECT_TRUE(w.LoadImage(c.File, c.Force));
    EXPECT_EQ(!w.IsShown(), c.Reloads) << c.File << " forced " << c.Force;
  }
  TImageLib w;
  ASSERT_TRUE(w.LoadImage("$$$snap.png"));
  ASSERT_NE(w.MemoryImage(0), nullptr);
  // The widget keeps the memory file's bytes as they were served and takes the picture's width
  // from them.
  EXPECT_EQ(w.MemoryImage(0)->Bytes(), test::SolidPng(4, 4, 0x996633));
  EXPECT_EQ(w.GetWidth(), 4);
}

TEST(ImageLibLoadTest, RectanglesWithGivenAndEmptyFields) {
  struct {
    const char* Text;
    int16_t X, Y, Width, Height;
    uint32_t Colour;
  } cases[] = {
      {"rect,10,20,30,40,$80FF0000", 10, 20, 30, 40, 0x80FF0000},
      {"RECT,,,,,", 0, 0, 800, 600, 0xFFFFFFFF},
      {"rect,-5,7,abc,1,$zz", -5, 7, 800, 1, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    TImageLib w;
    EXPECT_TRUE(w.LoadImage(c.Text));
    EXPECT_EQ(w.State().Files[0], c.Text);
    // A rectangle becomes one key of kind 1. Its colour is split into MulColor, the low 24 bits,
    // and Opacity, the top byte: $80FF0000 gives 0xFF0000 and 0x80.
    const TABMPKey& key = w.Animation().Data()->Motions[0]->Layers[0]->Keys[0];
    EXPECT_EQ(key.Kind, 1) << c.Text;
    EXPECT_EQ(key.X, c.X) << c.Text;
    EXPECT_EQ(key.Y, c.Y) << c.Text;
    EXPECT_EQ(key.Width, c.Width) << c.Text;
    EXPECT_EQ(key.Height, c.Height) << c.Text;
    EXPECT_EQ(key.MulColor, c.Colour & 0xFFFFFF) << c.Text;
    EXPECT_EQ(key.Opacity, c.Colour >> 24) << c.Text;
  }
  TImageLib f;
  f.FillRect(1, 2, 3, 4, 0x11223344);
  // FillRect records itself as rectangle text, with the colour written as eight hex digits.
  EXPECT_EQ(f.State().Files[0], "rect,1,2,3,4,$11223344");
}

TEST(ImageLibLoadTest, FurtherFilesReskinThePicturesOfTheFirst) {
  test::TMemoryGameFiles files;
  files.Add("anim.b", test::EventAnimation(16, 16, kSkinColours));
  const uint32_t skins[7] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x808080};
  // names[0] is the animation, and names[1] to names[7] replace pictures 0 to 6 in order.
  std::array<std::string, 8> names{"anim.b"};
  for (int i = 0; i < 7; ++i) {
    names[size_t(i + 1)] = "skin" + std::to_string(i) + ".png";
    files.Add(names[size_t(i + 1)], test::SolidPng(16, 16, skins[i]));
  }
  // The missing file leaves picture 3 with the animation's colour and clears its file slot, while
  // the slots after it still load.
  names[4] = "missing.png";  // skipped: picture 3 keeps its own
  TImageLib w;
  ASSERT_TRUE(w.LoadImage(names, false, false));
  const auto& entries = w.Animation().Images().Entries;
  for (int i = 0; i < 7; ++i) {
    // The skins are opaque PNGs, so the pixel at (3, 3) carries alpha FF above the RGB colour.
    const uint32_t want = 0xFF000000u | (i == 3 ? kSkinColours[3] : skins[i]);
    ASSERT_NE(entries[size_t(i)]->GetImage(), nullptr);
    EXPECT_EQ(entries[size_t(i)]->GetImage()->ScanLine(3)[3], want) << "picture " << i;
  }
  EXPECT_EQ(w.State().Files[4], "");
  EXPECT_EQ(w.State().Files[7], "skin6.png");
}

TEST(ImageLibLoadTest, AMissingFirstFileClearsAndFails) {
  test::TMemoryGameFiles files;
  files.Add("anim.b", test::EventAnimation(16, 16, kSkinColours));
  files.Add("broken.png", TBytes{1, 2, 3});
  for (const char* name : {"nothere.png", "broken.png"}) {
    TImageLib w;
    ASSERT_TRUE(w.LoadImage("anim.b"));
    w.EnableNow();
    // A first file that is missing or cannot be decoded makes the load fail. It also clears the
    // first file name, the motions and the width of the widget that was there before.
    EXPECT_FALSE(w.LoadImage(name)) << name;
    EXPECT_EQ(w.State().Files[0], "") << name;
    EXPECT_EQ(w.Animation().FindMotion("walk"), -1) << name;
    EXPECT_EQ(w.GetWidth(), 0) << name;
  }
  TImageLib w;
  // An empty name is not a failure.
  EXPECT_TRUE(w.LoadImage(""));
}

// A forced load over a widget in any state leaves it as the same load leaves
// a new widget: what it saves (layer clocks, motion, files, memory images),
// the frame it draws and where it is hit.
TEST(ImageLibLoadTest, ALoadOverAnyStateGivesTheStateOfALoadIntoANewWidget) {
  test::TMemoryGameFiles files;
  files.Add("anim.b", test::EventAnimation(16, 16, kSkinColours));
  files.Add("pic.png", test::SolidPng(12, 10, 0x336699));
  files.Add("$$$snap.png", test::SolidPng(6, 5, 0x996633));
  files.Add("broken.png", TBytes{1, 2, 3});
  files.Add("junk.b", TBytes{'j', 'u', 'n', 'k'});
  files.Add("notes.txt", TBytes{'h', 'i'});
  struct TSnapshot {
    std::vector<uint8_t> Saved;
    std::vector<uint32_t> Pixels;
    std::vector<bool> Hits;
  };
  // Every snapshot first enables the widget and runs 40 ms, so fresh and reused widgets are
  // compared at the same moment. It then records the 24 x 24 frame, the hit map over it and the
  // saved bytes.
  const auto snapshot = [](TImageLib& W) {
    TSnapshot s;
    W.EnableNow();
    W.Update(0, 40);
    TARGB8888CellDraw out;
    out.SetSize(24, 24);
    out.ResetQueue();
    W.Draw(&out, 1, 0, 0, 1.0f, 1.0f, 0);
    out.Render(0xFF000000u, false, 0, 0, 1.0f, 1.0f, 65536);
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        s.Pixels.push_back(out.FrameImage.ScanLine(y)[x]);
        s.Hits.push_back(W.HitTest(1, x, y));
      }
    TMemoryStream saved;
    EXPECT_TRUE(W.SaveToStream(&saved));
    s.Saved = saved.Bytes();
    return s;
  };
  // The prior states are a new widget, an animation mid-play with layer 9's clock set by hand, a
  // rectangle, and a picture followed by Reset.
  const std::function<void(TImageLib&)> before[] = {
      [](TImageLib&) {},
      [](TImageLib& W) {
        ASSERT_TRUE(W.LoadImage("anim.b"));
        W.SetMotionByName("walk", true);
        W.EnableNow();
        W.Update(0, 700);
        W.Animation().SetLayerClock(9, 123.0f);
      },
      [](TImageLib& W) { ASSERT_TRUE(W.LoadImage("rect,1,2,5,6,$80FF0000")); },
      [](TImageLib& W) {
        ASSERT_TRUE(W.LoadImage("pic.png"));
        W.Reset();
      },
  };
  // The names cover a letter-case variant, a memory file, an animation, and files that fail in
  // different ways. The failed loads must leave the same state as a failed load into a new widget.
  for (const char* load : {"pic.png", "PIC.PNG", "$$$snap.png", "anim.b", "broken.png", "nothere.png", "junk.b",
                           "notes.txt"}) {
    TImageLib fresh;
    const bool loaded = fresh.LoadImage(load, true);
    const TSnapshot want = snapshot(fresh);
    for (size_t i = 0; i < std::size(before); ++i) {
      TImageLib w;
      before[i](w);
      EXPECT_EQ(w.LoadImage(load, true), loaded) << load << " over state " << i;
      const TSnapshot got = snapshot(w);
      EXPECT_EQ(got.Saved, want.Saved) << load << " over state " << i;
      EXPECT_EQ(got.Pixels, want.Pixels) << load << " over state " << i;
      EXPECT_EQ(got.Hits, want.Hits) << load << " over state " << i;
    }
  }
}

// ---------------------------------------------------------------- save and load

class ImageLibSaveTest : public ::testing::Test {
 protected:
  // An alpha picture (every alpha value across the columns) and an opaque
  // smooth one.
  static uint32_t AlphaPixel(int32_t X, int32_t Y) {
    // Alpha X x 16 + Y runs from 0 at (0, 0) to 15 x 16 + 15 = 255 at (15, 15).
    return uint32_t(X * 16 + Y) << 24 | uint32_t(X * 10) << 16 | uint32_t(Y * 15) << 8 | 0x40u;
  }
  static uint32_t OpaquePixel(int32_t X, int32_t Y) {
    return 0xFF000000u | uint32_t(100 + X * 4) << 16 | uint32_t(80 + Y * 4) << 8 | 0x60u;
  }
  void SetUp() override {
    files.Add("anim.b", test::EventAnimation(16, 16, kSkinColours));
    files.Add("$$$alpha.bmp", test::Bmp32(16, 16, AlphaPixel));
    files.Add("$$$opaque.bmp", test::Bmp32(16, 16, OpaquePixel));
  }

  // A widget moved, faded, zoomed, on a named motion, with both memory images.
  void Prepare(TImageLib& W) {
    // The two memory files fill file slots 1 and 2 and replace pictures 0 and 1 of the animation.
    // The reskin slots past them are left empty.
    ASSERT_TRUE(W.LoadImage({"anim.b", "$$$alpha.bmp", "$$$opaque.bmp", "", "", "", "", ""}, false, false));
    W.EnableNow();
    W.SetMoveMode(3, 150);
    W.MoveTo(100, 50, 7, 150, 50, 90, 1000);
    W.FadeTo(128, 400);
    // After these 200 ms, both the move and the fade are still under way.
    W.Update(0, 200);
    W.SetMotionByName("walk", false);
    // Changing the motion restarts the layer clock, so after 30 ms it reads 30. By then 230 ms
    // have passed: 770 remain of the move and 170 of the fade.
    W.Update(0, 30);
    W.SetUserInt(2, 77);
    W.SetUserText(1, "hello");
    W.SetAlign(1, 2);
    W.SetCollisionRect(1, 2, 3, 4);
    W.SetFilter(15, "gray");
  }

  test::TMemoryGameFiles files;
};

TEST_F(ImageLibSaveTest, RecordFieldsAtTheirOffsets) {
  TImageLib w;
  Prepare(w);
  TMemoryStream saved;
  w.SaveToStream(&saved);
  const std::vector<uint8_t>& b = saved.Bytes();
  ASSERT_GT(b.size(), kRecordSize);
  EXPECT_EQ(b[0], 1);                            // shown
  EXPECT_EQ(b[1], 1);                            // enabled
  EXPECT_EQ(I32At(b, 2), 255);                   // volume
  EXPECT_EQ(I32At(b, 6), w.FindMotion("walk"));  // motion
  EXPECT_EQ(I32At(b, 10), 30);                   // layer 0's clock
  EXPECT_EQ(I32At(b, 2058), w.State().X);        // x
  EXPECT_EQ(I32At(b, 2070), w.State().Alpha);    // alpha
  EXPECT_EQ(TextAt(b, 2082), "anim.b");          // file 1
  EXPECT_EQ(TextAt(b, 2210), "$$$alpha.bmp");    // file 2
  EXPECT_EQ(TextAt(b, 2728), "$$$opaque.bmp");   // file 3
  EXPECT_EQ(I32At(b, 2338), 1);                  // collision left
  EXPECT_EQ(I32At(b, 2350), 4);                  // collision bottom
  // No pointer input has come yet, so the pointer still holds -10000.
  EXPECT_EQ(I32At(b, 2354), -10000);             // pointer x
  EXPECT_EQ(I32At(b, 2378), 0);                  // move start x
  EXPECT_EQ(I32At(b, 2390), 100);                // move target x
  EXPECT_EQ(I32At(b, 2398), 7);                  // move target z
  EXPECT_EQ(I32At(b, 2402), 770);                // move remaining
  EXPECT_EQ(I32At(b, 2406), 1000);               // move duration
  EXPECT_EQ(I32At(b, 2410), 255);                // fade start
  EXPECT_EQ(I32At(b, 2414), 128);                // fade target
  EXPECT_EQ(I32At(b, 2418), 170);                // fade remaining
  EXPECT_EQ(I32At(b, 2422), 400);                // fade duration
  EXPECT_EQ(b[2426], 3);                         // easing mode
  EXPECT_EQ(I32At(b, 2435), 77);                 // user integer 2
  EXPECT_EQ(TextAt(b, 2507), "hello");           // user text 1
  EXPECT_EQ(I32At(b, 2699), 1);                  // anchors
  EXPECT_EQ(I32At(b, 2703), 2);
  EXPECT_EQ(I32At(b, 2707), 255);  // input mask
  EXPECT_EQ(I32At(b, 2711), 255);  // output mask
  // There is one flag byte per file slot. Slots 1 and 2 hold the memory images, whose data follows
  // the filter texts.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 3112, b.begin() + 3120),
            (std::vector<uint8_t>{0, 1, 1, 0, 0, 0, 0, 0}));  // memory images that follow
  EXPECT_EQ(I32At(b, 3120), 100);                             // speed
  EXPECT_EQ(I32At(b, 3133), 100);                             // lip-sync gain
  EXPECT_EQ(I32At(b, 3142), 3);                               // volume group 2, saved plus 1
  EXPECT_EQ(I32At(b, 3146), 150);                             // curve strength
  EXPECT_EQ(I32At(b, 3150 + 8), 3000);                        // zoom x target
  EXPECT_EQ(I32At(b, 3162 + 8), 1000);                        // zoom y target
  EXPECT_EQ(I32At(b, 3174 + 8), 500);                         // angle target: 90 degrees
  // Everything from offset 3570 to the end of the record is written as zeros.
  EXPECT_TRUE(std::all_of(b.begin() + 3570, b.begin() + kRecordSize, [](uint8_t v) { return v == 0; }));

  // The filter texts, then the memory images: the alpha one as PNG, the
  // opaque one as JPEG.
  TMemoryStream rest(b.data() + kRecordSize, b.size() - kRecordSize);
  std::string text;
  // After the loop, text holds the last filter, number 15.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(ReadWordStringFromStream(&rest, text));
  EXPECT_EQ(text, "gray");
  struct {
    const char* Name;
    std::vector<uint8_t> Lead;
  } images[] = {{"$$$alpha.png", {0x89, 'P', 'N', 'G'}}, {"$$$opaque.jpg", {0xFF, 0xD8}}};
  // Each memory image is saved as a word-length name with the extension of its stored format, an
  // i32 size, and that many bytes. The alpha picture is stored as PNG and the opaque one as JPEG.
  for (const auto& image : images) {
    ASSERT_TRUE(ReadWordStringFromStream(&rest, text));
    EXPECT_EQ(text, image.Name);
    int32_t size = 0;
    ASSERT_TRUE(rest.ReadI32(size));
    ASSERT_GE(size, 4);
    ASSERT_LE(size, rest.Remaining());
    std::vector<uint8_t> lead(image.Lead.size());
    rest.Read(lead.data(), lead.size());
    EXPECT_EQ(lead, image.Lead) << image.Name;
    // This skips the rest of the image's bytes, so the next name can be read.
    rest.Seek(size - int64_t(lead.size()), TSeekOrigin::Current);
  }
  EXPECT_EQ(rest.Remaining(), 0);
}

TEST_F(ImageLibSaveTest, LoadGivesAnEqualWidgetWithItsPictures) {
  TImageLib w;
  Prepare(w);
  TMemoryStream saved;
  w.SaveToStream(&saved);
  // The engine no longer serves the pseudo-files: the saved copies stand in.
  files.Remove("$$$alpha.bmp");
  files.Remove("$$$opaque.bmp");

  TImageLib loaded;
  saved.Rewind();
  loaded.LoadFromStream(&saved);
  EXPECT_TRUE(loaded.State() == w.State());
  EXPECT_EQ(loaded.GetMotionName(), "walk");
  EXPECT_EQ(loaded.Animation().LayerClock(0), 30.0f);
  EXPECT_EQ(loaded.Filter(15), "gray");
  EXPECT_EQ(loaded.MemoryImageName(1), "$$$alpha.bmp");
  EXPECT_EQ(loaded.MemoryImageName(2), "$$$opaque.bmp");

  const auto& entries = loaded.Animation().Images().Entries;
  const TARGB8888* alpha = entries[0]->GetImage();
  const TARGB8888* opaque = entries[1]->GetImage();
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(opaque, nullptr);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // The PNG copy gives back every pixel exactly. The JPEG copy stays opaque but is only close,
      // within 6 per channel.
      ASSERT_EQ(alpha->ScanLine(y)[x], AlphaPixel(x, y)) << x << "," << y;
      const uint32_t got = opaque->ScanLine(y)[x], want = OpaquePixel(x, y);
      EXPECT_EQ(got >> 24, 0xFFu);
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 6) << x << "," << y;
    }

  // Saved again, the widget writes the same record.
  TMemoryStream again;
  loaded.SaveToStream(&again);
  // Only the record part is compared; the memory images after it are encoded again by this save.
  EXPECT_TRUE(std::equal(again.Bytes().begin(), again.Bytes().begin() + kRecordSize, saved.Bytes().begin()));
}

TEST(ImageLibLoadStateTest, ZeroAndMinusOneFieldsOfOlderSaves) {
  struct {
    int32_t Stored;
    int32_t Zoom, Speed, Strength;
  } cases[] = {
      {0, 2000, 100, 100},
      {-1, 0, 0, 0},
      {1500, 1500, 1500, 1500},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> record = BlankRecord();
    record[0] = 1;
    // Offsets 3150 to 3182 hold the nine zoom and angle fields. A stored 0 reads back as the
    // defaults of 2000 zoom, speed 100 and strength 100. A stored -1 reads back as 0, and any
    // other value is kept as stored.
    for (size_t offset = 3150; offset < 3186; offset += 4) PutI32At(record, offset, c.Stored);
    PutI32At(record, 3120, c.Stored);
    PutI32At(record, 3146, c.Stored);
    TImageLib w;
    LoadBytes(w, WithEmptyFilters(record));
    EXPECT_EQ(w.State().ZoomX, (std::array<int32_t, 3>{c.Zoom, c.Zoom, c.Zoom})) << c.Stored;
    EXPECT_EQ(w.State().ZoomY[2], c.Zoom) << c.Stored;
    EXPECT_EQ(w.State().Speed, c.Speed) << c.Stored;
    EXPECT_EQ(w.State().CurveStrength, c.Strength) << c.Stored;
    EXPECT_EQ(w.State().VolumeGroup, 2) << "a stored 0 becomes 3, less 1";
    EXPECT_TRUE(w.IsShown());
  }
}

struct TDamageCase {
  const char* What;
  std::function<void(std::vector<uint8_t>&)> Damage;
  int32_t WantX;
};

TEST(ImageLibLoadStateTest, DamagedSavesLoadAsFarAsTheyAreSoundWithOneLoggedError) {
  // This sets the memory-image flag of slot 0 and appends one image after the empty filter texts:
  // its name, the size as given, and its bytes.
  auto appendImage = [](std::vector<uint8_t>& B, int32_t Size, const TBytes& Bytes) {
    B[3112] = 1;
    AppendWordString(B, "$$$x.jpg");
    AppendI32(B, Size);
    B.insert(B.end(), Bytes.begin(), Bytes.end());
  };
  const TDamageCase cases[] = {
      {"a length byte past its field", [](auto& B) { B[2210] = 200; }, 123},
      {"a negative memory-image size",
       [&](auto& B) {
         appendImage(B, -5, {1, 2, 3});
       },
       123},
      {"a memory-image size past the end",
       [&](auto& B) {
         appendImage(B, 0x7FFFFFFF, {1, 2, 3});
       },
       123},
      {"a memory image that is no picture",
       [&](auto& B) {
         appendImage(B, 4, {'a', 'b', 'c', 'd'});
       },
       123},
      {"every memory-image flag and nothing after",
       [](auto& B) { std::fill(B.begin() + 3112, B.begin() + 3120, 0xFF); }, 123},
      {"filter texts cut short", [](auto& B) { B.resize(kRecordSize + 5); }, 123},
      {"a record cut short", [](auto& B) { B.resize(100); }, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = BlankRecord();
    bytes[0] = 1;
    // X is set in the record, and the move target is set to the same 123, so any part of the load
    // that stays sound shows x 123. Only a record cut short leaves the default of 0.
    PutI32At(bytes, 2058, 123);
    PutI32At(bytes, 2390, 123);
    PutTextAt(bytes, 2210, "second.png");
    bytes = WithEmptyFilters(bytes);
    c.Damage(bytes);
    // Clearing the log and the pending flag before each load lets the check below count exactly
    // one error line for this case.
    ClearErrorLog();
    ErrorPending = false;
    TImageLib w;
    LoadBytes(w, bytes);
    EXPECT_EQ(ErrorLogLines().size(), 1u) << c.What;
    EXPECT_EQ(w.State().X, c.WantX) << c.What;
    // Still usable.
    w.Update(0, 16);
    TARGB8888CellDraw out;
    out.SetSize(64, 64);
    w.Draw(&out, 1, 0, 0, 1, 1, 0);
    // Whatever was damaged, the widget must still update, draw and load a new picture.
    EXPECT_TRUE(w.LoadImage("rect,0,0,4,4,$FFFFFFFF")) << c.What;
  }
  // The log and flag are cleared again, so later tests do not start with this test's errors.
  ClearErrorLog();
  ErrorPending = false;
}

}  // namespace
}  // namespace kiv
