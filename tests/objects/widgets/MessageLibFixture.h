// Shared by the message window's tests: a font of fixed metrics that
// records what the window draws, and a window set up on it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/uMisc_Stream.h"
#include "graphics/fonts/BitmapFontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/widgets/MessageLib.h"
#include "platform/codepage.h"

namespace kiv::test {

inline std::string Sjis(const char* Utf8) {
  return platform::Utf8ToSjis(Utf8);
}

// Every two-byte character is as wide as the cell, a one-byte one half as
// wide; each draw is recorded and fills the character's box in its colour.
class TRecordingGlyphs : public TMessageGlyphs {
 public:
  struct TDraw {
    std::string Char;
    int32_t X, Y, Width, Height;
    uint32_t Color;
    int32_t Slot;
  };
  void Extent(std::string_view Char, int32_t Width, int32_t Height, int32_t, bool,
              TCharExtent& Result) override {
    Result.X = Char.size() == 2 ? Width : Width / 2;
    Result.Y = Height;
  }
  void Draw(TARGB8888& Canvas, int32_t X, int32_t Y, std::string_view Char, int32_t Width, int32_t Height,
            uint32_t Color, int32_t Slot, bool) override {
    Draws.push_back({std::string(Char), X, Y, Width, Height, Color, Slot});
    const int32_t w = Char.size() == 2 ? Width : Width / 2;
    Canvas.FillRect(X, Y, X + w, Y + Height, Color);
  }
  std::vector<TDraw> Draws;
};

// A window of 160 x 64 text pixels on the recording font: three 32-pixel
// characters to a line, two lines to a page, 50 ms a character.
inline std::unique_ptr<TMessageLib> MakeWindow(TRecordingGlyphs& Glyphs, TSound* Sound = nullptr,
                                               TKivLogData* Log = nullptr) {
  auto w = std::make_unique<TMessageLib>(Sound, Log);
  w->SetGlyphs(&Glyphs);
  w->SetTextAreaSize(160, 64);
  w->EnableNow();
  return w;
}

// Two windows are in the same state: they save the same bytes, are in the
// same typing state and shown alike, and type a text afterwards at the same
// pen positions into the same log text.
inline void ExpectSameWindowState(TMessageLib& A, TMessageLib& B) {
  TMemoryStream a, b;
  ASSERT_TRUE(A.SaveToStream(&a));
  ASSERT_TRUE(B.SaveToStream(&b));
  EXPECT_EQ(a.Bytes(), b.Bytes());
  EXPECT_EQ(A.GetState(), B.GetState());
  EXPECT_EQ(A.IsEnabled(), B.IsEnabled());

  TRecordingGlyphs glyphsA, glyphsB;
  const auto type = [](TMessageLib& window, TRecordingGlyphs& glyphs) {
    window.SetGlyphs(&glyphs);
    window.SetTextAreaSize(160, 64);
    window.EnableNow();
    window.AddText(Sjis("あい[n]う"));
    window.Update(0, 0);
    window.FlushText();
  };
  type(A, glyphsA);
  type(B, glyphsB);
  ASSERT_EQ(glyphsA.Draws.size(), 3u);
  ASSERT_EQ(glyphsB.Draws.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(glyphsA.Draws[i].X, glyphsB.Draws[i].X);
    EXPECT_EQ(glyphsA.Draws[i].Y, glyphsB.Draws[i].Y);
  }
  EXPECT_EQ(A.GetState(), msIdle);
  EXPECT_EQ(A.LogText(), B.LogText());
}

}  // namespace kiv::test
