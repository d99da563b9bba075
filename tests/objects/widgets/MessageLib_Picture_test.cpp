// Two message windows with two lines of Japanese text in the real font
// slots, drawn through the real compositor: one with a frame picture whose
// animation shows the text through its message layer, one without a
// picture that draws its text itself. The frame is written as a PNG beside
// the build for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/SystemConfigLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "objects/widgets/ImageLibFixture.h"
#include "objects/widgets/MessageLib.h"
#include "objects/widgets/MessageLibFixture.h"
#include "support/writers/PngWriter.h"

namespace kiv {
namespace {

constexpr int32_t kWidth = 640, kHeight = 320;
constexpr uint32_t kFrame = 0x203060, kGround = 0xFF000000;

// A frame of 600 x 140 in one colour, and a layer named for the message
// surface 20 pixels in, which shows the window's text.
test::TBytes FrameAnimation() {
  test::TAnimationSpec spec;
  spec.Width = 600;
  spec.Height = 140;
  TABMPKey frame = test::Key(0, 2), frameEnd = test::Key(1000, 2);
  frame.Blend = frameEnd.Blend = 1;
  frameEnd.Action = 1;
  TABMPKey text = frame, textEnd = frameEnd;
  text.Image1 = textEnd.Image1 = 1;
  text.X = textEnd.X = 20;
  text.Y = textEnd.Y = 20;
  text.Depth = textEnd.Depth = 1;
  test::TLayerSpec frameLayer{"frame", 14, 0, {frame, frameEnd}};
  test::TLayerSpec textLayer{"*messurface", 14, 0, {text, textEnd}};
  spec.Motions.push_back({"normal", {frameLayer, textLayer}});
  spec.Images.push_back({10, "frame", "", 3, test::SolidPng(600, 140, kFrame)});
  spec.Images.push_back({10, "*messurface", "", 3, test::SolidPng(4, 4, 0)});
  return test::AnimationBytes(spec);
}

class MessageLibPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SystemSettings;
    SystemSettings.ScreenWidth = kWidth;
    SystemSettings.ScreenHeight = kHeight;
    InitFontSlots();
    files.Add("window.b", FrameAnimation());
    out.SetSize(kWidth, kHeight);
  }
  void TearDown() override {
    FreeFontSlots();
    SystemSettings = saved_;
  }

  // A window with the two lines typed, at X, Y.
  void Type(TMessageLib& W, int32_t X, int32_t Y) {
    W.MoveTo(X, Y, 10, 100, 100, 0, 0);
    W.SetTextArea(20, 20, 580, 120);
    W.EnableNow();
    W.SetCharSize(28, 28);
    W.SetPitch(0, 8);
    W.AddText(test::Sjis("吾輩は猫である。名前はまだ無い。") + "\r\n" +
              test::Sjis("どこで生れたかとんと見当がつかぬ。"));
    W.Click(1);
    ASSERT_EQ(W.GetState(), msIdle);
  }
  // Pixels in a rectangle that are bright: text, not frame or ground.
  int32_t Ink(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) const {
    int32_t count = 0;
    for (int32_t y = Top; y < Bottom; ++y)
      for (int32_t x = Left; x < Right; ++x) {
        const uint32_t p = out.FrameImage.ScanLine(y)[x];
        if (((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0) ++count;
      }
    return count;
  }
  uint32_t Pixel(int32_t X, int32_t Y) const { return out.FrameImage.ScanLine(Y)[X]; }

  test::TMemoryGameFiles files;
  TARGB8888CellDraw out;

 private:
  TSystemData saved_;
};

TEST_F(MessageLibPictureTest, TwoLinesInAFramedWindowAndInABareOne) {
  TMessageLib framed, bare;
  ASSERT_TRUE(framed.LoadImage("window.b"));
  Type(framed, 20, 10);
  Type(bare, 20, 170);

  out.ResetQueue();
  for (TMessageLib* w : {&framed, &bare}) {
    w->Update(0, 16);
    w->Draw(&out, 1, 0, 0, 1.0f, 1.0f, 0);
  }
  out.Render(kGround, false, 0, 0, 1.0f, 1.0f, 65536);
  EXPECT_TRUE(test::WritePng(out.FrameImage, test::PngOutputPath("message_window")));

  // The framed window: the text shows where the message layer lies (20
  // pixels into the frame at 20, 10), the first line 8 pixels down (the
  // line spacing); the frame shows around it.
  EXPECT_EQ(Pixel(25, 15) & 0xFFFFFF, kFrame);
  EXPECT_EQ(Pixel(600, 140) & 0xFFFFFF, kFrame);
  EXPECT_GT(Ink(40, 36, 500, 68), 400) << "the first line";
  EXPECT_GT(Ink(40, 72, 520, 104), 400) << "the second line";
  EXPECT_EQ(Ink(20, 10, 620, 36), 0) << "nothing above the text";
  // The bare window draws its text itself at its text area (20, 20 in).
  EXPECT_GT(Ink(40, 196, 500, 228), 400) << "the first line";
  EXPECT_GT(Ink(40, 232, 520, 264), 400) << "the second line";
  EXPECT_EQ(Pixel(30, 175), kGround);
  EXPECT_EQ(Ink(0, 270, kWidth, kHeight), 0);
}

// The font slots, recording where each character's ink fell: every draw
// goes to a clear scratch canvas first, its inked box is kept, then it is
// drawn into the window's canvas.
class TInkGlyphs : public TMessageGlyphs {
 public:
  struct TInk {
    std::string Char;
    int32_t X, Y, Height;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // empty when Right <= Left
  };
  void Draw(TARGB8888& Canvas, int32_t X, int32_t Y, std::string_view Char, int32_t Width, int32_t Height,
            uint32_t Color, int32_t Slot, bool Vertical) override {
    if (scratch_.Width() != Canvas.Width() || scratch_.Height() != Canvas.Height())
      scratch_.SetSize(Canvas.Width(), Canvas.Height());
    scratch_.FillRect(0, 0, scratch_.Width(), scratch_.Height(), 0);
    TMessageGlyphs::Draw(scratch_, X, Y, Char, Width, Height, Color, Slot, Vertical);
    TInk ink{std::string(Char), X, Y, Height};
    ink.Left = ink.Top = INT32_MAX;
    ink.Right = ink.Bottom = INT32_MIN;
    for (int32_t y = 0; y < scratch_.Height(); ++y)
      for (int32_t x = 0; x < scratch_.Width(); ++x)
        if (scratch_.ScanLine(y)[x] >> 24) {
          ink.Left = std::min(ink.Left, x);
          ink.Top = std::min(ink.Top, y);
          ink.Right = std::max(ink.Right, x + 1);
          ink.Bottom = std::max(ink.Bottom, y + 1);
        }
    if (ink.Right < ink.Left) ink.Left = ink.Top = ink.Right = ink.Bottom = 0;
    Inks.push_back(ink);
    TMessageGlyphs::Draw(Canvas, X, Y, Char, Width, Height, Color, Slot, Vertical);
  }
  std::vector<TInk> Inks;

 private:
  TARGB8888 scratch_;
};

struct TFaceCase {
  const char* face;  // UTF-8
  const char* file;
  bool vertical;
};

// The real font slots for the length of a test.
class MessageLibTypesetTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SystemSettings;
    InitFontSlots();
  }
  void TearDown() override {
    FreeFontSlots();
    SystemSettings = saved_;
  }

 private:
  TSystemData saved_;
};

class MessageLibTypesetTest : public MessageLibTypesetTestBase, public ::testing::WithParamInterface<TFaceCase> {};

// A paragraph with ruby, a closing mark that hangs at the line end and an
// opening bracket pushed to the next line, in a face whose cell is one em
// (IPA Gothic) and in one whose cell is not (Noto Sans CJK), across and
// down: no two characters' ink overlaps on a line, and all of it lies in
// the canvas. The canvas is written as a PNG beside the build.
TEST_P(MessageLibTypesetTest, NoCharactersInkOverlapsAnotherOnALine) {
  const TFaceCase& c = GetParam();
  FontSlots[0].SetSystemFont(test::Sjis(c.face), 0, 4, false);
  FontSlots[7].SetSystemFont(test::Sjis(c.face), 0, 4, false);
  TInkGlyphs glyphs;
  TMessageLib w;
  w.SetGlyphs(&glyphs);
  w.SetTextAreaSize(c.vertical ? 240 : 400, c.vertical ? 400 : 240);
  w.SetVertical(c.vertical);
  w.EnableNow();
  w.SetCharSize(28, 28);
  w.SetPitch(0, 16);
  w.SetRubySize(12, 12);
  w.AddText(test::Sjis("[rb,吾輩,わがはい]は猫である。名前は無い。どこで生れたかとんと見当が「つかぬ」。"
                       "何でも[rb,薄暗,うすぐら]いじめじめした所で[rb,泣,な]いていた事だけは記憶している。"));
  for (int i = 0; i < 10 && w.GetState() != msIdle; ++i) w.Click(1);
  ASSERT_EQ(w.GetState(), msIdle);

  TARGB8888 shown;
  shown.SetSize(w.Canvas().Width(), w.Canvas().Height());
  for (int32_t y = 0; y < shown.Height(); ++y)
    for (int32_t x = 0; x < shown.Width(); ++x) {
      const uint32_t p = w.Canvas().ScanLine(y)[x];
      shown.ScanLine(y)[x] = (p >> 24) ? (p | 0xFF000000u) : 0xFF203040u;
    }
  EXPECT_TRUE(test::WritePng(shown, test::PngOutputPath(c.file)));

  // Base characters by line (pen y across, pen x down), in drawing order.
  std::map<int32_t, std::vector<const TInkGlyphs::TInk*>> lines;
  int32_t drawn = 0, ruby = 0;
  for (const auto& ink : glyphs.Inks) {
    if (ink.Right <= ink.Left) continue;
    EXPECT_GE(ink.Left, 0);
    EXPECT_GE(ink.Top, 0);
    EXPECT_LE(ink.Right, shown.Width());
    EXPECT_LE(ink.Bottom, shown.Height());
    if (ink.Height != 28) {
      ++ruby;
      continue;
    }
    ++drawn;
    lines[c.vertical ? ink.X : ink.Y].push_back(&ink);
  }
  EXPECT_GT(drawn, 50);
  EXPECT_EQ(ruby, 4 + 4 + 1);
  EXPECT_GE(lines.size(), 3u);
  for (const auto& [line, inks] : lines)
    for (size_t i = 1; i < inks.size(); ++i) {
      const auto& a = *inks[i - 1];
      const auto& b = *inks[i];
      if (c.vertical)
        EXPECT_LE(a.Bottom, b.Top) << "column " << line << " character " << i;
      else
        EXPECT_LE(a.Right, b.Left) << "line " << line << " character " << i;
    }
  // No line starts with a closing mark, none ends with an opening bracket.
  for (const auto& [line, inks] : lines) {
    EXPECT_NE(inks.front()->Char, test::Sjis("。")) << line;
    EXPECT_NE(inks.back()->Char, test::Sjis("「")) << line;
  }
}

// The window's glyph source keeps each measured extent: what it answers is
// still the font slots' own extent for every size, slot and direction,
// and after a slot gets another face or font.
TEST_F(MessageLibTypesetTestBase, GlyphExtentsFollowSizesSlotsAndFontChanges) {
  const std::string mono = test::Sjis("ＭＳ ゴシック"), proportional = test::Sjis("ＭＳ Ｐゴシック");
  FontSlots[1].SetSystemFont(mono, 0, 4, false);
  FontSlots[2].SetSystemFont(proportional, 0, 4, false);
  TMessageGlyphs glyphs;
  auto extent = [&glyphs](std::string_view Char, int32_t Size, int32_t Slot, bool Vertical) {
    TCharExtent got, want;
    glyphs.Extent(Char, Size, Size, Slot, Vertical, got);
    TARGB8888::CharExtent(Char, Size, Size, Slot, Vertical, want);
    EXPECT_EQ(got, want) << Char << " " << Size << " slot " << Slot << (Vertical ? " down" : "");
    return got;
  };
  const std::string kana = test::Sjis("あ");
  for (int round = 0; round < 2; ++round)  // measured, then known
    for (std::string_view c : {std::string_view("i"), std::string_view("W"), std::string_view(kana)})
      for (int32_t size : {24, 48})
        for (int32_t slot : {1, 2})
          for (bool vertical : {false, true}) extent(c, size, slot, vertical);
  // Far more characters and sizes than the table holds, twice over: places
  // are given up and taken again, and no character is ever answered with
  // another's extent (the proportional face's widths differ).
  for (int round = 0; round < 2; ++round)
    for (int32_t size = 10; size < 40; size += 3)
      for (int c = 0x21; c < 0x7F; ++c) extent(std::string(1, char(c)), size, 2, size % 2 == 0);
  const TCharExtent narrow = extent("i", 24, 2, false);
  EXPECT_LT(narrow.X, extent("i", 24, 1, false).X);
  FontSlots[1].SetSystemFont(proportional, 0, 4, false);
  EXPECT_EQ(extent("i", 24, 1, false), narrow);
  FontSlots[1].SystemFont()->SetFaceName(mono);
  EXPECT_GT(extent("i", 24, 1, false).X, narrow.X);
  FontSlots[1].Clear();  // an empty slot answers slot 0's extent
  extent("i", 24, 1, false);
  // Drawing takes the slot that measured the character, and after a font
  // change the slot as it is now: the canvas's own text drawing's pixels.
  auto draws = [&glyphs](std::string_view Char, int32_t Size, int32_t Slot) {
    TARGB8888 got, want;
    got.SetSize(64, 64);
    want.SetSize(64, 64);
    glyphs.Draw(got, 3, 5, Char, Size, Size, 0xFFFFFFFF, Slot, false);
    want.DrawText(3, 5, Char, Size, Size, 0xFFFFFFFF, Slot, false);
    for (int32_t y = 0; y < 64; ++y)
      ASSERT_EQ(std::memcmp(got.ScanLine(y), want.ScanLine(y), 64 * 4), 0) << Char << " slot " << Slot;
  };
  draws("i", 24, 1);
  FontSlots[1].SetSystemFont(proportional, 0, 4, false);
  draws("i", 24, 1);
  extent(kana, 48, 2, false);
  draws(kana, 48, 2);
}

INSTANTIATE_TEST_SUITE_P(Faces, MessageLibTypesetTest,
                         ::testing::Values(TFaceCase{"ＭＳ ゴシック", "message_typeset_ipa", false},
                                           TFaceCase{"Noto Sans CJK JP", "message_typeset_noto", false},
                                           TFaceCase{"ＭＳ ゴシック", "message_typeset_ipa_vertical", true},
                                           TFaceCase{"Noto Sans CJK JP", "message_typeset_noto_vertical", true}));

}  // namespace
}  // namespace kiv
