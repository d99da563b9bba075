// Text lines over fontconfig (face choice) and FreeType (glyphs).
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/codepage.h"

namespace kiv::platform {
namespace {

std::mutex gFontMutex;
FT_Library gLibrary = nullptr;

// The Windows face names that games ask for, mapped onto the IPA faces:
// fontconfig alone would give a Latin face for most of them.
constexpr char kAliasRules[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern"><test name="family"><string>ＭＳ ゴシック</string></test>
    <edit name="family" mode="assign" binding="strong"><string>IPAGothic</string></edit></match>
  <match target="pattern"><test name="family"><string>MS Gothic</string></test>
    <edit name="family" mode="assign" binding="strong"><string>IPAGothic</string></edit></match>
  <match target="pattern"><test name="family"><string>ＭＳ Ｐゴシック</string></test>
    <edit name="family" mode="assign" binding="strong"><string>IPAPGothic</string></edit></match>
  <match target="pattern"><test name="family"><string>MS PGothic</string></test>
    <edit name="family" mode="assign" binding="strong"><string>IPAPGothic</string></edit></match>
  <match target="pattern"><test name="family"><string>MS UI Gothic</string></test>
    <edit name="family" mode="assign" binding="strong"><string>IPAPGothic</string></edit></match>
  <match target="pattern"><test name="family"><string>メイリオ</string></test>
    <edit name="family" mode="assign" binding="strong"><string>IPAPGothic</string></edit></match>
  <match target="pattern"><test name="family"><string>Meiryo</string></test>
    <edit name="family" mode="assign" binding="strong"><string>IPAPGothic</string></edit></match>
  <match target="pattern"><test name="family"><string>ＭＳ 明朝</string></test>
    <edit name="family" mode="assign" binding="strong"><string>IPAMincho</string></edit></match>
  <match target="pattern"><test name="family"><string>MS Mincho</string></test>
    <edit name="family" mode="assign" binding="strong"><string>IPAMincho</string></edit></match>
  <match target="pattern"><test name="family"><string>ＭＳ Ｐ明朝</string></test>
    <edit name="family" mode="assign" binding="strong"><string>IPAPMincho</string></edit></match>
  <match target="pattern"><test name="family"><string>MS PMincho</string></test>
    <edit name="family" mode="assign" binding="strong"><string>IPAPMincho</string></edit></match>
</fontconfig>
)";

// fontconfig with our alias rules added to the system's configuration.
bool InitFontConfig() {
  static const bool ready = [] {
    if (!FcInit()) return false;
    FcConfig* config = FcConfigGetCurrent();
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kAliasRules), FcTrue);
    return true;
  }();
  return ready;
}

// The file of the installed face closest to a family name, preferring
// faces that cover Japanese, and the face's index in it (a collection file,
// ".ttc", holds several families).
std::string MatchFontFile(const std::string& family, int& index) {
  index = 0;
  if (!InitFontConfig()) return std::string();
  FcPattern* pattern = FcPatternCreate();
  if (!family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
    file = reinterpret_cast<char*>(path);
  int faceIndex = 0;
  if (match && FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) == FcResultMatch)
    index = faceIndex & 0xFFFF;  // the upper bits name a variable font's instance
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

// A loaded face with the metrics GDI sizes it by, and the size it was last
// set to (setting a size costs more than rendering a small glyph).
struct TFaceEntry {
  FT_Face face = nullptr;
  long unitsPerEm = 1000;
  long winAscent = 800;  // GDI's cell is ascent + descent
  long winDescent = 200;
  bool bold = false;
  FT_F26Dot6 sizeX = -1;
  FT_F26Dot6 sizeY = -1;
  // The face's first size, which text lines set by their em; the GDI sizes
  // are sizes of their own, kept by (x, y) em: setting a size runs the
  // face's hinting set-up, which costs more than rendering a glyph.
  FT_Size plainSize = nullptr;
  std::map<std::pair<FT_F26Dot6, FT_F26Dot6>, FT_Size> sizes;
};
std::map<std::string, TFaceEntry> gFaces;  // by face name, kept for the process

TFaceEntry* FaceFor(const std::string& family) {
  auto found = gFaces.find(family);
  if (found != gFaces.end()) return found->second.face ? &found->second : nullptr;
  TFaceEntry& entry = gFaces[family];
  if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) return nullptr;
  int index = 0;
  const std::string file = MatchFontFile(family, index);
  if (file.empty() || FT_New_Face(gLibrary, file.c_str(), index, &entry.face) != 0) {
    entry.face = nullptr;
    return nullptr;
  }
  FT_Face face = entry.face;
  entry.unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  // The cell is the face's ascent + descent; the Windows metrics serve only
  // where the face has none (they run larger than MS Gothic's on the IPA
  // faces, whose em is their ascent + descent as MS Gothic's is).
  entry.winAscent = face->ascender;
  entry.winDescent = -face->descender;
  if (entry.winAscent + entry.winDescent <= 0) {
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
      entry.winAscent = os2->usWinAscent;
      entry.winDescent = os2->usWinDescent;
    }
  }
  if (entry.winAscent + entry.winDescent <= 0) {
    entry.winAscent = entry.unitsPerEm * 8 / 10;
    entry.winDescent = entry.unitsPerEm - entry.winAscent;
  }
  entry.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  entry.plainSize = face->size;
  return &entry;
}

// The em in 26.6 pixels of a GDI font of cell height `height` and average
// width `width` (0: the face's proportions).
void GdiEm(const TFaceEntry& entry, int height, int width, FT_F26Dot6& emX, FT_F26Dot6& emY) {
  const long cell = entry.winAscent + entry.winDescent;
  // The em that makes ascent + descent `height` pixels.
  emY = static_cast<FT_F26Dot6>(int64_t(height) * 64 * entry.unitsPerEm / cell);
  // The average width of the Japanese faces is half their cell, as it is
  // for the faces GDI sizes by it (whose cell is one em). A face whose cell
  // is taller than its em is scaled alike across and down, so that a glyph
  // keeps its proportions and is drawn as wide as it is measured.
  emX = width > 0 ? static_cast<FT_F26Dot6>(int64_t(width) * 2 * 64 * entry.unitsPerEm / cell) : emY;
}

// The advance of a glyph in whole pixels at a horizontal em, from the
// face's design metrics (no glyph is loaded).
int ScaledAdvance(const TFaceEntry& entry, FT_UInt index, FT_F26Dot6 emX) {
  FT_Fixed advance = 0;
  if (FT_Get_Advance(entry.face, index, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<int>((int64_t(advance) * emX / entry.unitsPerEm + 32) >> 6);
}

// Sizes the face for a GDI font of cell height `height` and average width
// `width`; answers the ascent in pixels.
int SetGdiSize(TFaceEntry& entry, int height, int width) {
  const long cell = entry.winAscent + entry.winDescent;
  FT_F26Dot6 emX = 0, emY = 0;
  GdiEm(entry, height, width, emX, emY);
  if (emX != entry.sizeX || emY != entry.sizeY) {
    constexpr size_t kKeptSizes = 32;
    auto found = entry.sizes.find({emX, emY});
    if (found != entry.sizes.end()) {
      FT_Activate_Size(found->second);
    } else {
      if (entry.sizes.size() >= kKeptSizes) {
        for (auto& [key, size] : entry.sizes) FT_Done_Size(size);
        entry.sizes.clear();
      }
      FT_Size size = nullptr;
      if (FT_New_Size(entry.face, &size) == 0) {
        entry.sizes[{emX, emY}] = size;
        FT_Activate_Size(size);
      } else {
        FT_Activate_Size(entry.plainSize);
      }
      FT_Set_Char_Size(entry.face, std::max<FT_F26Dot6>(emX, 1), std::max<FT_F26Dot6>(emY, 1), 72, 72);
    }
    entry.sizeX = emX;
    entry.sizeY = emY;
  }
  return static_cast<int>((int64_t(height) * entry.winAscent + cell / 2) / cell);
}

// The next UTF-8 code point; bad bytes count as one replacement each.
char32_t NextCodePoint(const std::string& s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  char32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
  ++i;
  for (; extra > 0 && i < s.size(); --extra, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

// The first character of a Shift-JIS piece as a Unicode code point.
char32_t FirstCodePoint(std::string_view sjisChar) {
  if (sjisChar.empty()) return 0;
  const auto first = static_cast<unsigned char>(sjisChar[0]);
  if (first < 0x80) return first;
  const std::string utf8 = SjisToUtf8(sjisChar);
  size_t at = 0;
  return utf8.empty() ? 0 : NextCodePoint(utf8, at);
}

// FirstCodePoint of a character's first one or two bytes (which alone
// decide it), kept once converted: a text conversion costs more than
// finding a cached glyph. Pages by lead byte, page 0 for one-byte
// characters and lone lead bytes. Called under the font lock.
char32_t CachedFirstCodePoint(std::string_view sjisChar) {
  if (sjisChar.empty()) return 0;
  const auto first = static_cast<unsigned char>(sjisChar[0]);
  if (first < 0x80) return first;
  constexpr char32_t kUnknown = 0xFFFFFFFF;
  using TPage = std::array<char32_t, 256>;
  static std::array<std::unique_ptr<TPage>, 256> pages;
  const bool pair = sjisChar.size() >= 2 && IsSjisLeadByte(first);
  std::unique_ptr<TPage>& page = pages[pair ? first : 0];
  if (!page) {
    page = std::make_unique<TPage>();
    page->fill(kUnknown);
  }
  char32_t& code = (*page)[pair ? static_cast<unsigned char>(sjisChar[1]) : first];
  if (code == kUnknown) code = FirstCodePoint(sjisChar.substr(0, pair ? 2 : 1));
  return code;
}

// A family's name as the engine can hold it: the Japanese name when the
// family has one that Shift-JIS can carry, else its first name that can.
std::optional<std::string> FamilyName(FcPattern* font) {
  std::vector<std::string> names;
  std::optional<size_t> japanese;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    names.emplace_back(reinterpret_cast<char*>(value));
    FcChar8* lang = nullptr;
    if (!japanese && FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
        std::string_view(reinterpret_cast<char*>(lang)) == "ja")
      japanese = names.size() - 1;
  }
  if (japanese)
    std::rotate(names.begin(), names.begin() + static_cast<long>(*japanese),
                names.begin() + static_cast<long>(*japanese) + 1);
  for (const std::string& name : names) {
    std::string sjis = Utf8ToSjis(name);
    if (!name.empty() && SjisToUtf8(sjis) == name) return sjis;
  }
  return std::nullopt;
}

// Every Japanese family by pitch: [Any, Fixed, Variable].
std::array<std::vector<std::string>, 3> ListFamilies() {
  std::array<std::set<std::string>, 3> found;
  if (FcInit()) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      std::optional<std::string> name = FamilyName(fonts->fonts[i]);
      if (!name) continue;
      int spacing = FC_PROPORTIONAL;
      FcPatternGetInteger(fonts->fonts[i], FC_SPACING, 0, &spacing);
      // Dual-width faces (half-width Latin, full-width kana) are the
      // fixed-pitch Japanese faces.
      const bool fixed = spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
      found[0].insert(*name);
      found[fixed ? 1 : 2].insert(*name);
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
  std::array<std::vector<std::string>, 3> lists;
  for (size_t i = 0; i < lists.size(); ++i) lists[i].assign(found[i].begin(), found[i].end());
  return lists;
}

}  // namespace

std::vector<std::string> JapaneseFontFamilies(TFontPitch pitch) {
  static const std::array<std::vector<std::string>, 3> families = ListFamilies();
  switch (pitch) {
    case TFontPitch::Fixed:
      return families[1];
    case TFontPitch::Variable:
      return families[2];
    default:
      return families[0];
  }
}

namespace {

// Measures, and renders into the sink when there is one.
bool RenderGlyph(std::string_view sjisFace, std::string_view sjisChar, int fontHeight, int fontWidth,
                 int weight, bool hinted, TGlyphExtent& extent, TGlyphBitmapSink* sink) {
  extent = TGlyphExtent();
  if (fontHeight <= 0 || fontWidth < 0 || sjisChar.empty()) return false;
  std::lock_guard lock(gFontMutex);
  const char32_t code = CachedFirstCodePoint(sjisChar);
  // Glyphs come in runs of one face: its name is converted once a run.
  static std::string lastFace, lastFaceUtf8;
  if (sjisFace != lastFace) {
    lastFaceUtf8 = SjisToUtf8(sjisFace);
    lastFace = sjisFace;
  }
  TFaceEntry* entry = FaceFor(lastFaceUtf8);
  if (!entry) return false;
  FT_Face face = entry->face;
  const FT_UInt index = FT_Get_Char_Index(face, code);
  FT_F26Dot6 emX = 0, emY = 0;
  GdiEm(*entry, fontHeight, fontWidth, emX, emY);
  // A weight the face does not have is made by widening the outline, as GDI
  // does: a step of 300 over the face's own weight widens by 1/24 em.
  const int faceWeight = entry->bold ? 700 : 400;
  const FT_Pos widen =
      weight - faceWeight >= 200 ? static_cast<FT_Pos>(int64_t(emY) * (weight - faceWeight) / (24 * 300)) : 0;
  extent.x = ScaledAdvance(*entry, index, emX) + static_cast<int>((widen + 32) >> 6);
  extent.y = fontHeight;
  if (!sink) return true;
  const int ascent = SetGdiSize(*entry, fontHeight, fontWidth);
  const FT_Int32 load = FT_LOAD_NO_BITMAP | (hinted ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING);
  if (FT_Load_Glyph(face, index, load) != 0) return true;
  FT_GlyphSlot slot = face->glyph;
  if (widen > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE)
    FT_Outline_EmboldenXY(&slot->outline, widen, widen / 2);
  // Hinted glyphs go through FreeType's monochrome rasteriser, with its
  // dropout control; the large unhinted ones of supersampling through the
  // smooth one (several times faster at these sizes), a pixel counting as
  // ink when the outline covers at least half of it.
  if (FT_Render_Glyph(slot, hinted ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return true;
  const FT_Bitmap& bitmap = slot->bitmap;
  TGlyphBitmap glyph;
  glyph.Buffer = bitmap.buffer;
  glyph.Pitch = bitmap.pitch;
  glyph.Width = static_cast<int>(bitmap.width);
  glyph.Rows = static_cast<int>(bitmap.rows);
  glyph.Left = slot->bitmap_left;
  glyph.Top = ascent - slot->bitmap_top;
  glyph.Mono = hinted;
  if (glyph.Buffer && glyph.Width > 0 && glyph.Rows > 0) sink->Take(glyph);
  return true;
}

// ORs ink into a byte grid as 255.
class TAreaSink final : public TGlyphBitmapSink {
 public:
  TAreaSink(uint8_t* area, int width, int height) : area_(area), width_(width), height_(height) {}
  void Take(const TGlyphBitmap& bitmap) override {
    const int firstCol = std::max(0, -bitmap.Left);
    const int endCol = std::min(bitmap.Width, width_ - bitmap.Left);
    for (int row = 0; row < bitmap.Rows; ++row) {
      const int y = bitmap.Top + row;
      if (y < 0 || y >= height_) continue;
      const unsigned char* bits = bitmap.Buffer + static_cast<ptrdiff_t>(row) * bitmap.Pitch;
      uint8_t* out = area_ + static_cast<size_t>(y) * static_cast<size_t>(width_);
      // Ink is ORed in without a branch, which the compiler vectorises.
      if (bitmap.Mono) {
        for (int col = firstCol; col < endCol; ++col)
          out[bitmap.Left + col] |= (bits[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
      } else {
        for (int col = firstCol; col < endCol; ++col) out[bitmap.Left + col] |= bits[col] >= 128 ? 255 : 0;
      }
    }
  }

 private:
  uint8_t* area_;
  int width_;
  int height_;
};

}  // namespace

bool RenderMonoGlyph(std::string_view sjisFace, std::string_view sjisChar, int fontHeight, int fontWidth,
                     int weight, uint8_t* area, int areaWidth, int areaHeight, TGlyphExtent& extent,
                     bool hinted) {
  if (!area) return RenderGlyph(sjisFace, sjisChar, fontHeight, fontWidth, weight, hinted, extent, nullptr);
  TAreaSink sink(area, areaWidth, areaHeight);
  return RenderGlyph(sjisFace, sjisChar, fontHeight, fontWidth, weight, hinted, extent, &sink);
}

bool RenderGlyphBitmap(std::string_view sjisFace, std::string_view sjisChar, int fontHeight, int fontWidth,
                       int weight, bool hinted, TGlyphExtent& extent, TGlyphBitmapSink& sink) {
  return RenderGlyph(sjisFace, sjisChar, fontHeight, fontWidth, weight, hinted, extent, &sink);
}

bool MeasureGlyph(std::string_view sjisFace, std::string_view sjisChar, int fontHeight,
                  TGlyphExtent& extent) {
  return RenderMonoGlyph(sjisFace, sjisChar, fontHeight, 0, 400, nullptr, 0, 0, extent, false);
}

}  // namespace kiv::platform
