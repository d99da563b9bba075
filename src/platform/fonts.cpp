// Text lines over fontconfig (face choice) and FreeType (glyphs).
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/codepage.h"

namespace kiv::platform {
namespace {

std::mutex gFontMutex;
FT_Library gLibrary = nullptr;
std::map<std::string, FT_Face> gFaces;  // by face name, kept for the process

// The file of the installed face closest to a family name, preferring
// faces that cover Japanese.
std::string MatchFontFile(const std::string& family) {
  if (!FcInit()) return std::string();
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
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

FT_Face FaceFor(const std::string& family) {
  auto found = gFaces.find(family);
  if (found != gFaces.end()) return found->second;
  if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) return nullptr;
  const std::string file = MatchFontFile(family);
  FT_Face face = nullptr;
  if (file.empty() || FT_New_Face(gLibrary, file.c_str(), 0, &face) != 0) face = nullptr;
  gFaces[family] = face;
  return face;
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

bool RenderTextLine(std::string_view sjisText, std::string_view sjisFace, int pixelHeight, TTextBitmap& out) {
  out = TTextBitmap();
  if (pixelHeight <= 0) return false;
  std::lock_guard lock(gFontMutex);
  FT_Face face = FaceFor(SjisToUtf8(sjisFace));
  if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) return false;
  const std::string text = SjisToUtf8(sjisText);
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  out.height = pixelHeight;
  // First the width, then the glyphs.
  std::vector<std::pair<FT_UInt, int>> glyphs;
  int penX = 0;
  for (size_t i = 0; i < text.size();) {
    const FT_UInt index = FT_Get_Char_Index(face, NextCodePoint(text, i));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
    glyphs.emplace_back(index, penX);
    penX += static_cast<int>(face->glyph->advance.x >> 6);
  }
  out.width = penX;
  out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (const auto& [index, x] : glyphs) {
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int left = x + face->glyph->bitmap_left;
    const int top = ascender - face->glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = top + static_cast<int>(row);
      if (y < 0 || y >= out.height) continue;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int px = left + static_cast<int>(col);
        if (px < 0 || px >= out.width) continue;
        uint8_t& cell = out.coverage[static_cast<size_t>(y) * out.width + px];
        cell = std::max(cell, bitmap.buffer[row * bitmap.pitch + col]);
      }
    }
  }
  return true;
}

}  // namespace kiv::platform
