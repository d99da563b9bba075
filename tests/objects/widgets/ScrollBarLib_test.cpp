// The scroll-bar widget: the layout measured from its pictures, values from
// the pointer (dragged through the input device on a fake window, both
// orientations), the bar's own move and fade, a bar without range, and its
// record in a saved game.
#include "objects/widgets/ScrollBarLib.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/uMisc_Math.h"
#include "foundation/uMisc_Stream.h"
#include "objects/input/uInputDevice.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/ImageLibFixture.h"
#include "platform/clock.h"
#include "support/fakes/fake_window.h"
#include "support/fakes/test_clock.h"

namespace kiv::ScrollBarLib_test {
namespace {

int32_t I32At(const std::vector<uint8_t>& B, size_t Offset) {
  return static_cast<int32_t>(uint32_t(B[Offset]) | uint32_t(B[Offset + 1]) << 8 |
                              uint32_t(B[Offset + 2]) << 16 | uint32_t(B[Offset + 3]) << 24);
}
void PutI32At(std::vector<uint8_t>& B, size_t Offset, int32_t V) {
  for (int i = 0; i < 4; ++i) B[Offset + size_t(i)] = static_cast<uint8_t>(uint32_t(V) >> (8 * i));
}
std::string TextAt(const std::vector<uint8_t>& B, size_t Offset) {
  return std::string(reinterpret_cast<const char*>(&B[Offset + 1]), B[Offset]);
}

uint32_t Opaque(int32_t, int32_t) {
  return 0xFF808080u;
}

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Track 200 long and 20 across, thumb 16 long and 20 across, in both
    // orientations.
    files.Add("htrack.bmp", test::Bmp32(200, 20, Opaque));
    files.Add("hthumb.bmp", test::Bmp32(16, 20, Opaque));
    files.Add("vtrack.bmp", test::Bmp32(20, 200, Opaque));
    files.Add("vthumb.bmp", test::Bmp32(20, 16, Opaque));
  }

  // A bar loaded, enabled and updated once. A single picture has no hit
  // area of its own: the track's collision rectangle covers it.
  void Prepare(TImageScrollBar& Bar, bool Vertical, int32_t X = 0, int32_t Y = 0) {
    ASSERT_TRUE(Vertical ? Bar.Load("vthumb.bmp", "vtrack.bmp", true)
                         : Bar.Load("hthumb.bmp", "htrack.bmp", false));
    Bar.Track().SetCollisionSize(Vertical ? 20 : 200, Vertical ? 200 : 20);
    Bar.Enable();
    Bar.MoveTo(X, Y, 0, 0);
    Bar.Update(1, 0);
    Bar.OnChange = [this](TImageScrollBar*) { ++changes; };
  }

  test::TMemoryGameFiles files;
  int changes = 0;
};

TEST_F(ScrollBarTest, TheLayoutIsMeasuredFromThePictures) {
  TImageScrollBar bar;
  Prepare(bar, false);
  EXPECT_EQ(bar.Measured().TrackStart, 8);
  EXPECT_EQ(bar.Measured().TrackEnd, 192);
  // A press at x 100 gives 92 x 100 / 184; at x 0 -4 is clamped to 0; at
  // x 300 the point is off the track.
  bar.SetValueQuiet(30);
  bar.MouseInput(1, 8, 100, 10);
  EXPECT_EQ(bar.State().Value, 50);
  bar.MouseInput(1, 8, 0, 10);
  EXPECT_EQ(bar.State().Value, 0);
  bar.MouseInput(1, 8, 300, 10);
  EXPECT_EQ(bar.State().Value, 0);
  EXPECT_EQ(changes, 2);

  // A thumb as long as the track still leaves a range of one pixel.
  files.Add("long.bmp", test::Bmp32(200, 20, Opaque));
  TImageScrollBar flat;
  flat.Load("long.bmp", "htrack.bmp", false);
  EXPECT_EQ(flat.Measured().TrackStart, 100);
  EXPECT_EQ(flat.Measured().TrackEnd, 101);
}

// Drags with the left button through the input device, polled as the
// engine polls it, each poll handed to the bar with the device's shift
// state and cursor.
class ScrollBarDragTest : public ScrollBarTest {
 protected:
  void SetUp() override {
    ScrollBarTest::SetUp();
    window.SetMode(false, 640, 480);
    input = std::make_unique<TInput>(&window);
    Poll();
    clock.Advance(TInput::kStartGate);
    Poll();
  }
  void Poll() {
    clock.Advance(20);
    window.ProcessEvents();
    input->Update();
  }
  // One frame of the bar with the pointer at (X, Y), the button held or not.
  void Frame(TImageScrollBar& Bar, int32_t X, int32_t Y, bool Held) {
    window.PushButton(platform::kVkLButton, Held, X, Y);
    Poll();
    Bar.MouseInput(1, input->ShiftState, input->CursorX, input->CursorY);
    Bar.Update(1, 20);
  }

  platform::TTestClock clock{1000};
  platform::TClockOverride clockOverride{clock};
  platform::TFakeWindow window;
  std::unique_ptr<TInput> input;
};

TEST_F(ScrollBarDragTest, DraggingTheThumbGivesTheValuesAlongTheTrack) {
  // A bar at (40, 30) with maximum 7: the value of a point d pixels along
  // is (d - 8) x 7 / 184 rounded, ties to even; the thumb's centre lies at
  // 184 x value div 7 + 8.
  struct TDrag {
    int32_t Along;  // d
    bool Held;
    int32_t Value;
    int32_t ThumbAlong;  // the thumb's near edge: its centre less 8
  };
  const TDrag drags[] = {
      {100, true, 4, 105},   // 3.5 ties to 4; 184 x 4 div 7 = 105
      {60, true, 2, 52},     // 1.978
      {34, true, 1, 26},     // 0.989
      {8, true, 0, 0},       // the track start
      {-20, true, 0, 0},     // off the track: the value stays
      {199, true, 7, 184},   // 7.27 clamped to the maximum
      {100, false, 7, 184},  // released: the pointer moves, the value stays
      {60, true, 2, 52},     // a press away from the thumb jumps there
  };
  for (bool vertical : {false, true}) {
    TImageScrollBar bar;
    Prepare(bar, vertical, 40, 30);
    bar.SetMaximum(7);
    changes = 0;
    int expectedChanges = 0, value = 0;
    for (const TDrag& d : drags) {
      const int32_t x = vertical ? 45 : 40 + d.Along, y = vertical ? 30 + d.Along : 35;
      Frame(bar, x, y, d.Held);
      if (d.Value != value) ++expectedChanges;
      value = d.Value;
      const char* how = vertical ? "vertical" : "horizontal";
      EXPECT_EQ(bar.State().Value, d.Value) << how << " at " << d.Along;
      const TImageState& thumb = bar.Thumb().State();
      EXPECT_EQ(vertical ? thumb.Y - 30 : thumb.X - 40, d.ThumbAlong) << how << " at " << d.Along;
      EXPECT_EQ(vertical ? thumb.X : thumb.Y, vertical ? 40 : 30) << how << ": centred across";
      EXPECT_EQ(thumb.Z, 10) << how;
    }
    EXPECT_EQ(changes, expectedChanges) << (vertical ? "vertical" : "horizontal");
  }
}

TEST_F(ScrollBarDragTest, ADragChangeStaysReportedForFourUpdates) {
  TImageScrollBar bar;
  Prepare(bar, false);
  bar.MouseInput(1, 8, 100, 10);
  EXPECT_EQ(bar.State().ChangeMarker, 4);
  std::vector<int32_t> markers;
  for (int i = 0; i < 5; ++i) {
    bar.Update(1, 16);
    markers.push_back(bar.State().ChangeMarker);
  }
  EXPECT_EQ(markers, (std::vector<int32_t>{3, 2, 1, 0, 0}));
  bar.SetValue(70);  // by script: no marker
  EXPECT_EQ(bar.State().ChangeMarker, 0);
  // A kind outside the input mask neither drags nor reaches the images.
  bar.SetInputMask(2);
  bar.MouseInput(1, 8, 20, 10);
  EXPECT_EQ(bar.State().Value, 70);
}

TEST_F(ScrollBarTest, ValuesAndMaximaAreClampedAndAnUnchangedValueCallsNoHook) {
  TImageScrollBar bar;
  Prepare(bar, false);
  bar.SetValue(40);
  EXPECT_EQ(changes, 1);
  bar.SetMaximum(10);
  EXPECT_EQ(bar.State().Value, 10);
  EXPECT_EQ(bar.Thumb().State().X, 184);  // the thumb followed to the end
  bar.SetMaximum(0);
  bar.SetMaximum(-3);
  EXPECT_EQ(bar.State().Maximum, 10);
  bar.SetValue(10);
  EXPECT_EQ(changes, 1);
  bar.SetValue(-5);
  EXPECT_EQ(bar.State().Value, 0);
  bar.SetValueQuiet(99);
  EXPECT_EQ(bar.State().Value, 10);
  EXPECT_EQ(changes, 2);
}

TEST_F(ScrollBarTest, ProductsOfLargeMaximaNeedSixtyFourBits) {
  TImageScrollBar bar;
  Prepare(bar, false);
  bar.SetMaximum(INT32_MAX);
  bar.SetValue(INT32_MAX);
  EXPECT_EQ(bar.Thumb().State().X, 184);
  bar.SetValue(INT32_MAX / 2);
  EXPECT_EQ(bar.Thumb().State().X, 91);  // 184 x 1073741823 / 2147483647 = 91.99...
  bar.MouseInput(1, 8, 100, 10);
  EXPECT_EQ(bar.State().Value, 1073741824);  // 92 x 2147483647 / 184 = ...823.5, ties to even
}

// A saved bar's record with a chosen value and maximum.
std::vector<uint8_t> SavedWith(TImageScrollBar& Bar, int32_t Value, int32_t Maximum) {
  TMemoryStream saved;
  Bar.SaveToStream(&saved);
  std::vector<uint8_t> bytes = saved.Bytes();
  PutI32At(bytes, 276, Value);
  PutI32At(bytes, 280, Maximum);
  return bytes;
}

TEST_F(ScrollBarTest, SavedValuesOutsideTheRangeAndABarWithoutRange) {
  TImageScrollBar saved;
  Prepare(saved, false);
  struct {
    int32_t Value, Maximum;
    int32_t WantValue, WantThumbX;
  } cases[] = {
      {500, 100, 100, 184},  // beyond the maximum
      {-7, 100, 0, 0},
      {50, 0, 0, 0},  // no range: the thumb at the start, the value 0
      {50, -4, 0, 0},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = SavedWith(saved, c.Value, c.Maximum);
    TMemoryStream stream(bytes.data(), bytes.size());
    TImageScrollBar bar;
    ASSERT_TRUE(bar.LoadFromStream(&stream));
    EXPECT_EQ(bar.State().Value, c.WantValue) << c.Value << " of " << c.Maximum;
    EXPECT_EQ(bar.Thumb().State().X, c.WantThumbX) << c.Value << " of " << c.Maximum;
    bar.Update(1, 16);
    bar.MouseInput(1, 8, 150, 10);
    EXPECT_EQ(bar.State().Value, c.Maximum >= 1 ? 77 : 0) << c.Value << " of " << c.Maximum;
    bar.SetValue(3);
    EXPECT_EQ(bar.State().Value, c.Maximum >= 1 ? 3 : 0) << c.Value << " of " << c.Maximum;
    bar.Update(1, 16);
  }

  // A record cut short: the bar stays reset.
  std::vector<uint8_t> bytes = SavedWith(saved, 30, 100);
  bytes.resize(300);
  TMemoryStream cut(bytes.data(), bytes.size());
  TImageScrollBar bar;
  EXPECT_FALSE(bar.LoadFromStream(&cut));
  EXPECT_EQ(bar.State().Maximum, 100);
  EXPECT_EQ(bar.State().ThumbFile, "");
}

// A loaded bar lays its parts out again (the pictures may have changed
// size); a part already in its place must keep its record, or every save of
// a loaded game differs from the one before.
TEST_F(ScrollBarTest, ALoadedBarSavesTheRecordItLoaded) {
  const auto saveOf = [](TImageScrollBar& Bar) {
    TMemoryStream stream;
    EXPECT_TRUE(Bar.SaveToStream(&stream));
    return stream.Bytes();
  };
  const auto loadedAgain = [&saveOf](const std::vector<uint8_t>& Bytes) {
    TMemoryStream stream(Bytes.data(), Bytes.size());
    TImageScrollBar bar;
    EXPECT_TRUE(bar.LoadFromStream(&stream));
    return saveOf(bar);
  };
  struct {
    const char* Name;
    bool LaidOut;
    void (*Set)(TImageScrollBar&);
  } cases[] = {
      {"new, never laid out", false, [](TImageScrollBar&) {}},
      {"valued", true, [](TImageScrollBar& Bar) { Bar.SetValue(40); }},
      {"moved and faded", true,
       [](TImageScrollBar& Bar) {
         Bar.MoveTo(30, 50, 0, 0);
         Bar.FadeTo(128, 0);
         Bar.Update(1, 16);
       }},
      {"moving", true,
       [](TImageScrollBar& Bar) {
         Bar.MoveTo(300, 20, 0, 400);
         Bar.Update(1, 16);
       }},
  };
  for (const auto& c : cases) {
    TImageScrollBar bar;
    if (c.LaidOut) Prepare(bar, false, 10, 10);
    c.Set(bar);
    const std::vector<uint8_t> first = saveOf(bar);
    const std::vector<uint8_t> second = loadedAgain(first);
    if (c.LaidOut) {
      EXPECT_EQ(second, first) << c.Name;
    }
    EXPECT_EQ(loadedAgain(second), second) << c.Name;
  }
}

TEST_F(ScrollBarTest, TheRecordHoldsEveryFieldAtItsOffsetAndLoadsBack) {
  TImageScrollBar bar;
  Prepare(bar, true, 0, 0);
  bar.SetMaximum(20);
  bar.SetValue(5);
  bar.SetMoveMode(3);
  bar.MoveTo(100, 50, 7, 1000);
  bar.FadeTo(128, 400);
  bar.Update(1, 200);
  bar.SetUserInt(3, -9);
  bar.SetUserText(2, std::string(70, 'u'));  // kept to 64 bytes
  bar.SetInputMask(0x13);
  bar.SetOutputMask(0x21);
  bar.SetMouseOpaque(true);
  bar.Update(1, 0);
  bar.MouseInput(0x1, 8, bar.State().X + 10, bar.State().Y + 8 + 92);  // value 10 at the middle
  ASSERT_EQ(bar.State().Value, 10);

  TMemoryStream saved;
  ASSERT_TRUE(bar.SaveToStream(&saved));
  const std::vector<uint8_t>& b = saved.Bytes();
  ASSERT_GT(b.size(), 706u + 2 * 4776u);
  EXPECT_EQ(I32At(b, 0), bar.State().X);
  EXPECT_GT(I32At(b, 0), 0);
  EXPECT_LT(I32At(b, 0), 100);
  EXPECT_EQ(I32At(b, 8), bar.State().Z);
  EXPECT_EQ(I32At(b, 12), bar.State().Alpha);
  EXPECT_EQ(I32At(b, 16), 1);  // vertical
  EXPECT_EQ(TextAt(b, 20), "vthumb.bmp");
  EXPECT_EQ(TextAt(b, 148), "vtrack.bmp");
  EXPECT_EQ(I32At(b, 276), 10);
  EXPECT_EQ(I32At(b, 280), 20);
  EXPECT_EQ(TextAt(b, 292 + 2 * 65), std::string(64, 'u'));
  EXPECT_EQ(I32At(b, 552 + 12), -9);
  EXPECT_EQ(I32At(b, 568), 0x13);
  EXPECT_EQ(I32At(b, 572), 0x21);
  EXPECT_EQ(I32At(b, 576), 4);  // change marker
  EXPECT_EQ(b[580], 1);         // mouse-opaque
  EXPECT_EQ(I32At(b, 593), 100);
  EXPECT_EQ(I32At(b, 597), 50);
  EXPECT_EQ(I32At(b, 601), 7);
  EXPECT_EQ(I32At(b, 605), 800);   // move remaining
  EXPECT_EQ(I32At(b, 609), 1000);  // move duration
  EXPECT_EQ(I32At(b, 613), 255);   // fade start
  EXPECT_EQ(I32At(b, 617), 128);   // fade target
  EXPECT_EQ(I32At(b, 621), 200);
  EXPECT_EQ(I32At(b, 625), 400);
  EXPECT_EQ(b[629], 3);
  for (size_t offset : {284, 288}) EXPECT_EQ(I32At(b, offset), 0);
  EXPECT_TRUE(std::all_of(b.begin() + 630, b.begin() + 706, [](uint8_t v) { return v == 0; }));

  TImageScrollBar loaded;
  saved.Rewind();
  ASSERT_TRUE(loaded.LoadFromStream(&saved));
  EXPECT_EQ(saved.Remaining(), 0);
  EXPECT_TRUE(loaded.State() == bar.State());
  EXPECT_EQ(loaded.Thumb().State().X, bar.Thumb().State().X);
  EXPECT_EQ(loaded.Thumb().State().Y, bar.Thumb().State().Y);
  EXPECT_EQ(loaded.Track().State().Alpha, bar.State().Alpha);
  EXPECT_TRUE(loaded.IsEnabled());
  EXPECT_EQ(loaded.Measured().TrackEnd, 192);
  // The move goes on where it was.
  loaded.Update(1, 800);
  EXPECT_EQ(loaded.State().X, 100);
  EXPECT_EQ(loaded.State().Z, 7);
  EXPECT_EQ(loaded.State().Alpha, 128);
}

TEST_F(ScrollBarTest, MovesAndFadesOfTheBarAsAWhole) {
  TImageScrollBar bar;
  Prepare(bar, false);
  // Linear: z goes linearly too.
  bar.MoveTo(200, 100, 50, 1000);
  bar.Update(1, 250);
  EXPECT_EQ(bar.State().X, 50);
  EXPECT_EQ(bar.State().Z, 12);  // 12.5 ties to even
  EXPECT_EQ(bar.Track().State().X, 50);
  EXPECT_EQ(bar.Thumb().State().Z, 22);
  // Ease-out moves x and y but not z along its curve.
  bar.SetMoveMode(3);
  bar.MoveTo(1050, 100, 450, 1000);  // from (50, 25, 12)
  bar.Update(1, 500);
  EXPECT_EQ(bar.State().X, 50 + 811);  // 1 - 0.5^2.4 of 1000
  EXPECT_EQ(bar.State().Z, 231);       // 12 + 438 / 2
  bar.Update(1, 500);
  EXPECT_EQ(bar.State().X, 1050);

  // A fade starts from the previous target, not from the alpha shown.
  bar.FadeTo(128, 0);
  bar.FadeTo(0, 500);
  EXPECT_EQ(bar.State().FadeStart, 128);
  bar.Update(1, 250);
  EXPECT_EQ(bar.State().Alpha, 64);
  EXPECT_EQ(bar.Thumb().State().Alpha, 64);
  EXPECT_EQ(bar.Track().State().Alpha, 64);

  // Loading resets every setting.
  bar.SetMaximum(5);
  ASSERT_TRUE(bar.Load("hthumb.bmp", "htrack.bmp", false));
  EXPECT_EQ(bar.State().X, 0);
  EXPECT_EQ(bar.State().Z, 0);
  EXPECT_EQ(bar.State().Maximum, 100);
  EXPECT_EQ(bar.State().Alpha, 255);
  EXPECT_FALSE(bar.IsEnabled());
  // A reset keeps no measure of the pictures it dropped.
  bar.InitState();
  EXPECT_EQ(bar.Measured().ThumbWidth, 0);
  EXPECT_EQ(bar.Measured().TrackStart, 0);
  EXPECT_EQ(bar.Measured().TrackEnd, 1);
}

TEST(ScrollBarEaseTest, ModeSixShakesByAnIntegerThatDiesOut) {
  // Every table entry 0: the shake is (0 - 20)(1 - t).
  ASSERT_TRUE(LoadRandomTable(std::string(RandomTableFileSize, '\0')));
  EXPECT_EQ(TImageScrollBar::Ease(0, 1000, 6, 512), 801);
  EXPECT_EQ(TImageScrollBar::Ease(0, 1000, 6, 1024), 1000);
  EXPECT_EQ(TImageScrollBar::Ease(0, 1000, 6, -1), 0);
  InitRandomTable();
  EXPECT_EQ(TImageScrollBar::Ease(0, 1000, 1, 256), 250);
  EXPECT_EQ(TImageScrollBar::Ease(0, 1000, 0, 256), 1000);
  EXPECT_EQ(TImageScrollBar::Ease(0, 1000, 9, 256), 1000);
}

}  // namespace
}  // namespace kiv::ScrollBarLib_test
