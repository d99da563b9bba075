// A 40-character Japanese line (24 x 24 cells, "ＭＳ ゴシック") drawn through
// a font slot, against FreeType alone rendering the same characters
// (FT_Load_Char with FT_LOAD_RENDER, anti-aliased, no cache) at the same
// size. Warm: every glyph already in the cache (goal: under 50 us a line). Cold: a new glyph cache and
// a new slot font each line, at supersampling factors 1, 2 and 4.
// The counter ours/freetype is our rate over FreeType's (1: as fast).
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "PeerRatio.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/codepage.h"

namespace kiv {
namespace {

constexpr char kLine[] = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじ";
constexpr int32_t kCell = 24;

std::vector<FT_ULong> CodePoints(const std::string& utf8) {
  std::vector<FT_ULong> points;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    FT_ULong cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    ++i;
    for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) cp = cp << 6 | (utf8[i] & 0x3F);
    points.push_back(cp);
  }
  return points;
}

// FreeType alone on the face that our alias rules give "ＭＳ ゴシック".
struct TFreeTypePeer {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<FT_ULong> points = CodePoints(kLine);
  TFreeTypePeer() {
    FT_Init_FreeType(&library);
    FcInit();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
      FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (face) FT_Set_Pixel_Sizes(face, 0, kCell);
  }
  void RenderLine() {
    for (FT_ULong cp : points) {
      FT_Load_Char(face, cp, FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
};

TFreeTypePeer& Peer() {
  static TFreeTypePeer peer;
  return peer;
}

const std::string& Line() {
  static const std::string line = platform::Utf8ToSjis(kLine);
  return line;
}

void BM_WarmLine(benchmark::State& state) {
  const auto factor = static_cast<int32_t>(state.range(0));
  InitFontSlots();
  FontSlots[1].SetSystemFont(DefaultFontFace, 0, factor, false);
  TARGB8888 image;
  image.SetSize(40 * kCell, kCell);
  image.DrawText(0, 0, Line(), kCell, kCell, 0xFFFFFFFF, 1, false);  // warms the cache
  bench::TPeerRatio ratio;
  // Ten lines at a time each: the peer's work between single lines would
  // push our warm glyphs out of the processor's caches.
  constexpr int kLines = 10;
  for (auto _ : state) {
    ratio.TimeOurs([&] {
      for (int i = 0; i < kLines; ++i) image.DrawText(0, 0, Line(), kCell, kCell, 0xFFFFFFFF, 1, false);
    });
    ratio.TimePeer([&] {
      for (int i = 0; i < kLines; ++i) Peer().RenderLine();
    });
  }
  ratio.Report(state, kLines, 1e3, "klines_per_s", "freetype");
  state.counters["ours_us_per_line"] = 1e3 / state.counters["ours_klines_per_s"];
  FreeFontSlots();
}
BENCHMARK(BM_WarmLine)->Arg(1)->Arg(2)->Arg(4);

// The warm line alone: its CPU time per iteration is the figure of the
// goal, free of the peer's turns and of other processes' time.
void BM_WarmLineAlone(benchmark::State& state) {
  InitFontSlots();
  FontSlots[1].SetSystemFont(DefaultFontFace, 0, static_cast<int32_t>(state.range(0)), false);
  TARGB8888 image;
  image.SetSize(40 * kCell, kCell);
  image.DrawText(0, 0, Line(), kCell, kCell, 0xFFFFFFFF, 1, false);
  for (auto _ : state) image.DrawText(0, 0, Line(), kCell, kCell, 0xFFFFFFFF, 1, false);
  FreeFontSlots();
}
BENCHMARK(BM_WarmLineAlone)->Arg(2);

void BM_ColdLine(benchmark::State& state) {
  const auto factor = static_cast<int32_t>(state.range(0));
  InitFontSlots();
  TARGB8888 image;
  image.SetSize(40 * kCell, kCell);
  bench::TPeerRatio ratio;
  for (auto _ : state) {
    ratio.TimeOurs([&] {
      GlyphCache = std::make_unique<TSystemFontCache>();
      FontSlots[1].SetSystemFont(DefaultFontFace, 0, factor, false);
      image.DrawText(0, 0, Line(), kCell, kCell, 0xFFFFFFFF, 1, false);
    });
    ratio.TimePeer([&] { Peer().RenderLine(); });
  }
  ratio.Report(state, 1, 1e3, "klines_per_s", "freetype");
  state.counters["ours_us_per_line"] = 1e3 / state.counters["ours_klines_per_s"];
  FreeFontSlots();
}
BENCHMARK(BM_ColdLine)->Arg(1)->Arg(2)->Arg(4);

}  // namespace
}  // namespace kiv
