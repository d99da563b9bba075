// The frame compositor on small frames: rounding, depth order, the skip
// rules, opaque commands hiding what lies below them, which strips are
// drawn and presented from frame to frame, afterimages, zoom, the presents,
// and a scene of every kind of command against a fixed picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/uMisc_Stream.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/display/ARGB8888SurfaceCopy.h"
#include "graphics/display/dddd7.h"
#include "graphics/image/ARGB8888Bitmap.h"
#include "graphics/image/ARGB8888Blend.h"
#include "graphics/support/KernelIsas.h"
#include "support/fakes/fake_frame_display.h"
#include "support/fakes/fake_rows_display.h"
#include "support/writers/PngWriter.h"

namespace kiv {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

TEST(RoundCoord, HalvesGoUpAndExtremesAreHeld) {
  const struct {
    float v;
    int32_t want;
  } cases[] = {
      {0.0f, 0},
      {0.5f, 1},
      {2.4f, 2},
      {-0.5f, 0},
      {-0.6f, -1},
      {-1.5f, -1},
      {-2.5f, -2},
      {-65537.0f, -65537},
      {-65536.5f, -65537},
      // The half is added without rounding the sum to single precision.
      {0.49999997f, 0},
      {8388609.0f, 8388609},
      {-8454145.0f, -8454145},
      {1e20f, 2147483647},
      {-1e20f, -2147483647 - 1},
      {NaN, 0},
      {Inf, 0},
      {-Inf, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundCoord(c.v), c.want) << c.v;
}

// A queued quad's corners and first source corners are rounded as
// RoundCoord rounds them, four at a time or one by one, whatever the
// other values of the quad; the second source corners are kept.
TEST(RoundCoord, QueuedQuadsRoundTheirCornersTheSameWay) {
  std::vector<float> values = {0.0f,      -0.0f,      0.5f,        -0.5f,       0.49999997f, -0.50000006f,
                               1.5f,      -1.5f,      -2.5f,       -65535.5f,   -65536.0f,   -65536.5f,
                               -65537.0f, 8388609.0f, 16777215.0f, 16777216.0f, 3e7f,        -3e7f,
                               1e20f,     -1e20f,     1279.4999f,  -0.25f,      -65535.99f,  4095.5f};
  // Halves and their float neighbours, at many sizes and both signs.
  for (const float whole : {0.0f, 1.0f, 2.0f, 100.0f, 4095.0f, 65534.0f, 65535.0f, 1e6f, 8388606.0f}) {
    for (const float sign : {1.0f, -1.0f}) {
      const float h = sign * (whole + 0.5f);
      values.insert(values.end(), {h, std::nextafter(h, 0.0f), std::nextafter(h, sign * 1e30f)});
    }
  }
  uint32_t random = 12345;
  for (int i = 0; i < 2000; ++i) {
    random = random * 1103515245u + 12345u;
    const float unit = static_cast<float>(random >> 8) / 16777216.0f;
    // Spread over -70000 .. 70000, with quarters and halves among them.
    values.push_back(i % 3 == 0 ? std::round(unit * 560000.0f - 280000.0f) / 4.0f
                                : unit * 140000.0f - 70000.0f);
  }
  TARGB8888CellDraw cd;
  cd.SetSize(16, 16);
  for (size_t first = 0; first < values.size(); first += 16) {
    TQuad quad{};
    float* rounded[4] = {quad.X, quad.Y, quad.U1, quad.V1};
    for (size_t i = 0; i < 16; ++i) rounded[i / 4][i % 4] = values[(first + i) % values.size()];
    quad.U2[1] = 0.25f;
    quad.V2[2] = -7.75f;
    cd.ResetQueue();
    cd.AddQuad(quad, nullptr, 0, 0, 255, 0, 0xFFFFFF, bmAlpha);
    ASSERT_EQ(cd.CommandCount, 1);
    const TCellDrawCommand& c = cd.Commands[0];
    const float* got[4] = {c.X, c.Y, c.U1, c.V1};
    for (size_t i = 0; i < 16; ++i) {
      const float v = rounded[i / 4][i % 4];
      EXPECT_EQ(got[i / 4][i % 4], static_cast<float>(RoundCoord(v))) << v;
    }
    EXPECT_EQ(c.U2[1], 0.25f);
    EXPECT_EQ(c.V2[2], -7.75f);
  }
}

// A W x H compositor with helpers to queue and look at strip lists.
class Compositor : public ::testing::Test {
 protected:
  static constexpr int32_t W = 40, H = 150;  // strips of 60, 60 and 30 rows
  static constexpr uint32_t Back = 0x102030;
  TARGB8888CellDraw cd;

  void SetUp() override { cd.SetSize(W, H); }

  void Render(int32_t MaxZ = 65536, float ZoomX = 1.0f, float ZoomY = 1.0f) {
    cd.Render(Back, false, 0, 0, ZoomX, ZoomY, MaxZ);
  }
  // The list the last Render drew from.
  const TCellDrawStrip& Strip(int32_t s) const { return cd.PreviousStrips[size_t(s)]; }
  std::vector<uint32_t> Colors(int32_t s) const {
    std::vector<uint32_t> colors;
    for (int32_t i = 0; i < Strip(s).Count; ++i) colors.push_back(Strip(s).Commands[i].MulColor);
    return colors;
  }
  uint32_t Pixel(int32_t x, int32_t y) { return cd.FrameImage.ScanLine(y)[x]; }
  // A translucent solid rectangle, told apart by its colour.
  void Solid(uint32_t Color, float Z, float Left = 0, float Top = 0, float Right = W, float Bottom = 10) {
    cd.AddSolidRect(128, 0, Left, Top, Right, Bottom, Z, 0, Color, bmAlpha);
  }
};

// The frame image and the strip buffer start half a page away from where a
// picture of the frame's size starts, so that a row copied from the one
// into the other never reads just where it wrote.
TEST(CompositorStores, FrameAndStripBufferLieHalfAPageFromPictures) {
  for (const auto& [width, height] : {std::pair{1280, 720}, {800, 600}, {640, 480}}) {
    TARGB8888CellDraw cd;
    cd.SetSize(width, height);
    TARGB8888 picture;
    picture.SetSize(width, height);
    auto place = [](const uint32_t* Pixels) { return reinterpret_cast<uintptr_t>(Pixels) % 4096; };
    EXPECT_EQ(place(picture.ScanLine(0)), 0u) << width;
    EXPECT_EQ(place(cd.FrameImage.ScanLine(0)), 2048u) << width;
    EXPECT_EQ(place(cd.StripBuffer.ScanLine(0)), 2048u) << width;
  }
}

// A compositor without rows (never sized, or sized to height 0) has no
// strips: a command reaching over the origin is queued and dropped.
TEST(CompositorWithoutRows, RendersNothing) {
  for (const int32_t width : {-1, 0, 40}) {
    TARGB8888CellDraw cd;
    if (width >= 0) cd.SetSize(width, 0);
    cd.AddSolidRect(255, 0, -5, -5, 5, 5, 0, 0, 1, bmCopy);
    cd.Render(0, false, 0, 0, 1, 1, 65536);
    EXPECT_EQ(cd.StripCount, 0) << width;
    EXPECT_EQ(cd.CommandCount, 0) << width;
  }
}

TEST_F(Compositor, SortsByRoundedDepthThenQueueOrder) {
  Solid(1, 5.0f);
  Solid(2, 5.4f);  // rounds to 5: after the first
  Solid(3, 1.0f);
  Solid(4, -0.5f);  // rounds to 0
  Solid(5, 0.0f);
  Solid(6, -0.6f);  // rounds to -1
  Render();
  EXPECT_EQ(Colors(0), (std::vector<uint32_t>{Back, 6, 4, 5, 3, 1, 2}));
}

TEST_F(Compositor, DepthsBeyondTheKeyRangeKeepTheirOrder) {
  Solid(1, 1e8f);
  Solid(2, 8388607.0f);
  Solid(3, -1e8f);
  Solid(4, 0.0f);
  Render(std::numeric_limits<int32_t>::max());
  // -1e8 lies below the background's depth, so the background hides it.
  EXPECT_EQ(Colors(0), (std::vector<uint32_t>{Back, 4, 1, 2}));
}

TEST_F(Compositor, NonFiniteCoordinatesDropTheCommand) {
  TARGB8888 image;
  image.SetSize(4, 4);
  TQuad quad{{0, 4, 4, 0}, {0, 0, 4, 4}, {0, 4, 4, 0}, {0, 0, 4, 4}, {}, {}};
  TQuad bad = quad;
  bad.Y[2] = NaN;
  TQuad badSource = quad;
  badSource.U2[1] = Inf;
  TQuad badSecond = quad;
  badSecond.V2[3] = NaN;
  cd.AddSolidRect(255, 0, NaN, 0, 10, 10, 0, 0, 1, bmCopy);
  cd.AddSolidRect(255, 0, 0, 0, 10, 10, Inf, 0, 1, bmCopy);
  cd.AddFillRect(0xFF000001, bmCopy, 0, -Inf, 10, 10, 0, 0);
  cd.AddImageRect(&image, 0, 0, 0, 0, 0, NaN, 4, 0, 0, 255, 0, 0xFFFFFF, bmAlpha);
  cd.AddImageBlit(&image, 255, 0, 0, 0, 0, 4, 4, NaN, 0, 0, 0xFFFFFF, bmAlpha, 0);
  cd.AddQuad(bad, &image, 0, 0, 255, 0, 0xFFFFFF, bmAlpha);
  cd.AddQuad(badSecond, &image, 0, 0, 255, 0, 0xFFFFFF, bmAlpha);
  cd.AddCrossFadeQuad(badSource, &image, 0, &image, 0, 255, 128, 0, 0xFFFFFF, bmAlpha);
  cd.AddQuad(quad, &image, NaN, 0, 255, 0, 0xFFFFFF, bmAlpha);
  EXPECT_EQ(cd.CommandCount, 0);
  cd.AddQuad(quad, &image, 0, 0, 255, 0, 0xFFFFFF, bmAlpha);
  EXPECT_EQ(cd.CommandCount, 1);
}

TEST_F(Compositor, SkipRules) {
  const struct {
    const char* name;
    float left, top, right, bottom, z;
    int32_t opacity;
    bool drawn;
  } cases[] = {
      {"plain", 0, 0, 10, 10, 0, 128, true},
      {"depth at MaxZ", 0, 0, 10, 10, 100, 128, false},
      {"depth below MaxZ", 0, 0, 10, 10, 99.4f, 128, true},
      {"one column", 5, 0, 5, 10, 0, 128, false},
      {"columns that round together", 5.1f, 0, 5.4f, 10, 0, 128, false},
      {"one row", 0, 7, 10, 7, 0, 128, false},
      {"wholly left", -10, 0, -1, 10, 0, 128, false},
      {"touching column 0", -10, 0, 0, 10, 0, 128, true},
      {"wholly right", W, 0, W + 5, 10, 0, 128, false},
      {"wholly above", 0, -20, 10, -1, 0, 128, false},
      {"opacity 0", 0, 0, 10, 10, 0, 0, false},
  };
  for (const auto& c : cases) {
    cd.AddSolidRect(c.opacity, 0, c.left, c.top, c.right, c.bottom, c.z, 0, 7, bmAlpha);
    Render(100);
    EXPECT_EQ(Strip(0).Count, c.drawn ? 2 : 1) << c.name;
  }
}

TEST_F(Compositor, CommandsGoToTheStripsTheirRowsTouch) {
  Solid(1, 0, 0, 59, 10, 60);     // strips 0 and 1
  Solid(2, 0, 0, 125, 10, 1000);  // strip 2, the end held to the last strip
  Solid(3, 0, 0, -500, 10, 5);    // strip 0
  Render();
  EXPECT_EQ(Colors(0), (std::vector<uint32_t>{Back, 1, 3}));
  EXPECT_EQ(Colors(1), (std::vector<uint32_t>{Back, 1}));
  EXPECT_EQ(Colors(2), (std::vector<uint32_t>{Back, 2}));
}

TEST_F(Compositor, OpaqueCommandsHideWhatLiesBelowInTheStripsTheyCover) {
  TARGB8888 opaque, alpha;
  opaque.SetSize(W, H);
  alpha.SetSize(W, H);
  opaque.SetAlphaInUse(false);
  alpha.SetAlphaInUse(true);
  const struct {
    const char* name;
    const TARGB8888* image;
    uint8_t mode;
    int32_t opacity;
    uint32_t add, mul;
    float srcRight;
    bool covers;
  } cases[] = {
      {"copy", &opaque, bmCopy, 255, 0, 0xFFFFFF, W, true},
      {"alpha blend", &opaque, bmAlpha, 255, 0, 0xFFFFFF, W, true},
      {"alpha blend, opacity 254", &opaque, bmAlpha, 254, 0, 0xFFFFFF, W, false},
      {"image with alpha", &alpha, bmCopy, 255, 0, 0xFFFFFF, W, false},
      {"source past the image", &opaque, bmCopy, 255, 0, 0xFFFFFF, W + 1, false},
      {"screen, white added", &opaque, 3, 255, 0xFFFFFF, 0xFFFFFF, W, true},
      {"screen", &opaque, 3, 255, 0, 0xFFFFFF, W, false},
      {"multiply, black", &opaque, 4, 255, 0, 0, W, true},
      {"difference", &opaque, 5, 255, 0, 0xFFFFFF, W, false},
      {"solid copy", nullptr, bmCopy, 255, 0, 0x123456, W, true},
      {"solid lighten, white", nullptr, 6, 255, 0x0000FF, 0xFFFF00, W, true},
      {"solid darken, black", nullptr, 7, 255, 0, 0, W, true},
      {"solid darken, grey", nullptr, 7, 255, 0, 0x010101, W, false},
      {"solid mode 10", nullptr, 10, 255, 0, 0, W, false},
  };
  for (const auto& c : cases) {
    Solid(1, -5);  // below the command
    if (c.image)
      cd.AddImageRect(c.image, 0, 0, 0, 0, 0, c.srcRight, H, 0, 0, c.opacity, c.add, c.mul, c.mode);
    else
      cd.AddSolidRect(c.opacity, c.add, 0, 0, W, H, 0, 0, c.mul, c.mode);
    Render();
    EXPECT_EQ(Strip(0).Count, c.covers ? 1 : 3) << c.name;
  }
  // A quad that covers strip 0 only leaves the lists of the others whole.
  cd.AddImageRect(&opaque, 0, 0, 0, 0, 0, W, 70, 0, 0, 255, 0, 0xFFFFFF, bmCopy);
  Render();
  EXPECT_EQ(Strip(0).Count, 1);
  EXPECT_EQ(Strip(1).Count, 2);
}

TEST_F(Compositor, AStripIsDrawnOnItsChangeFrameAndTheNextTwo) {
  // Pixels poked into the frame show which strips were drawn again.
  auto poke = [&] {
    for (int32_t s = 0; s < 3; ++s) cd.FrameImage.ScanLine(s * 60)[0] = 0x12345678;
  };
  auto drawn = [&] {
    std::vector<bool> d;
    for (int32_t s = 0; s < 3; ++s) d.push_back(Pixel(0, s * 60) != 0x12345678);
    return d;
  };
  const std::vector<bool> all{true, true, true}, none{false, false, false}, middle{false, true, false};
  for (int frame = 0; frame < 5; ++frame) {
    poke();
    Solid(1, 0, 0, 70, 10, 80);
    Render();
    EXPECT_EQ(drawn(), frame < 3 ? all : none) << frame;
  }
  EXPECT_EQ(cd.RedrawCount, (std::vector<int32_t>{0, 0, 0}));
  // A change in strip 1 alone.
  for (int frame = 0; frame < 4; ++frame) {
    poke();
    Solid(2, 0, 0, 70, 10, 80);
    Render();
    EXPECT_EQ(drawn(), frame < 3 ? middle : none) << frame;
  }
  // Invalidated rows.
  cd.InvalidateRect(0, 59.9f, 0, 60.0f);
  poke();
  Solid(2, 0, 0, 70, 10, 80);
  Render();
  EXPECT_EQ(drawn(), (std::vector<bool>{true, true, false}));
  // The background alone, in the colour with its alpha made opaque.
  cd.Reset();
  cd.Render(0x00ABCDEF, false, 0, 0, 1, 1, 65536);
  EXPECT_EQ(Pixel(W - 1, H - 1), 0xFFABCDEFu);
}

TEST_F(Compositor, InvalidatingUpToTheLastRowStaysInsideTheStrips) {
  const struct {
    int32_t height;
    float top, bottom;
    std::vector<uint8_t> dirty;
  } cases[] = {
      {120, 0, 120, {1, 1}},  // the bottom on the frame's end
      {120, 59.9f, 60, {1, 1}}, {120, 61, 119, {0, 1}},   {120, -100, 1e9f, {1, 1}},
      {120, NaN, 60, {0, 0}},   {150, 0, 150, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    cd.SetSize(W, c.height);
    std::fill(cd.DirtyFlags.begin(), cd.DirtyFlags.end(), 0);
    cd.InvalidateRect(0, c.top, W, c.bottom);
    EXPECT_EQ(cd.DirtyFlags, c.dirty) << c.height << " " << c.top << " " << c.bottom;
  }
  cd.SetSize(W, 120);
  cd.InvalidateAll();
  EXPECT_EQ(cd.DirtyFlags, (std::vector<uint8_t>{1, 1}));
}

TEST_F(Compositor, AFullQueueStillGetsItsBackground) {
  for (int i = 0; i < 300; ++i) Solid(uint32_t(i), 0, 0, 130, 5, 140);
  EXPECT_EQ(cd.CommandCount, TARGB8888CellDraw::MaxCommands);
  Render();
  EXPECT_EQ(Colors(0), (std::vector<uint32_t>{Back}));
  EXPECT_EQ(Pixel(0, 0), 0xFF000000u | Back);
  EXPECT_EQ(Strip(2).Count, TCellDrawStrip::MaxCommands);  // the rest dropped for that strip
}

// Two images whose change serials are swapped: their OR stays the same, but
// the picture changed.
TEST_F(Compositor, APictureIsDrawnAgainWhenEitherImageChanges) {
  const int32_t savedCounter = ChangeCounter;
  TARGB8888 a, b;
  a.SetSize(W, 60);
  b.SetSize(W, 60);
  a.FillRect(0, 0, W, 60, 0xFF0000FF);
  b.FillRect(0, 0, W, 60, 0xFFFF0000);
  ChangeCounter = 1, a.Changed();
  ChangeCounter = 2, b.Changed();
  int32_t hookPos = -1;
  a.FrameHook = [&](int32_t pos) { hookPos = pos; };
  const TQuad quad{{0, W, W, 0}, {0, 0, 60, 60}, {0, W, W, 0}, {0, 0, 60, 60}, {0, W, W, 0}, {0, 0, 60, 60}};
  auto frame = [&](int32_t framePos) {
    cd.AddCrossFadeQuad(quad, &a, 0, &b, framePos, 255, 0, 0, 0xFFFFFF, bmAlpha);
    Render();
  };
  for (int i = 0; i < 4; ++i) frame(0);
  EXPECT_EQ(cd.RedrawCount[0], 0);
  // Another frame position alone draws nothing, but the hook hears of it.
  frame(9);
  EXPECT_EQ(cd.RedrawCount[0], 0);
  EXPECT_EQ(hookPos, 9);
  a.FillRect(0, 0, W, 60, 0xFF00FF00);
  ChangeCounter = 2, a.Changed();
  ChangeCounter = 1, b.Changed();
  frame(9);
  EXPECT_EQ(cd.RedrawCount[0], 3);
  EXPECT_EQ(Pixel(5, 5), 0xFF00FF00u);
  ChangeCounter = savedCounter;
}

TEST_F(Compositor, AfterimageAveragesSixteenFramesThenDrawsPlainly) {
  Render();
  cd.StartAfterimage();
  std::vector<int32_t> counts;
  for (int frame = 0; frame < 18; ++frame) {
    cd.Render(0xFFFFFF, false, 0, 0, 1, 1, 65536);
    counts.push_back(cd.AfterimageCount[0]);
    if (frame == 0) {
      EXPECT_EQ(Pixel(0, 0), 0xFE878F97u);  // half the old, half the new
    }
  }
  EXPECT_EQ(counts, (std::vector<int32_t>{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0}));
  EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu);
  // A strip drawn on the request frame only: strip 2 is unchanged then.
  for (int frame = 0; frame < 3; ++frame) Render();
  cd.StartAfterimage();
  Solid(1, 0, 0, 0, 10, 10);
  Render();
  EXPECT_EQ(cd.AfterimageCount, (std::vector<int32_t>{16, 0, 0}));
  cd.ClearAfterimage();
  EXPECT_EQ(cd.AfterimageCount, (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(Compositor, ZoomMovesQuadKindsButNotRuleBlitsOrTheBackground) {
  TARGB8888 image;
  image.SetSize(20, 20);
  const TQuad quad{{10, 30, 30, 10}, {0, 0, 20, 20}, {0, 20, 20, 0},
                   {0, 0, 20, 20},   {0, 20, 20, 0}, {0, 0, 20, 20}};
  const struct {
    const char* name;
    std::function<void()> queue;
    bool zoomed;
  } cases[] = {
      {"quad", [&] { cd.AddQuad(quad, &image, 0, 0, 128, 0, 0xFFFFFF, bmAlpha); }, true},
      {"solid", [&] { cd.AddSolidRect(128, 0, 10, 0, 30, 20, 0, 0, 1, bmAlpha); }, true},
      {"cross-fade", [&] { cd.AddCrossFadeQuad(quad, &image, 0, &image, 0, 128, 9, 0, 0xFFFFFF, bmAlpha); },
       true},
      {"rule", [&] { cd.AddRuleQuad(quad, &image, 0, &image, 0, 128, 9, 1, 0, 0xFFFFFF, bmAlpha); }, true},
      {"mask", [&] { cd.AddMaskQuad(quad, &image, 0, &image, 0, 128, 9, 0, 0xFFFFFF, bmAlpha); }, true},
      {"rule blit", [&] { cd.AddImageBlit(&image, 128, 10, 0, 0, 0, 20, 20, 0, 0, 0, 0xFFFFFF, bmAlpha, 3); },
       false},
      {"at the zoom depth limit",
       [&] { cd.AddSolidRect(128, 0, 10, 0, 30, 20, float(cd.ZoomDepthLimit), 0, 1, bmAlpha); }, false},
  };
  for (const auto& c : cases) {
    c.queue();
    Render(1 << 20, 2.0f, 1.0f);
    ASSERT_EQ(Strip(0).Count, 2) << c.name;
    // Columns about the centre 20: 10 -> 0, 30 -> 40; rows untouched.
    EXPECT_EQ(Strip(0).Commands[1].X[0], c.zoomed ? 0.0f : 10.0f) << c.name;
    EXPECT_EQ(Strip(0).Commands[1].X[1], c.zoomed ? 40.0f : 30.0f) << c.name;
    EXPECT_EQ(Strip(0).Commands[1].Y[2], 20.0f) << c.name;
    EXPECT_EQ(Strip(0).Commands[0].X[1], float(W)) << "background";
  }
  // The zoomed corner is the nearest float to the exact value: at 1.1
  // about the centre 400 of an 800-wide frame, column 45 goes just below
  // 9.5 (so it rounds to 9), not onto 9.5.
  cd.SetSize(800, 60);
  Solid(1, 0, 45, 0, 300, 20);
  Render(65536, 1.1f, 1.0f);
  EXPECT_EQ(Strip(0).Commands[1].X[0], float((45.0 - 400.0) * double(1.1f) + 400.0));
  EXPECT_EQ(RoundCoord(Strip(0).Commands[1].X[0]), 9);
  cd.SetSize(W, H);
  // A camera position alone moves nothing.
  Solid(1, 0, 10, 0, 30, 20);
  cd.Render(Back, false, 5, 5, 1, 1, 65536);
  EXPECT_EQ(Strip(0).Commands[1].X[0], 10.0f);
}

using platform::TRowsDisplay;

TEST_F(Compositor, PresentSendsTheStripsDrawnAndNothingForAStaticFrame) {
  TRowsDisplay display;
  TDDDD7 draw(&display);
  draw.GameWidth = W + 10, draw.GameHeight = H + 20;
  ASSERT_TRUE(draw.TryInitialize());
  display.Sent.clear();
  using TRows = std::vector<std::pair<int, int>>;
  const TRows whole{{0, H + 20}};
  const TRows middle{{10 + 60, 10 + 120}};
  for (int frame = 0; frame < 8; ++frame) {
    Solid(frame < 4 ? 1 : 2, 0, 0, 70, 10, 80);
    Render();
    display.Sent.clear();
    cd.PresentToDirectDraw(draw, 5, 10, false, frame == 0);
    if (frame == 0) {
      EXPECT_EQ(display.Sent, whole);
    }
    if (frame == 3) {
      EXPECT_EQ(display.Sent, TRows{}) << "static";
    }
    if (frame == 4) {
      EXPECT_EQ(display.Sent, middle);
    }
    if (frame == 7) {
      EXPECT_EQ(display.Sent, TRows{}) << "static";
    }
  }
  EXPECT_EQ(draw.BackBuffer[size_t(70) * (W + 10) + 5], 0xFF000000u | Back);
  EXPECT_EQ(draw.BackBuffer[size_t(70) * (W + 10) + 4], 0xFF000000u) << "left of the frame";
}

using platform::TFrameMemoryDisplay;

// Where the display keeps its frame in memory of its own, the strips drawn
// go straight into it, none through the back buffer: the whole frame while
// the display holds none (at first, and after it lost it), then each strip
// drawn at its place; a static frame writes and shows nothing.
TEST_F(Compositor, PresentWritesTheStripsDrawnStraightIntoTheDisplaysFrame) {
  TFrameMemoryDisplay display;
  TDDDD7 draw(&display);
  draw.GameWidth = W + 10, draw.GameHeight = H + 20;
  ASSERT_TRUE(draw.TryInitialize());
  using TRows = TFrameMemoryDisplay::TRows;
  const TRows whole{{0, H + 20}}, middle{{10 + 60, 10 + 120}}, none{{0, 0}};
  auto present = [&](int frame) {
    Solid(frame < 4 ? 1 : 2, 0, 0, 70, 10, 80);
    Render();
    display.Locks.clear(), display.Shown.clear(), display.Sent.clear();
    cd.PresentToDirectDraw(draw, 5, 10, false, false);
  };
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(frame);
    present(frame);
    EXPECT_EQ(display.Sent, TRows{}) << "nothing handed over to be copied again";
    if (frame == 0 || frame == 4) {
      EXPECT_EQ(display.Locks, frame == 0 ? whole : middle);
      EXPECT_EQ(display.Shown, display.Locks);
    }
    if (frame == 3 || frame == 7) {
      EXPECT_EQ(display.Locks, TRows{}) << "static";
      EXPECT_EQ(display.Shown, none) << "static";
    }
  }
  EXPECT_EQ(display.Pixel(5, 70), 0xFF000000u | Back);
  EXPECT_EQ(display.Pixel(4, 70), 0u) << "left of the frame";
  EXPECT_TRUE(display.SlackIntact());
  EXPECT_EQ(draw.BackBuffer[size_t(70) * (W + 10) + 5], 0xFF000000u) << "the back buffer is not written";
  // A display that lost its frame gets the whole frame again, static or not.
  display.Held = false;
  present(8);
  EXPECT_EQ(display.Locks, whole);
  EXPECT_EQ(display.Pixel(5, 70), 0xFF000000u | Back);
}

// Straight into the display the copy keeps the back surface's depth, and
// interlaced it writes the rows of the frame's parity also where a strip
// lands on an odd row.
TEST_F(Compositor, PresentStraightKeepsTheDepthAndTheParityOfTheRows) {
  const struct {
    int32_t Depth;
    uint32_t Back;  // the background as the display's memory holds it
  } cases[] = {{32, 0xFF102030u}, {24, 0x102030u}, {16, 0x1106u}, {15, 0x886u}};
  const int32_t savedParity = FrameParity;
  FrameParity = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Depth);
    TFrameMemoryDisplay display;
    TDDDD7 draw(&display);
    draw.GameWidth = W, draw.GameHeight = H + 1;
    ASSERT_TRUE(draw.TryInitialize());
    ASSERT_TRUE(draw.SetFullScreenMode(W, H + 1, c.Depth, 0, ""));
    cd.Reset();
    Render();
    cd.PresentToDirectDraw(draw, 0, 1, true, true);
    for (int i = 0; i < 3; ++i) Render();  // until the first frame's strips are done
    EXPECT_EQ(display.Depth, c.Depth);
    EXPECT_EQ(display.Pixel(3, 1), 0u);
    EXPECT_EQ(display.Pixel(3, 2), c.Back);
    EXPECT_EQ(display.Pixel(3, 3), 0u);
    // Strip 1 alone changes; it lands on row 61, an odd one.
    Solid(0xFFFFFF, 0, 0, 70, W, 80);
    Render();
    display.Locks.clear();
    cd.PresentToDirectDraw(draw, 0, 1, true, false);
    ASSERT_EQ(display.Locks, (TFrameMemoryDisplay::TRows{{60, 121}}));
    EXPECT_EQ(display.Pixel(3, 61), 0u);
    EXPECT_EQ(display.Pixel(3, 62), c.Back);
    EXPECT_NE(display.Pixel(3, 72), c.Back) << "the rectangle";
    EXPECT_EQ(display.Pixel(3, 73), 0u);
    EXPECT_TRUE(display.SlackIntact());
  }
  FrameParity = savedParity;
}

TEST_F(Compositor, PresentToDCSendsOneWholeCopyFromTwoThirdsOfTheStrips) {
  cd.SetSize(W, 600);
  for (int frame = 0; frame < 4; ++frame) Render();
  TBitmap dc(W, 600);
  EXPECT_EQ(cd.PresentToDC(dc, 0, 0, false), 0);
  EXPECT_EQ(cd.PresentToDC(dc, 0, 0, true), 1);
  for (int32_t strips : {5, 6}) {
    for (int frame = 0; frame < 4; ++frame) Render();
    cd.InvalidateRect(0, 0, 0, float(strips * 60 - 1));
    Render();
    EXPECT_EQ(cd.PresentToDC(dc, 0, 0, false), strips == 6 ? 1 : 5);
  }
}

TEST_F(Compositor, SaveFrameWritesAnOpaqueBitmap) {
  cd.Render(0x00FF8000, false, 0, 0, 1, 1, 65536);
  cd.FrameImage.ScanLine(0)[0] = 0x00123456;
  TMemoryStream stream;
  ASSERT_TRUE(cd.SaveFrameToStream(&stream));
  EXPECT_EQ(Pixel(0, 0), 0xFF123456u);
  stream.SetPosition(0);
  TARGB8888 back;
  back.LoadBmpFromStream(&stream);
  ASSERT_EQ(back.Width(), W);
  EXPECT_EQ(back.ScanLine(1)[1], 0xFFFF8000u);
}

// A dozen commands of every kind on a 320 x 240 frame, through zoom and
// camera, against a fixed picture, with every kernel set.
TEST(CompositorScene, RendersTheFixedPicture) {
  TARGB8888 photo, sprite, rule, mask;
  photo.SetSize(96, 64);
  sprite.SetSize(48, 48);
  rule.SetSize(96, 64);
  mask.SetSize(96, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 96; ++x) {
      photo.ScanLine(y)[x] = 0xFF000000u | uint32_t(x * 2) << 16 | uint32_t(y * 3) << 8 | 0x60;
      rule.ScanLine(y)[x] = uint32_t((x + y) * 255 / 160);
      mask.ScanLine(y)[x] = (x / 12 + y / 12) % 2 ? 0xFFu : 0x40u;
    }
  photo.SetAlphaInUse(false);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      const int32_t dx = x - 24, dy = y - 24;
      const uint32_t a = dx * dx + dy * dy < 20 * 20 ? 255u : 0u;
      sprite.ScanLine(y)[x] = a << 24 | 0xE0A020u;
    }
  sprite.UpdateAlphaInUse();
  TQuad turned{{150, 220, 200, 130}, {30, 50, 120, 100}, {0, 96, 96, 0},
               {0, 0, 64, 64},       {0, 96, 96, 0},     {0, 0, 64, 64}};

  for (const TBlendKernelSet* set : test::AllSets()) {
    test::TUseKernels use(*set);
    TARGB8888CellDraw cd;
    cd.SetSize(320, 240);
    cd.AddImageRect(&photo, 0, 0, 0, 0, 0, 96, 64, -10, 0, 255, 0, 0xFFFFFF, bmCopy);
    cd.AddImageRect(&photo, 0, 100, 0, 0, 0, 96, 64, 0, 0, 160, 0x202020, 0xFFC0C0, bmAlpha);
    cd.AddQuad(turned, &sprite, 5, 0, 255, 0, 0xFFFFFF, bmAlpha);
    cd.AddFillRect(0x8000FF00, bmAlpha, 20, 150, 120, 230, 3, 0);
    cd.AddSolidRect(255, 0x101010, 200, 10, 300, 40, 4, 0, 0x808080, 3);
    cd.AddSolidRect(200, 0, 250, 140, 310, 235, 6, 0, 0x4060A0, 4);
    cd.AddImageBlit(&sprite, 128, 260, 60, 0, 0, 48, 48, 7, 0, 0, 0xFFFFFF, bmAlpha, 40);
    cd.AddCrossFadeQuad(turned, &photo, 1, &rule, 0, 255, 100, 0, 0xFFFFFF, bmAlpha);
    TQuad lower = turned;
    for (float& y : lower.Y) y += 110;
    cd.AddRuleQuad(lower, &photo, 2, &rule, 0, 255, 128, 3, 0, 0xFFFFFF, bmAlpha);
    TQuad left = lower;
    for (float& x : left.X) x -= 120;
    cd.AddMaskQuad(left, &photo, 2.5f, &mask, 0, 230, 200, 0, 0xFFFFFF, bmAlpha);
    cd.AddImageRect(&sprite, 0, 0, 190, 0, 0, 48, 48, 2000, 0, 255, 0x400000, 0xFFFFFF, 8);
    cd.AddSolidRect(255, 0, 0, 0, 320, 240, 70000, 0, 0xFF0000, bmCopy);  // at MaxZ: not drawn
    cd.Render(0x203040, false, 3, 0, 1.1f, 0.95f, 70000);
    EXPECT_TRUE(
        test::WritePng(cd.FrameImage, test::PngOutputPath(std::string("compositor_scene_") + set->Name)));
    EXPECT_EQ(PixelsSha256(cd.FrameImage), "C180DE23BC48DD5117C939030601D8602A4675E538A2919C9E18E29DD85F9F35")
        << set->Name;
  }
}

}  // namespace
}  // namespace kiv
