// The transition layer: the scene rendered over the background colour and
// presented as far as it changed; each mode's picture through its duration
// against the kernels' own results; freezing below a depth; stopping;
// saving and loading with the pictures; damaged saves.
#include "objects/KivGraphicLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/display/dddd7.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/ImageLibFixture.h"
#include "platform/display.h"
#include "sound/uSoundLib.h"
#include "support/fakes/fake_rows_display.h"

namespace kiv::KivGraphicLib_test {
namespace {

using platform::TRowsDisplay;

TEST(KivGraphic, RendersTheSceneOverTheBackgroundAndPresentsWhatChanged) {
  // The compositor takes its size from SystemSettings when TKivGraphic is constructed, so the
  // global screen size is saved here, overridden before the constructor runs and restored right
  // after it; 42–43 check that the 64 x 100 size took effect.
  const int32_t savedWidth = SystemSettings.ScreenWidth, savedHeight = SystemSettings.ScreenHeight;
  SystemSettings.ScreenWidth = 64, SystemSettings.ScreenHeight = 100;
  TKivGraphic graphic;
  SystemSettings.ScreenWidth = savedWidth, SystemSettings.ScreenHeight = savedHeight;
  TARGB8888CellDraw& cd = *graphic.Compositor();
  ASSERT_EQ(cd.Width, 64);
  ASSERT_EQ(cd.Height, 100);

  // The fake display records each band of rows that a present sends, which is how the test sees
  // what changed.
  TRowsDisplay display;
  TDDDD7 draw(&display);
  draw.GameWidth = 64, draw.GameHeight = 100;
  ASSERT_TRUE(draw.TryInitialize());
  using TRows = std::vector<std::pair<int, int>>;
  // Both squares are queued again on every frame before Render. Sent is cleared between Render and
  // Present, so after each call it holds only that present's rows.
  auto frame = [&](float zoom) {
    // A square at depth 10, zoomed with the camera, and one at depth 2000
    // that the camera leaves alone.
    cd.AddSolidRect(255, 0, 22, 10, 42, 30, 10, 0, 0xFF0000, bmCopy);
    cd.AddSolidRect(255, 0, 0, 80, 10, 90, 2000, 0, 0x00FF00, bmCopy);
    graphic.Render(false, 65535, 0, 0, zoom, zoom);
    display.Sent.clear();
    graphic.Present(draw, 0, 0, false, false);
  };
  graphic.SetBackgroundColor(0x0000FF);
  frame(1.0f);
  EXPECT_EQ(display.Sent, (TRows{{0, 100}})) << "the first present is whole";
  // Pixel (5, 50) lies outside both squares, so it shows the background colour.
  EXPECT_EQ(cd.FrameImage.ScanLine(50)[5], 0xFF0000FFu);
  // Row 20, column 32 is inside the red square (22..42 by 10..30), so the back buffer received the
  // composed pixel.
  EXPECT_EQ(draw.BackBuffer[size_t(20) * 64 + 32], 0xFFFF0000u);
  // Three identical frames leave nothing changed, so the last present sends no rows.
  for (int i = 0; i < 3; ++i) frame(1.0f);
  EXPECT_EQ(display.Sent, TRows{}) << "a static scene sends nothing";
  // Zoom 2 about the centre (32, 50) maps x to 32 + 2(x − 32) and y to 50 + 2(y − 50). The red
  // square's x 22..42 becomes 12..52 and its y 10..30 becomes −30..10, so only a band from row 0
  // changes.
  frame(2.0f);
  EXPECT_EQ(display.Sent, (TRows{{0, 60}}));
  // With that mapping, (13, 5) falls inside the zoomed red square.
  EXPECT_EQ(cd.FrameImage.ScanLine(5)[13], 0xFFFF0000u) << "zoomed about the centre";
  // The depth-2000 square keeps its place at rows 80..90 under zoom 2, so (5, 85) stays green.
  EXPECT_EQ(cd.FrameImage.ScanLine(85)[5], 0xFF00FF00u) << "above the zoom depth";
  // Reset returns the background to opaque black and forgets the last presented frame, so the next
  // present sends every row again.
  graphic.Reset();
  EXPECT_EQ(graphic.BackgroundColor(), 0xFF000000u);
  frame(2.0f);
  EXPECT_EQ(display.Sent, (TRows{{0, 100}})) << "whole after a reset";
}

// ---------------------------------------------------------------- fixture

constexpr int32_t kW = 64, kH = 48;
// The small square's depth sits above the depth 1000 used for partial freezes and depth
// transitions, and below the whole-screen limit 65535.
constexpr int32_t kTopDepth = 2000;

// Two scenes: a picture covering the screen at depth 10 and a small square
// at depth 2000 over it.
uint32_t PixelA(int32_t X, int32_t Y) {
  // Red rises 4 per column (at most 63 × 4 = 252) and green 5 per row (at most 47 × 5 = 235), so
  // each channel stays in a byte. Neighbouring pixels differ, which makes any shift or mix-up of
  // the picture visible.
  return 0xFF000000u | uint32_t(X * 4) << 16 | uint32_t(Y * 5) << 8 | 0x20u;
}
uint32_t PixelB(int32_t X, int32_t Y) {
  // Unlike A, green falls from 255 down to 20 and blue rises with X, so a pixel of B never passes
  // for the same pixel of A.
  return 0xFF300000u | uint32_t(255 - Y * 5) << 8 | uint32_t(X * 4);
}
// The rule: dark at the left, bright at the right (blue byte).
uint32_t RulePixel(int32_t X, int32_t) {
  return 0xFF000000u | uint32_t(X * 4);
}

// Builds a W x H picture pixel by pixel from one of the functions above, so every expected pixel
// can be computed back.
std::unique_ptr<TARGB8888> Picture(int32_t W, int32_t H, uint32_t (*Pixel)(int32_t, int32_t)) {
  auto image = std::make_unique<TARGB8888>();
  image->SetSize(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) image->ScanLine(y)[x] = Pixel(x, y);
  return image;
}

// Snapshots an image through Assign, so later frames or transitions on the graphic cannot change
// the expectation taken here.
std::unique_ptr<TARGB8888> Copy(const TARGB8888& Image) {
  auto copy = std::make_unique<TARGB8888>();
  copy->Assign(&Image);
  return copy;
}

// The mean difference of the colour channels (alpha aside): the measure of
// a picture that went through JPEG, whose sharp edges ring.
double MeanColourDiff(const TARGB8888& A, const TARGB8888& B) {
  // A size mismatch yields 256, above any real channel difference of at most 255, so it fails both
  // the "≤ 3.0" and the "== 0" checks.
  if (A.Width() != B.Width() || A.Height() != B.Height()) return 256;
  double sum = 0;
  for (int32_t y = 0; y < A.Height(); ++y)
    for (int32_t x = 0; x < A.Width(); ++x)
      for (int shift = 0; shift < 24; shift += 8)
        sum += std::abs(int(A.ScanLine(y)[x] >> shift & 0xFF) - int(B.ScanLine(y)[x] >> shift & 0xFF));
  // Example: one pixel off by 6 in one channel out of a 64 x 48 picture gives 6 / (3 × 3072) ≈
  // 0.00065.
  return sum / (3.0 * A.Width() * A.Height());
}

// The largest difference of one colour channel (alpha aside).
int MaxColourDiff(const TARGB8888& A, const TARGB8888& B) {
  // The same 256 sentinel as MeanColourDiff, for pictures of different sizes.
  if (A.Width() != B.Width() || A.Height() != B.Height()) return 256;
  int most = 0;
  for (int32_t y = 0; y < A.Height(); ++y)
    for (int32_t x = 0; x < A.Width(); ++x)
      for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(A.ScanLine(y)[x] >> shift & 0xFF), b = int(B.ScanLine(y)[x] >> shift & 0xFF);
        most = std::max(most, std::abs(a - b));
      }
  return most;
}

class KivGraphicTest : public ::testing::Test {
 protected:
  // OnDraw stands in for the render thread: it queues the scene, then renders with the layer's
  // transition, so Frame() yields one complete frame. The two rule files, at full and half size,
  // serve the rule fades and the scaling check.
  KivGraphicTest() {
    graphic.SetSize(kW, kH);
    graphic.OnDraw = [this](bool Interlaced, bool, int32_t Limit) {
      QueueScene(*graphic.Compositor());
      graphic.Render(Interlaced, Limit, 0, 0, 1.0f, 1.0f);
    };
    files.Add("rule.bmp", test::Bmp32(kW, kH, RulePixel));
    files.Add("small_rule.bmp", test::Bmp32(kW / 2, kH / 2, RulePixel));
  }
  // The damaged-load tests log errors and may set ErrorPending; clearing both here keeps one test
  // from leaking into the next.
  ~KivGraphicTest() override {
    ClearErrorLog();
    ErrorPending = false;
  }

  // The scene fills the screen at depth 10. The square spans x 48..60 and y 4..16 at kTopDepth, so
  // (50, 10) is always inside it and (20, 30) always outside it.
  void QueueScene(TARGB8888CellDraw& Cd) {
    Cd.AddImageRect(scene, 0, 0, 0, 0, 0, kW, kH, 10, 0, 255, 0, 0xFFFFFF, bmCopy);
    Cd.AddSolidRect(255, 0, 48, 4, 60, 16, kTopDepth, 0, topColour, bmCopy);
  }
  // One frame of the thread: the scene and the transition.
  void Frame() { graphic.OnDraw(false, true, 65535); }
  // The scene alone, with Extra queued at its depth, rendered by a
  // compositor of its own.
  std::unique_ptr<TARGB8888> Reference(const std::function<void(TARGB8888CellDraw&)>& Extra = nullptr) {
    // A separate compositor with an opaque black background renders the same queue, so the
    // reference does not depend on the graphic's transition state.
    TARGB8888CellDraw cd;
    cd.SetSize(kW, kH);
    QueueScene(cd);
    if (Extra) Extra(cd);
    cd.Render(0xFF000000u, false, 0, 0, 1.0f, 1.0f, 65535);
    return Copy(cd.FrameImage);
  }
  TARGB8888& FrameImage() { return graphic.Compositor()->FrameImage; }
  // Freezes scene A, then shows scene B behind the layer.
  std::unique_ptr<TARGB8888> CaptureAThenShowB(int32_t Z = 65535) {
    scene = a_.get();
    Frame();
    graphic.Capture(Z);
    scene = b_.get();
    return Copy(graphic.CaptureImage());
  }

  TKivGraphic graphic;
  test::TMemoryGameFiles files;
  std::unique_ptr<TARGB8888> a_ = Picture(kW, kH, PixelA), b_ = Picture(kW, kH, PixelB);
  const TARGB8888* scene = a_.get();
  uint32_t topColour = 0x00FF00;
};

// ---------------------------------------------------------------- modes

// What the screen shows at a step: the captured picture, the live scene, or
// a kernel's result with the value given.
enum TWant { wCapture, wScene, wCross, wRule, wColour };

// AtMs is an absolute time; the mode test advances by the difference from the previous step.
struct TStep {
  int32_t AtMs;
  TWant Want;
  int32_t Value;  // the cross-fade factor, the rule's progress, the colour's mix
};

// Start begins the transition on the graphic, and EndsIn is the mode expected after the last step.
struct TModeCase {
  const char* Name;
  std::function<void(TKivGraphic&)> Start;
  std::vector<TStep> Steps;
  uint8_t EndsIn;
};

TEST_F(KivGraphicTest, EachWholeScreenModeThroughItsDurationAgainstTheKernels) {
  // kRed is half transparent and kClearBlue fully clear. The cases below show that a fade to the
  // red colour stays as gmColorFade, while a fade to the clear colour returns to gmLive.
  constexpr uint32_t kRed = 0x80FF0000u, kClearBlue = 0x000000FFu;
  // Progress is elapsed × 255 / duration, truncated, so at 500 of 1000 ms it is 127. Fade-outs use
  // that 127 as the factor, and fade-ins use 255 − 127 = 128.
  const TModeCase cases[] = {
      {"fade in",
       [](TKivGraphic& g) { g.FadeIn(1000, 65535, 0, ""); },
       {{0, wCross, 255}, {500, wCross, 128}, {1000, wScene, 0}},
       gmLive},
      {"fade out",
       [](TKivGraphic& g) { g.FadeOut(1000, 65535, 0, ""); },
       {{0, wCross, 0}, {500, wCross, 127}, {1000, wCapture, 0}},
       gmFrozen},
      {"rule fade in",
       [](TKivGraphic& g) { g.FadeIn(1000, 65535, 2, "rule.bmp"); },
       {{0, wRule, 255}, {500, wRule, 128}, {1000, wScene, 0}},
       gmLive},
      {"rule fade out",
       [](TKivGraphic& g) { g.FadeOut(1000, 65535, 2, "rule.bmp"); },
       {{0, wScene, 0}, {500, wRule, 127}, {1000, wCapture, 0}},
       gmFrozen},
      {"colour fade that stays",
       [&](TKivGraphic& g) { g.StartColorFade(1000, 65535, 0, kRed); },
       {{0, wColour, 0}, {500, wColour, 127}, {1000, wColour, 255}},
       gmColorFade},
      {"colour fade to a clear colour",
       [&](TKivGraphic& g) { g.StartColorFade(1000, 65535, 1, kClearBlue); },
       {{0, wColour, 0}, {500, wColour, 127}, {1000, wScene, 0}},
       gmLive},
  };
  for (const TModeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from a reset layer, so the mode, colour and capture of the case before
    // cannot carry over.
    graphic.Reset();
    const std::unique_ptr<TARGB8888> captured = CaptureAThenShowB();
    // Opaque black is also the start colour that the wColour expectation lerps from.
    ASSERT_EQ(graphic.State().Color, 0xFF000000u) << "a capture leaves opaque black as the colour";
    c.Start(graphic);
    // The rule fades read the rule into the captured picture's alpha.
    const std::unique_ptr<TARGB8888> receiver = Copy(graphic.CaptureImage());
    // Scene B does not change during a case, so the live reference is rendered only once.
    const std::unique_ptr<TARGB8888> live = Reference();
    int32_t at = 0;
    for (const TStep& step : c.Steps) {
      SCOPED_TRACE(step.AtMs);
      // Advance adds to the elapsed time rather than setting it, hence the difference.
      graphic.Advance(step.AtMs - at);
      at = step.AtMs;
      Frame();
      TARGB8888 want;
      want.SetSize(kW, kH);
      const TKivGraphicState& s = graphic.State();
      switch (step.Want) {
        case wCapture:
          want.Assign(captured.get());
          break;
        case wScene:
          want.Assign(live.get());
          break;
        case wCross:
          // The expectation comes from the same kernels the layer uses, fed with the captured
          // picture and the live scene, so only an exact match passes at 265.
          receiver->CrossFadeTo(&want, live.get(), 0, 0, 0, 0, kW, kH, uint8_t(step.Value));
          break;
        case wRule:
          receiver->RuleFadeTo(&want, live.get(), 0, 0, 0, 0, kW, kH, uint8_t(step.Value), 2);
          break;
        case wColour:
          // The colour the screen is blended with is lerped from opaque black to the state's
          // colour by the step value, and the blend mode is bmAlpha offset by the state's Blend.
          live->ColorBlendRectTo(&want, 0, 0, kW, kH, LerpColor(0xFF000000u, s.Color, step.Value),
                                 uint8_t(bmAlpha + s.Blend));
          break;
      }
      EXPECT_EQ(MaxColourDiff(*graphic.GetScreenImage(), want), 0);
    }
    EXPECT_EQ(graphic.State().Mode, c.EndsIn);
    // Only a colour fade that stays is shown from BufferImage; every other end mode shows some
    // other image.
    const bool bufferShown = graphic.State().Mode == gmColorFade;
    EXPECT_EQ(graphic.GetScreenImage() == &graphic.BufferImage(), bufferShown);
  }
}

// Each transition here is queued at depth 1000, below the square at 2000. Changing topColour after
// the start and finding it on screen shows that the layers above keep rendering live.
TEST_F(KivGraphicTest, TransitionsAtADepthAreQueuedUnderTheLiveLayersAbove) {
  const TModeCase cases[] = {
      {"fade in", [](TKivGraphic& g) { g.StartFadeIn(1000, 1000); }, {{500, wCross, 128}}, gmFadeIn},
      {"rule fade out",
       [](TKivGraphic& g) { g.StartRuleFadeOut(1000, 1000, 2, "rule.bmp"); },
       {{500, wRule, 127}},
       gmRuleFadeOut},
      {"colour",
       [](TKivGraphic& g) { g.StartColorFade(1000, 1000, 0, 0xFF0000FFu); },
       {{500, wColour, 127}},
       gmColorFade},
  };
  for (const TModeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    graphic.Reset();
    CaptureAThenShowB();
    c.Start(graphic);
    // The copy is taken after Start, so a rule fade's alpha is already in it.
    const std::unique_ptr<TARGB8888> receiver = Copy(graphic.CaptureImage());
    const TStep& step = c.Steps[0];
    graphic.Advance(step.AtMs);
    topColour = 0xFFFF00;  // the layer above the depth changes and shows
    Frame();
    EXPECT_EQ(graphic.GetScreenImage(), &FrameImage());
    EXPECT_EQ(graphic.State().Mode, c.EndsIn);
    // The expectation is the plain scene with the transition's own picture queued at depth 1000 in
    // a separate compositor: the captured picture with its factor as alpha, a rule blit at the
    // rule's progress, or a fill of the lerped colour.
    const std::unique_ptr<TARGB8888> want = Reference([&](TARGB8888CellDraw& cd) {
      const TARGB8888* image = receiver.get();
      if (step.Want == wCross)
        cd.AddImageRect(image, 0, 0, 0, 0, 0, kW, kH, 1000, 0, step.Value, 0, 0xFFFFFF, bmAlpha);
      else if (step.Want == wRule)
        cd.AddImageBlit(image, step.Value, 0, 0, 0, 0, kW, kH, 1000, 0, 0, 0xFFFFFF, bmAlpha, 2);
      else
        cd.AddFillRect(LerpColor(0xFF000000u, 0xFF0000FFu, step.Value), bmAlpha, 0, 0, kW, kH, 1000, 0);
    });
    EXPECT_EQ(MaxColourDiff(FrameImage(), *want), 0);
    // (50, 10) is inside the square, which now shows the new yellow.
    EXPECT_EQ(FrameImage().ScanLine(10)[50], 0xFFFFFF00u);
  }
}

// With zero duration Progress starts at 0, so the first frame shows only the captured picture; the
// next Advance of any length ends the fade.
TEST_F(KivGraphicTest, ADurationOfZeroStartsAtNothingAndEndsAtTheNextAdvance) {
  CaptureAThenShowB();
  graphic.StartFadeIn(0, 65535);
  EXPECT_EQ(graphic.Progress(), 0);
  Frame();
  EXPECT_EQ(MaxColourDiff(*graphic.GetScreenImage(), graphic.CaptureImage()), 0);
  graphic.Advance(16);
  EXPECT_EQ(graphic.State().Mode, gmLive);
}

// 2000000000 × 255 = 510000000000 divided by 2100000000 gives 242.86, truncated to 242. The second
// Advance would reach 4000000000 ms, but the elapsed time is held at the duration and the fade-out
// ends frozen.
TEST_F(KivGraphicTest, LongTransitionsKeepTheirProgressPastThirtyTwoBitProducts) {
  CaptureAThenShowB();
  // 2000000000 x 255 overflows 32 bits.
  graphic.StartFadeOut(2100000000, 65535);
  graphic.Advance(2000000000);
  EXPECT_EQ(graphic.Progress(), 242);  // 2000000000 x 255 / 2100000000
  graphic.Advance(2000000000);
  EXPECT_EQ(graphic.State().Elapsed, 2100000000) << "held at the duration";
  EXPECT_EQ(graphic.State().Mode, gmFrozen);
}

TEST_F(KivGraphicTest, RuleTypesOutsideTheRangeAreThreeAndRulesOfOtherSizesAreScaled) {
  CaptureAThenShowB();
  for (const int32_t type : {-1, 8, 1000}) {
    graphic.StartRuleFadeIn(100, 65535, type, "rule.bmp");
    EXPECT_EQ(graphic.State().RuleType, 3) << type;
  }
  graphic.StartRuleFadeOut(100, 65535, 7, "small_rule.bmp");
  EXPECT_EQ(graphic.State().RuleType, 7);
  EXPECT_EQ(graphic.State().FileName, "small_rule.bmp");
  // The 32 x 24 rule runs 0..124 across; stretched over 64 columns.
  const TARGB8888& c = graphic.CaptureImage();
  EXPECT_EQ(c.ScanLine(0)[0] >> 24, 0u);
  const uint32_t corner = c.ScanLine(kH - 1)[kW - 1] >> 24;
  // The 32-wide rule carries blue up to 31 × 4 = 124. Stretched over 64 columns, column 32 lands
  // near rule column 16, which carries 64. The tolerance of 3 allows for scaling.
  EXPECT_NEAR(int(corner), 124, 3);
  EXPECT_NEAR(int(c.ScanLine(20)[32] >> 24), 64, 3);
  // A rule that cannot be found leaves the alpha alone; the fade runs.
  graphic.StartRuleFadeIn(100, 65535, 0, "none.bmp");
  EXPECT_EQ(c.ScanLine(kH - 1)[kW - 1] >> 24, corner);
  EXPECT_EQ(graphic.State().Mode, gmRuleFadeIn);
}

TEST_F(KivGraphicTest, AFrozenScreenBelowADepthKeepsTheLayersAboveLive) {
  // A capture at depth 1000 takes only what lies below 1000, so the square at 2000 is absent from
  // the picture.
  const std::unique_ptr<TARGB8888> captured = CaptureAThenShowB(1000);
  // Captured below 1000: scene A without the square (A shows there).
  EXPECT_EQ(captured->ScanLine(10)[50], PixelA(50, 10));
  EXPECT_EQ(graphic.State().Z, 1000);
  topColour = 0xFF00FF;
  Frame();
  // The frozen picture hides scene B at (20, 30).
  EXPECT_EQ(FrameImage().ScanLine(30)[20] & 0xFFFFFFu, PixelA(20, 30) & 0xFFFFFFu) << "B stays hidden";
  EXPECT_EQ(FrameImage().ScanLine(10)[50], 0xFFFF00FFu) << "the square above is live";

  // A whole-screen freeze is queued at 60000: a layer deeper than that
  // stays live over it.
  scene = a_.get();
  // Stop ends the freeze at 1000 before a whole-screen capture of scene A.
  graphic.Stop();
  graphic.Capture(65535);
  // The rect is queued straight into the compositor before Frame() adds the scene, and its depth
  // of 60001 puts it just over the freeze at 60000.
  graphic.Compositor()->AddSolidRect(255, 0, 0, 0, 8, 8, 60001, 0, 0x123456, bmCopy);
  Frame();
  EXPECT_EQ(FrameImage().ScanLine(2)[2], 0xFF123456u);
  EXPECT_EQ(FrameImage().ScanLine(30)[20] & 0xFFFFFFu, PixelA(20, 30) & 0xFFFFFFu);
  // Capturing again while frozen keeps the first picture.
  scene = b_.get();
  // The scene is now B, but a capture while frozen changes nothing, so (20, 30) still holds A's
  // pixel.
  graphic.Capture(65535);
  EXPECT_EQ(graphic.CaptureImage().ScanLine(30)[20] & 0xFFFFFFu, PixelA(20, 30) & 0xFFFFFFu);
}

TEST_F(KivGraphicTest, StopLeavesInTheFrameWhatTheScreenShowed) {
  struct TCase {
    const char* Name;
    std::function<void(TKivGraphic&)> Start;
    // This table gives, for each mode, what Stop leaves in the compositor frame after 400 ms into
    // a 1000 ms transition.
    TWant Frame;  // wCapture, wScene, or the buffer (wColour)
  };
  const TCase cases[] = {
      {"frozen", [](TKivGraphic&) {}, wCapture},
      {"fade in", [](TKivGraphic& g) { g.StartFadeIn(1000, 65535); }, wScene},
      {"fade out", [](TKivGraphic& g) { g.StartFadeOut(1000, 65535); }, wColour},
      {"rule fade in", [](TKivGraphic& g) { g.StartRuleFadeIn(1000, 65535, 1, "rule.bmp"); }, wScene},
      {"rule fade out", [](TKivGraphic& g) { g.StartRuleFadeOut(1000, 65535, 1, "rule.bmp"); }, wColour},
      {"colour", [](TKivGraphic& g) { g.StartColorFade(1000, 65535, 3, 0xFF00FF00u); }, wColour},
      {"fade out at a depth", [](TKivGraphic& g) { g.StartFadeOut(1000, 1000); }, wScene},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    graphic.Reset();
    const std::unique_ptr<TARGB8888> captured = CaptureAThenShowB();
    c.Start(graphic);
    graphic.Advance(400);
    Frame();
    const std::unique_ptr<TARGB8888> shown = Copy(*graphic.GetScreenImage());
    const std::unique_ptr<TARGB8888> frameBefore = Copy(FrameImage());
    graphic.Stop();
    // wCapture selects the captured picture, wScene the frame rendered before Stop, and otherwise
    // the image that was on screen (the buffer).
    const TARGB8888& want = c.Frame == wCapture ? *captured : c.Frame == wScene ? *frameBefore : *shown;
    EXPECT_EQ(MaxColourDiff(FrameImage(), want), 0);
    // Whatever the mode, Stop returns to live at full depth and clears both the capture and the
    // buffer to opaque black.
    EXPECT_EQ(graphic.State().Mode, gmLive);
    EXPECT_EQ(graphic.State().Z, 65535);
    EXPECT_EQ(graphic.CaptureImage().ScanLine(5)[5], 0xFF000000u);
    EXPECT_EQ(graphic.BufferImage().ScanLine(5)[5], 0xFF000000u);
  }
}

// After a stop the captured picture is black for every way a transition
// draws it, not only when asked for: a fade started without a capture
// starts from black, a frozen screen is black below its depth.
TEST_F(KivGraphicTest, TransitionsAfterAStopDrawABlackCapture) {
  struct TCase {
    const char* Name;
    std::function<void(TKivGraphic&)> Start;
    int32_t Advance;
    // True for the depth-1000 cases, where the square at 2000 is drawn over the black.
    bool AboveLive;  // the square at depth 2000 is over the transition
  };
  const TCase cases[] = {
      {"whole-screen fade in at its start", [](TKivGraphic& g) { g.StartFadeIn(1000, 65535); }, 0, false},
      {"whole-screen rule fade in at its start",
       [](TKivGraphic& g) { g.StartRuleFadeIn(1000, 65535, 1, "rule.bmp"); }, 0, false},
      {"fade in at a depth at its start", [](TKivGraphic& g) { g.StartFadeIn(1000, 1000); }, 0, true},
      {"fade out at a depth, done", [](TKivGraphic& g) { g.StartFadeOut(1000, 1000); }, 1000, true},
      {"whole-screen fade out, done", [](TKivGraphic& g) { g.StartFadeOut(1000, 65535); }, 1000, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    graphic.Reset();
    CaptureAThenShowB();
    // The capture taken just before is wiped by Stop, so each start below works from black.
    graphic.Stop();
    c.Start(graphic);
    graphic.Advance(c.Advance);
    Frame();
    const TARGB8888& shown = *graphic.GetScreenImage();
    // Colours only: a rule fade takes the captured picture's alpha from
    // the rule.
    EXPECT_EQ(shown.ScanLine(30)[20] & 0xFFFFFFu, 0u) << "the scene below is covered by black";
    // topColour still holds its default 0x00FF00 here.
    EXPECT_EQ(shown.ScanLine(10)[50] & 0xFFFFFFu, c.AboveLive ? topColour : 0u);
  }
}

// The fade is whole-screen, so what is shown comes from BufferImage. The present then sends all kH
// rows, and the back buffer pixel matches the buffer.
TEST_F(KivGraphicTest, AWholeScreenFadeIsPresentedAndWrittenFromTheBuffer) {
  TRowsDisplay display;
  TDDDD7 draw(&display);
  draw.GameWidth = kW, draw.GameHeight = kH;
  ASSERT_TRUE(draw.TryInitialize());
  CaptureAThenShowB();
  graphic.StartFadeOut(1000, 65535);
  graphic.Advance(500);
  Frame();
  display.Sent.clear();
  graphic.Present(draw, 0, 0, false, false);
  EXPECT_EQ(display.Sent, (std::vector<std::pair<int, int>>{{0, kH}}));
  EXPECT_EQ(draw.BackBuffer[size_t(30) * kW + 20] & 0xFFFFFFu,
            graphic.BufferImage().ScanLine(30)[20] & 0xFFFFFFu);

  TMemoryStream bitmap;
  // The bitmap is written from the buffer as well; reading it back gives the same colours with
  // opaque alpha.
  ASSERT_TRUE(graphic.WriteScreenBitmap(&bitmap));
  bitmap.Rewind();
  TARGB8888 read;
  read.LoadFromStream(&bitmap, "screen.bmp");
  EXPECT_EQ(MaxColourDiff(read, graphic.BufferImage()), 0);
  EXPECT_EQ(read.ScanLine(0)[0] >> 24, 255u);
}

TEST_F(KivGraphicTest, AnAnimationPlaysOverTheCapturedPictureAndEndsWithItsMotion) {
  test::TAnimationSpec spec;
  // The animation lasts 2000 ms but is played over a 1000 ms fade, which gives speed 2.
  spec.Width = kW, spec.Height = kH, spec.Length = 2000;
  test::TLayerSpec layer;
  TABMPKey first = test::Key(0, 2), last = test::Key(2000, 2);
  first.Blend = last.Blend = 1;
  layer.Keys = {first, last};
  spec.Motions.push_back({"wipe", {layer}});
  spec.Images.push_back({10, "img0", "", 3, test::SolidPng(kW, kH, 0x0000FF)});
  files.Add("wipe.b", test::AnimationBytes(spec));

  CaptureAThenShowB();
  graphic.FadeOut(1000, 65535, 0, "wipe.b");
  // A ".b" name on a fade-out leaves the frozen mode as it was.
  EXPECT_EQ(graphic.State().Mode, gmFrozen) << "a \".b\" fade out does nothing";
  // The upper-case "WIPE.B" still starts the animation, so the extension is matched regardless of
  // case.
  graphic.FadeIn(1000, 65535, 0, "WIPE.B");
  ASSERT_EQ(graphic.State().Mode, gmAnimation);
  EXPECT_EQ(graphic.Widget().GetZ(), TKivGraphic::kAnimationDepth);
  graphic.Advance(500);
  EXPECT_FLOAT_EQ(graphic.Widget().Animation().Speed, 2.0f) << "2000 ms of animation in 1000 ms";
  Frame();
  EXPECT_EQ(FrameImage().ScanLine(30)[20] & 0xFFFFFFu, PixelA(20, 30) & 0xFFFFFFu)
      << "image 0 is the captured picture";
  EXPECT_EQ(graphic.GetScreenImage(), &FrameImage());
  // 500 + 500 ms reaches the 1000 ms duration, and the layer goes back to live.
  graphic.Advance(500);
  EXPECT_EQ(graphic.State().Mode, gmLive);

  graphic.StartAnimation(1000, 65535, "wipe.png");
  EXPECT_EQ(graphic.State().Mode, gmLive) << "only \".b\" files play";
}

// A sound front of 16 streamed and 8 static channels.
class TStreams16 : public TSSound {
 public:
  int32_t ChannelCount() const override { return 16; }
};
class TStatics8 : public TDSound {
 public:
  int32_t ChannelCount() const override { return 8; }
};
class TSound16 : public TSound {
 public:
  TSSound* Streams() override { return &streams; }
  TDSound* Statics() override { return &statics; }
  TStreams16 streams;
  TStatics8 statics;
};

// The layer takes its default channels (14 streamed, 4 static) from the sound front. Reset
// restores those defaults rather than keeping a value set before it, and the channels set later
// are handed to the widget's animation when it starts.
TEST(KivGraphicChannels, AnimationsPlayOnTheWidgetsOwnChannelsAlsoAfterAReset) {
  test::TMemoryGameFiles files;
  files.Add("anim.b", test::EventAnimation(32, 32, {0x102030}));
  TSound16 sound;
  TKivGraphic graphic(&sound);
  graphic.SetSize(32, 32);
  EXPECT_EQ(graphic.State().StreamChannel, 14);
  EXPECT_EQ(graphic.State().EffectChannel, 4);
  graphic.SetStreamChannel(3);
  graphic.Reset();
  EXPECT_EQ(graphic.State().StreamChannel, 14) << "not the scripts' channel 0";
  EXPECT_EQ(graphic.State().EffectChannel, 4);
  graphic.SetStreamChannel(9);
  graphic.SetEffectChannel(2);
  graphic.StartAnimation(100, 65535, "anim.b");
  EXPECT_EQ(graphic.Widget().Animation().StreamChannel, 9);
  EXPECT_EQ(graphic.Widget().Animation().EffectChannelBase, 2);
}

// ---------------------------------------------------------------- saving

int32_t I32At(const std::vector<uint8_t>& B, size_t Offset) {
  // Reads a little-endian 32-bit value at Offset.
  return static_cast<int32_t>(uint32_t(B[Offset]) | uint32_t(B[Offset + 1]) << 8 |
                              uint32_t(B[Offset + 2]) << 16 | uint32_t(B[Offset + 3]) << 24);
}
// Writes V little-endian, the inverse of I32At.
void PutI32At(std::vector<uint8_t>& B, size_t Offset, int32_t V) {
  for (int i = 0; i < 4; ++i) B[Offset + size_t(i)] = static_cast<uint8_t>(uint32_t(V) >> (8 * i));
}

// The save begins with a fixed state block of this many bytes, and the picture entries start at an
// offset computed from it.
constexpr size_t kStateSize = 2209;

// Layout the checks below rely on: 0 background colour; 4 the afterimage flag; 5 the file name's
// length, then the name from 6; 133 mode; 134 elapsed; 138 duration; 142 colour; 146 previous
// colour; 150 blend; 151 effect channel; 152 stream channel; 153 Z; 157 capture flag; 158 buffer
// flag; 161 rule type. The rest of the block is zero.
TEST_F(KivGraphicTest, SavedInTheMiddleOfARuleFadeItLoadsTheSame) {
  CaptureAThenShowB();
  graphic.SetBackgroundColor(0x112233);
  graphic.SetRenderFlag(true);
  graphic.StartRuleFadeOut(1000, 65535, 5, "rule.bmp");
  graphic.Advance(400);
  Frame();
  const std::unique_ptr<TARGB8888> capture = Copy(graphic.CaptureImage());
  const std::unique_ptr<TARGB8888> frame = Copy(FrameImage());
  TMemoryStream saved;
  graphic.SaveToStream(&saved);
  // Saving does not disturb the rule already read into the capture's alpha.
  EXPECT_EQ(graphic.CaptureImage().ScanLine(0)[0] >> 24, 0u) << "saving keeps the running fade's rule";

  const std::vector<uint8_t> bytes = saved.Bytes();
  ASSERT_GT(bytes.size(), kStateSize);
  EXPECT_EQ(uint32_t(I32At(bytes, 0)), 0xFF112233u);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes[5], 8);
  EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 14), "rule.bmp");
  EXPECT_EQ(bytes[133], gmRuleFadeOut);
  EXPECT_EQ(I32At(bytes, 134), 400);
  EXPECT_EQ(I32At(bytes, 138), 1000);
  EXPECT_EQ(uint32_t(I32At(bytes, 142)), 0xFF000000u);
  EXPECT_EQ(I32At(bytes, 153), 65535);
  EXPECT_EQ(bytes[157], 1);
  EXPECT_EQ(bytes[158], 1);
  EXPECT_EQ(I32At(bytes, 161), 5);
  EXPECT_TRUE(std::all_of(bytes.begin() + 165, bytes.begin() + kStateSize, [](uint8_t b) { return b == 0; }));
  // Each picture entry has two leading bytes, then its name, a 32-bit size, and the JPEG data
  // starting with the FF D8 marker. For "Capture.jpg" that puts the size at +13 and the data at
  // +17.
  const size_t pictures = kStateSize + 4776 + 16 * 2;
  EXPECT_EQ(std::string(bytes.begin() + pictures + 2, bytes.begin() + pictures + 13), "Capture.jpg");
  EXPECT_EQ(bytes[pictures + 17], 0xFF);
  EXPECT_EQ(bytes[pictures + 18], 0xD8);

  TKivGraphic loaded;
  loaded.SetSize(kW, kH);
  saved.Rewind();
  EXPECT_TRUE(loaded.LoadFromStream(&saved));
  // The load consumes the whole save, pictures included.
  EXPECT_EQ(saved.Remaining(), 0);
  EXPECT_TRUE(ErrorLogLines().empty());
  EXPECT_EQ(loaded.State(), graphic.State());
  // The pictures go through JPEG, which is lossy, so they are compared by mean difference instead
  // of exactly.
  EXPECT_LE(MeanColourDiff(loaded.CaptureImage(), *capture), 3.0);
  EXPECT_LE(MeanColourDiff(loaded.Compositor()->FrameImage, *frame), 3.0);
  EXPECT_NEAR(int(loaded.CaptureImage().ScanLine(30)[20] >> 8 & 0xFF),
              int(capture->ScanLine(30)[20] >> 8 & 0xFF), 4);
  // JPEG keeps no alpha. An alpha of 252 (63 × 4, the rule's last column) means the load read
  // rule.bmp into the capture again.
  EXPECT_EQ(loaded.CaptureImage().ScanLine(kH - 1)[kW - 1] >> 24, 252u) << "the rule read again";
}

TEST_F(KivGraphicTest, ASaveOfTheLiveSceneHoldsOnlyTheFrame) {
  Frame();
  TMemoryStream saved;
  graphic.SaveToStream(&saved);
  const std::vector<uint8_t> bytes = saved.Bytes();
  // A live save has no captured picture, only the buffer.
  EXPECT_EQ(bytes[157], 0);
  EXPECT_EQ(bytes[158], 1);
  const size_t picture = kStateSize + 4776 + 16 * 2;
  EXPECT_EQ(std::string(bytes.begin() + picture + 2, bytes.begin() + picture + 12), "Buffer.jpg");
  // The entry's header takes 2 + 10 + 4 = 16 bytes, and its size field counts everything after it.
  EXPECT_EQ(size_t(I32At(bytes, picture + 12)), bytes.size() - picture - 16);

  // A colour fade needs no captured picture either; its fields and the
  // animation's channels at their offsets.
  graphic.StartColorFade(800, 1500, 4, 0x40123456u);
  graphic.StartColorFade(800, 1500, 5, 0x80654321u);
  graphic.SetEffectChannel(5);
  graphic.SetStreamChannel(6);
  TMemoryStream colour;
  graphic.SaveToStream(&colour);
  const std::vector<uint8_t> c = colour.Bytes();
  EXPECT_EQ(c[133], gmColorFade);
  EXPECT_EQ(uint32_t(I32At(c, 142)), 0x80654321u);
  EXPECT_EQ(uint32_t(I32At(c, 146)), 0x40123456u);
  EXPECT_EQ(c[150], 5);
  EXPECT_EQ(c[151], 5);
  EXPECT_EQ(c[152], 6);
  EXPECT_EQ(I32At(c, 153), 1500);
  EXPECT_EQ(c[157], 0);
  EXPECT_EQ(c[158], 1);
}

TEST_F(KivGraphicTest, ADamagedSaveLoadsAsTheLiveSceneWithOneError) {
  CaptureAThenShowB();
  graphic.StartFadeIn(1000, 65535);
  graphic.Advance(300);
  Frame();
  TMemoryStream saved;
  graphic.SaveToStream(&saved);
  const std::vector<uint8_t> good = saved.Bytes();
  // captureSize is the offset of the capture's 32-bit size field, after the entry's two leading
  // bytes and the 11-character name.
  const size_t capture = kStateSize + 4776 + 16 * 2;
  const size_t captureSize = capture + 2 + 11;

  struct TCase {
    const char* Name;
    std::function<void(std::vector<uint8_t>&)> Damage;
    uint8_t Mode;
  };
  // Damage to the state block gives the live scene. Damage to the picture keeps the mode read from
  // the state (gmFadeIn). Every case logs exactly one error.
  const TCase cases[] = {
      {"unknown mode", [](auto& b) { b[133] = 7; }, gmLive},
      {"negative time", [](auto& b) { PutI32At(b, 134, -5); }, gmLive},
      {"file name longer than its field", [](auto& b) { b[5] = 200; }, gmLive},
      {"picture flag 2", [](auto& b) { b[157] = 2; }, gmLive},
      {"state cut short", [](auto& b) { b.resize(1000); }, gmLive},
      {"picture longer than the save", [&](auto& b) { PutI32At(b, captureSize, 1 << 30); }, gmFadeIn},
      {"negative picture size", [&](auto& b) { PutI32At(b, captureSize, -1); }, gmFadeIn},
      {"picture not a JPEG", [&](auto& b) { b[captureSize + 4] = 0; }, gmFadeIn},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> bytes = good;
    c.Damage(bytes);
    TMemoryStream stream(bytes.data(), bytes.size());
    TKivGraphic loaded;
    loaded.SetSize(kW, kH);
    ClearErrorLog();
    EXPECT_FALSE(loaded.LoadFromStream(&stream));
    EXPECT_EQ(loaded.State().Mode, c.Mode);
    EXPECT_EQ(ErrorLogLines().size(), 1u);
    // Even after a failed load, the layer is advanced and rendered.
    loaded.Advance(16);
    loaded.Render(false, 65535, 0, 0, 1.0f, 1.0f);
  }
}

TEST_F(KivGraphicTest, APictureFarLargerThanTheScreenIsRefused) {
  Frame();
  TMemoryStream saved;
  graphic.SaveToStream(&saved);
  std::vector<uint8_t> bytes = saved.Bytes();
  const size_t picture = kStateSize + 4776 + 16 * 2;
  // The save is cut at the buffer's size field, and a white JPEG three times the screen width is
  // appended with its own little-endian size.
  bytes.resize(picture + 12);
  TARGB8888 big;
  big.SetSize(kW * 3, kH);
  big.FillRect(0, 0, kW * 3, kH, 0xFFFFFFFFu);
  TMemoryStream jpeg;
  big.SaveToJpeg(&jpeg, 90);
  const std::vector<uint8_t> jpegBytes = jpeg.Bytes();
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(jpegBytes.size() >> (8 * i)));
  bytes.insert(bytes.end(), jpegBytes.begin(), jpegBytes.end());

  TMemoryStream stream(bytes.data(), bytes.size());
  TKivGraphic loaded;
  loaded.SetSize(kW, kH);
  ClearErrorLog();
  loaded.LoadFromStream(&stream);
  EXPECT_EQ(ErrorLogLines().size(), 1u);
  // (5, 5) stays opaque black instead of white, so the oversized picture was not used.
  EXPECT_EQ(loaded.Compositor()->FrameImage.ScanLine(5)[5], 0xFF000000u) << "left black";
}

}  // namespace
}  // namespace kiv::KivGraphicLib_test
