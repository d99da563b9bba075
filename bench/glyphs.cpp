// A 40-character Japanese line (24 x 24 cells, "ＭＳ ゴシック") through our
// glyph cache and font slots, against FreeType alone handling the same
// glyphs the same way at the same size: at supersampling factor 1 hinted
// and 1-bit (FreeType's monochrome rasteriser), at factor F unhinted and
// anti-aliased at F times the size, as our renderer asks FreeType for them.
// Warm: every glyph already cached. Our glyph cache looks up the line's
// characters against FreeType's own cache (FTC: a character map cache and
// an image cache of rendered bitmaps) doing the same lookups; the whole
// line drawn from our cache (lookups, layout and blending; goal: under
// 50 us a line) is timed on its own. Cold: a new glyph cache and a new slot
// font each line, against FreeType rendering every glyph.
// Times are the thread's processor time; ours/freetype is our rate over
// FreeType's (1: as fast).
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdlib>
#include <string>
#include <vector>

#include "PeerRatio.h"
#include "foundation/uMisc_Sjis.h"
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

// The file of the face that our alias rules give "ＭＳ ゴシック".
std::string FaceFile() {
  FcInit();
  std::string path;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    path = reinterpret_cast<const char*>(file);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return path;
}

// The em in 26.6 pixels that makes the face's ascent and descent `Cell`
// pixels tall (the Windows metrics where it has none), as our font layer
// sizes a cell.
FT_F26Dot6 CellEm(FT_Face Face, int32_t Cell) {
  long cell = Face->ascender - Face->descender;
  if (cell <= 0)
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2)))
      cell = os2->usWinAscent + os2->usWinDescent;
  if (cell <= 0) cell = Face->units_per_EM;
  return static_cast<FT_F26Dot6>(int64_t(Cell) * 64 * Face->units_per_EM / cell);
}

// How our renderer asks FreeType for a glyph at supersampling factor F.
FT_Int32 LoadFlags(int32_t Factor) {
  return FT_LOAD_NO_BITMAP | (Factor == 1 ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING);
}
FT_Render_Mode RenderMode(int32_t Factor) {
  return Factor == 1 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
}

// FreeType's memory in zeroed blocks. FreeType's cache manager reads a
// field of its own before it ever sets it (valgrind reports the read in its
// lookups, from the manager's block): on the heap's leftovers it can take
// every lookup for a miss and load each glyph again, in some runs and not
// others. Zeroed, the manager starts as it expects.
void* ZeroedAlloc(FT_Memory, long Size) {
  return std::calloc(1, size_t(Size));
}
void Free(FT_Memory, void* Block) {
  std::free(Block);
}
void* Realloc(FT_Memory, long, long Size, void* Block) {
  return std::realloc(Block, size_t(Size));
}
FT_MemoryRec_ gZeroedMemory{nullptr, &ZeroedAlloc, &Free, &Realloc};

// FreeType alone: a face of its own for rendering from scratch, and a cache
// manager for the warm lookups, whose image cache holds the rendered
// bitmaps. A warm lookup that loads its glyph is noticed (the cache's
// face's glyph slot changes) and fails the run, rather than timing
// FreeType's rasteriser in place of its cache.
struct TFreeTypePeer {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string file;
  FTC_Manager manager = nullptr;
  FTC_CMapCache cmaps = nullptr;
  FTC_ImageCache images = nullptr;
  std::vector<FT_ULong> points = CodePoints(kLine);
  int32_t sizedFactor = 0;

  TFreeTypePeer() {
    if (FT_New_Library(&gZeroedMemory, &library) != 0) return;
    FT_Add_Default_Modules(library);
    FT_Set_Default_Properties(library);
    if (FTC_Manager_New(library, 0, 0, 0, &Requester, this, &manager) != 0) return;
    FTC_CMapCache_New(manager, &cmaps);
    FTC_ImageCache_New(manager, &images);
    file = FaceFile();
    if (!file.empty()) FT_New_Face(library, file.c_str(), 0, &face);
  }
  static FT_Error Requester(FTC_FaceID, FT_Library Library, FT_Pointer Self, FT_Face* Face) {
    return FT_New_Face(Library, static_cast<TFreeTypePeer*>(Self)->file.c_str(), 0, Face);
  }
  bool Ok() const { return face && manager && cmaps && images; }
  // Warms the cache for a factor: a line looked up, then lines that must
  // load nothing.
  bool Warm(int32_t Factor, int Glyphs) {
    if (!Ok() || LookUpLine(Factor) != Glyphs) return false;
    const int64_t before = loads;
    for (int line = 0; line < 3; ++line) LookUpLine(Factor);
    return loads == before;
  }

  // One line rendered from scratch: every glyph loaded and rendered.
  void RenderLine(int32_t Factor) {
    if (sizedFactor != Factor) {
      const FT_F26Dot6 em = CellEm(face, kCell * Factor);
      FT_Set_Char_Size(face, em, em, 72, 72);
      sizedFactor = Factor;
    }
    for (FT_ULong cp : points) {
      FT_Load_Glyph(face, FT_Get_Char_Index(face, cp), LoadFlags(Factor));
      FT_Render_Glyph(face->glyph, RenderMode(Factor));
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }

  // One line of cache lookups: the glyph index, then its bitmap. Answers
  // how many glyphs came back as bitmaps. A lookup that loaded its glyph
  // (the cache's face's glyph slot changed) counts in `loads`.
  int LookUpLine(int32_t Factor) {
    FTC_ImageTypeRec type{};
    type.face_id = this;
    const FT_F26Dot6 em = CellEm(face, kCell * Factor);
    type.width = type.height = static_cast<FT_UInt>((em + 32) >> 6);
    type.flags = LoadFlags(Factor) | FT_LOAD_RENDER | (Factor == 1 ? FT_LOAD_MONOCHROME : 0);
    FT_Face cached = nullptr;
    if (FTC_Manager_LookupFace(manager, this, &cached) != 0) return 0;
    int bitmaps = 0;
    for (FT_ULong cp : points) {
      const FT_UInt index = FTC_CMapCache_Lookup(cmaps, this, -1, static_cast<FT_UInt32>(cp));
      cached->glyph->glyph_index = kNoGlyph;
      FT_Glyph glyph = nullptr;
      if (FTC_ImageCache_Lookup(images, &type, index, &glyph, nullptr) == 0 && glyph &&
          glyph->format == FT_GLYPH_FORMAT_BITMAP)
        ++bitmaps;
      loads += cached->glyph->glyph_index != kNoGlyph;
      benchmark::DoNotOptimize(glyph);
    }
    return bitmaps;
  }
  static constexpr FT_UInt kNoGlyph = ~FT_UInt{0};
  int64_t loads = 0;
};

TFreeTypePeer& Peer() {
  static TFreeTypePeer peer;
  return peer;
}

const std::string& Line() {
  static const std::string line = platform::Utf8ToSjis(kLine);
  return line;
}

// The line's characters as our glyph cache is asked for them: the bytes
// and the character code.
struct TSjisChar {
  std::string Bytes;
  uint32_t Code;
};
std::vector<TSjisChar> LineChars() {
  std::vector<TSjisChar> chars;
  const std::string& line = Line();
  for (size_t i = 0; i < line.size();) {
    const size_t size = SjisCharSize(line, i);
    const std::string bytes = line.substr(i, size);
    uint32_t code = static_cast<uint8_t>(bytes[0]);
    if (size == 2) code = code << 8 | static_cast<uint8_t>(bytes[1]);
    chars.push_back({bytes, code});
    i += size;
  }
  return chars;
}

void BM_WarmLine(benchmark::State& state) {
  const auto factor = static_cast<int32_t>(state.range(0));
  if (!Peer().Ok()) state.SkipWithError("FreeType's face or cache did not open");
  TSystemFontCache cache;
  const std::vector<TSjisChar> chars = LineChars();
  const auto lookUpLine = [&] {
    int inked = 0;
    for (const TSjisChar& c : chars)
      inked += cache.Lookup(DefaultFontFace, 0, c.Bytes, c.Code, kCell, kCell, factor, 0).InkBottom > 0;
    return inked;
  };
  // Both caches warm, and every glyph found on both sides.
  if (lookUpLine() != int(chars.size())) state.SkipWithError("a glyph of the line did not render");
  if (!Peer().Warm(factor, int(chars.size()))) state.SkipWithError("FreeType's cache did not keep the line");
  const int64_t renders = cache.RenderCount();
  const int64_t peerLoads = Peer().loads;
  bench::TPeerRatio ratio;
  // Ten lines at a time each, so that each side works from caches of its own.
  constexpr int kLines = 10;
  for (auto _ : state) {
    ratio.TimeOurs([&] {
      for (int i = 0; i < kLines; ++i) benchmark::DoNotOptimize(lookUpLine());
    });
    ratio.TimePeer([&] {
      for (int i = 0; i < kLines; ++i) benchmark::DoNotOptimize(Peer().LookUpLine(factor));
    });
  }
  if (cache.RenderCount() != renders) state.SkipWithError("our warm lookups rendered");
  if (Peer().loads != peerLoads) state.SkipWithError("FreeType's cache loaded glyphs again");
  ratio.Report(state, kLines, 1e3, "klines_per_s", "freetype");
  state.counters["ours_us_per_line"] = 1e3 / state.counters["ours_klines_per_s"];
}
BENCHMARK(BM_WarmLine)->Arg(1)->Arg(2)->Arg(4);

// The warm line drawn whole through a font slot (lookups, layout and
// blending): its CPU time per iteration is the figure of the goal, free of
// the peer's turns and of other processes' time.
void BM_WarmLineAlone(benchmark::State& state) {
  InitFontSlots();
  FontSlots[1].SetSystemFont(DefaultFontFace, 0, static_cast<int32_t>(state.range(0)), false);
  TARGB8888 image;
  image.SetSize(40 * kCell, kCell);
  image.DrawText(0, 0, Line(), kCell, kCell, 0xFFFFFFFF, 1, false);
  for (auto _ : state) image.DrawText(0, 0, Line(), kCell, kCell, 0xFFFFFFFF, 1, false);
  FreeFontSlots();
}
BENCHMARK(BM_WarmLineAlone)->Arg(1)->Arg(2)->Arg(4);

void BM_ColdLine(benchmark::State& state) {
  const auto factor = static_cast<int32_t>(state.range(0));
  InitFontSlots();
  TARGB8888 image;
  image.SetSize(40 * kCell, kCell);
  if (!Peer().Ok()) state.SkipWithError("FreeType's face did not open");
  bench::TPeerRatio ratio;
  for (auto _ : state) {
    ratio.TimeOurs([&] {
      GlyphCache = std::make_unique<TSystemFontCache>();
      FontSlots[1].SetSystemFont(DefaultFontFace, 0, factor, false);
      image.DrawText(0, 0, Line(), kCell, kCell, 0xFFFFFFFF, 1, false);
    });
    ratio.TimePeer([&] { Peer().RenderLine(factor); });
  }
  ratio.Report(state, 1, 1e3, "klines_per_s", "freetype");
  state.counters["ours_us_per_line"] = 1e3 / state.counters["ours_klines_per_s"];
  FreeFontSlots();
}
BENCHMARK(BM_ColdLine)->Arg(1)->Arg(2)->Arg(4);

}  // namespace
}  // namespace kiv
