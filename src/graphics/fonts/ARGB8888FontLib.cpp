/*
 * Holds the global font slots, the shared glyph cache and the code that draws characters into ARGB
 * bitmaps. A slot holds either a system font or a bitmap font, never both, because each setter
 * calls Clear first. System-font drawing goes through TSystemFont::DrawChar, which looks each
 * style layer's glyph up in GlyphCache. On a miss, the cache renders coverage through the platform
 * renderer into a slot that is reused round robin. The glyph's coverage rows are then blended into
 * the bitmap by BlendGlyphRow, in SSE2 or scalar form. InitFontSlots must run before drawing,
 * since DrawChar draws nothing while GlyphCache is null.
 */
#include "graphics/fonts/ARGB8888FontLib.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/ErrorLogLib.h"
#include "foundation/FoundationTexts.h"
#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/GraphicsTexts.h"
#include "graphics/image/ARGB8888Lib.h"
#include "platform/fonts.h"

namespace kiv {

// Every slot is set by InitFontSlots to a system font of DefaultFontFace with anti-alias 2, and is
// replaced later by ApplyFontSlot.
std::array<TARGB8888Font, kFontSlotTotal> FontSlots;
// Stays null until InitFontSlots and after FreeFontSlots; DrawChar returns early while it is null.
std::unique_ptr<TSystemFontCache> GlyphCache;
std::string DefaultFontFace = config_texts::kDefaultFont;

namespace {

// Character codes of system fonts: a byte 0x81..0x9F or 0xE0..0xFF followed
// by another byte makes a two-byte code.
uint32_t SystemFontCode(std::string_view Char) {
  if (Char.empty()) return 0;
  const auto first = static_cast<uint8_t>(Char[0]);
  // Example: bytes 0x82 0xA0 give 0x82A0. A lead byte with nothing after it is returned alone as a
  // one-byte code.
  if (((first >= 0x81 && first <= 0x9F) || first >= 0xE0) && Char.size() > 1)
    return uint32_t(first) << 8 | static_cast<uint8_t>(Char[1]);
  return first;
}

// The bytes of a code, as the renderer draws them.
std::string CodeBytes(uint32_t Code) {
  std::string bytes;
  // The inverse of SystemFontCode: 0x82A0 gives the two bytes 0x82 0xA0, and any code up to 0xFF
  // gives one byte, so code 0 gives a single zero byte.
  if (Code > 0xFF) bytes.push_back(static_cast<char>(Code >> 8));
  bytes.push_back(static_cast<char>(Code & 0xFF));
  return bytes;
}

uint32_t Channel(uint32_t Color, int Shift) {
  return (Color >> Shift) & 0xFF;
}

// The colour of a layer for a text colour.
uint32_t LayerColor(uint32_t Layer, uint8_t OwnColour, uint32_t Text) {
  // With OwnColour bit 0 set, the layer keeps its own RGB and only its alpha is scaled by the text
  // alpha. Example: layer alpha 0x66 (102) with text alpha 128 gives 102 x 128 / 255 = 51.
  // Otherwise each channel is multiplied, so a white layer yields the text colour exactly.
  if (OwnColour & 1) return (Channel(Layer, 24) * Channel(Text, 24) / 255) << 24 | (Layer & 0xFFFFFF);
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8)
    result |= (Channel(Layer, shift) * Channel(Text, shift) / 255) << shift;
  return result;
}

// Coverage c of a glyph in colour P over the destination pixel: a
// transparent pixel takes P's RGB x 255 div 256 (Opaque below) with alpha
// c x P.alpha div 256; any other moves every channel towards P by
// (c div 2) / 128. D + ((P - D) x w) >> 7 equals (D x (128 - w) + P x w) >> 7
// (the sum is never negative), which two channels at a time compute
// without carries between them.
struct TLayerPaint {
  // Example: 255 x 255 div 256 = 254, so a white P gives 0xFEFEFE here; the alpha byte is zero.
  uint32_t Rgb;    // P's RGB x 255 div 256
  uint32_t Alpha;  // P's alpha
  uint32_t RB;     // P's red and blue lanes
  // Alpha sits in bits 16..23 and green in bits 0..7, so each lane has eight free bits above it.
  uint32_t AG;     // P's alpha and green lanes
  explicit TLayerPaint(uint32_t P)
      : Rgb((Channel(P, 16) * 255 / 256) << 16 | (Channel(P, 8) * 255 / 256) << 8 |
            (Channel(P, 0) * 255 / 256)),
        Alpha(P >> 24),
        RB(P & 0x00FF00FF),
        AG((P >> 8) & 0x00FF00FF) {}
};

// Without branches: glyph edges make the three cases alternate at random.
inline uint32_t BlendCoverage(uint32_t D, const TLayerPaint& P, uint32_t C) {
  // Full coverage at full alpha gives 255 x 255 >> 8 = 254, so a clear pixel never reaches alpha
  // 255.
  const uint32_t onClear = (C * P.Alpha >> 8) << 24 | P.Rgb;
  // w runs 0..127. Coverage 255 gives w 127 and keep 1, so D still weighs 1/128; coverage 1 gives
  // w 0 and leaves a non-clear D unchanged.
  const uint32_t w = C >> 1, keep = 128 - w;
  // Each 16-bit lane holds at most 255 x 128 = 32640, so no lane carries into its neighbour before
  // the shift and mask.
  const uint32_t rb = (((D & 0x00FF00FF) * keep + P.RB * w) >> 7) & 0x00FF00FF;
  const uint32_t ag = ((((D >> 8) & 0x00FF00FF) * keep + P.AG * w) >> 7) & 0x00FF00FF;
  const uint32_t blended = (D >> 24) == 0 ? onClear : (rb | ag << 8);
  // Zero coverage keeps D even when D is clear; otherwise onClear would set it to P's RGB.
  return C == 0 ? D : blended;
}

}  // namespace

void BlendGlyphRowScalar(uint32_t* Dest, const uint8_t* Coverage, int32_t Count, uint32_t Color) {
  const TLayerPaint paint(Color);
  // A Count of zero or below leaves Dest untouched.
  for (int32_t x = 0; x < Count; ++x) Dest[x] = BlendCoverage(Dest[x], paint, Coverage[x]);
}

void BlendGlyphRow(uint32_t* Dest, const uint8_t* Coverage, int32_t Count, uint32_t Color) {
  // Counts the pixels done four at a time; the scalar call finishes the rest, 0..3 pixels, or
  // every pixel without SSE2.
  int32_t x = 0;
#if defined(__SSE2__)
  // Four pixels at a time, channels widened to 16 bits: the same formulas.
  const TLayerPaint paint(Color);
  const __m128i zero = _mm_setzero_si128();
  // The low 64 bits hold Color twice, so the eight 16-bit lanes are the channels of two pixels and
  // match dLo and dHi.
  const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(Color)), zero);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(paint.Alpha));
  const __m128i rgb = _mm_set1_epi32(static_cast<int>(paint.Rgb));
  const __m128i k128 = _mm_set1_epi16(128);
  for (; x + 4 <= Count; x += 4) {
    uint32_t bytes;
    std::memcpy(&bytes, Coverage + x, 4);
    // Four zero coverages leave the four pixels as they are, as C == 0 does in BlendCoverage.
    if (bytes == 0) continue;
    // One coverage value per 32-bit lane, in pixel order.
    const __m128i c32 =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), zero), zero);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dest + x));
    // The weights (c div 2), one per channel of each pixel.
    const __m128i w16 = _mm_srli_epi16(_mm_packs_epi32(c32, c32), 1);  // w0 w1 w2 w3 (twice)
    const __m128i w2 = _mm_unpacklo_epi16(w16, w16);                   // w0 w0 w1 w1 w2 w2 w3 w3
    // wLo repeats w0 four times, then w1, matching the channels of pixels 0 and 1 in dLo; wHi does
    // the same for pixels 2 and 3.
    const __m128i wLo = _mm_unpacklo_epi32(w2, w2), wHi = _mm_unpackhi_epi32(w2, w2);
    const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    // Each sum is at most 255 x 128 = 32640, so the 16-bit multiplies and the logical shift give
    // the same result as the scalar lanes.
    const __m128i mixLo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(dLo, _mm_sub_epi16(k128, wLo)), _mm_mullo_epi16(colour16, wLo)), 7);
    const __m128i mixHi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(dHi, _mm_sub_epi16(k128, wHi)), _mm_mullo_epi16(colour16, wHi)), 7);
    const __m128i blended = _mm_packus_epi16(mixLo, mixHi);
    // c x alpha is at most 65025, which fits the low 16 bits that _mm_mullo_epi16 keeps; the high
    // halves of c32 are zero.
    const __m128i onClear =
        _mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(_mm_mullo_epi16(c32, alpha), 8), 24), rgb);
    // All ones in the lanes whose destination alpha is zero, which choose onClear.
    const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(d, 24), zero);
    __m128i result = _mm_or_si128(_mm_and_si128(clear, onClear), _mm_andnot_si128(clear, blended));
    // Lanes with zero coverage keep d, even inside a group whose other coverages are not zero.
    const __m128i none = _mm_cmpeq_epi32(c32, zero);
    result = _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, result));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + x), result);
  }
#endif
  BlendGlyphRowScalar(Dest + x, Coverage + x, Count - x, Color);
}

namespace {

// The first entry from Start on whose check value is Check, or Count.
size_t FindCheck(const uint32_t* Checks, size_t Start, size_t Count, uint32_t Check) {
  // A Start at or past Count skips both loops and returns Count.
  size_t i = Start;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi32(static_cast<int>(Check));
  for (; i + 4 <= Count; i += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Checks + i));
    // One mask bit per 32-bit lane, so the count of trailing zeros is the offset of the first
    // match inside the group.
    const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, wanted)));
    if (mask != 0) return i + size_t(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < Count; ++i)
    if (Checks[i] == Check) return i;
  return Count;
}

// Whether a key holds a character code (empty entries hold none).
bool HasCode(const TSystemFontCache::TKey& Key) {
  // Bytes 31..34 are where MakeKey stores the code. A zero-filled entry therefore counts as empty,
  // and so would a stored code of 0.
  return Key[31] != 0 || Key[32] != 0 || Key[33] != 0 || Key[34] != 0;
}

void PutI32(uint8_t* P, int32_t Value) {
  const auto v = static_cast<uint32_t>(Value);
  // Little-endian whatever the host, so keys compare byte for byte alike everywhere; GetI32 reads
  // them back.
  P[0] = uint8_t(v);
  P[1] = uint8_t(v >> 8);
  P[2] = uint8_t(v >> 16);
  P[3] = uint8_t(v >> 24);
}

int32_t GetI32(const uint8_t* P) {
  return static_cast<int32_t>(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 |
                              uint32_t(P[3]) << 24);
}

}  // namespace

// ---- Style records -----------------------------------------------------------

TFontStyleRecord TFontStyleRecord::Plain() {
  TFontStyleRecord record;
  // Every layer starts switched off with zero offset and weight. Layer 0 alone is white, and
  // LayerColor turns a white layer into the text colour.
  std::memset(&record, 0, sizeof(record));
  record.Colour[0] = 0xFFFFFFFF;
  return record;
}

TFontStyleRecord TFontStyleRecord::FromSettings(int32_t Style, uint32_t StyleColor) {
  TFontStyleRecord record;
  std::memset(&record, 0, sizeof(record));
  // The main text layer. DrawChar paints layers in index order, so it lands over the shadow at 0
  // and the outlines at 2..9.
  record.Colour[15] = 0xFFFFFFFF;
  const uint32_t rgb = StyleColor & 0xFFFFFF;
  const auto layer = [&](int i, uint32_t alpha, int dx, int dy) {
    record.Colour[i] = alpha << 24 | rgb;
    record.DX[i] = static_cast<int16_t>(dx);
    record.DY[i] = static_cast<int16_t>(dy);
    record.OwnColour[i] = 1;
  };
  // Bit 2 adds a shadow two pixels right and down at alpha 0x66, in StyleColor's RGB.
  if (Style & 2) layer(0, 0x66, 2, 2);
  if (Style & 4) {
    layer(2, 0xFF, -1, 0);
    layer(3, 0xFF, 1, 0);
    layer(4, 0xFF, 0, 1);
    layer(5, 0xFF, 0, -1);
  }
  // Bit 8 overwrites the one-pixel outline of bit 4 in layers 2..5 with two-pixel offsets, so it
  // wins when both are set.
  if (Style & 8) {
    layer(2, 0xFF, -2, 0);
    layer(3, 0xFF, 2, 0);
    layer(4, 0xFF, 0, 2);
    layer(5, 0xFF, 0, -2);
    layer(6, 0xFF, -1, -1);
    layer(7, 0xFF, 1, -1);
    layer(8, 0xFF, -1, 1);
    layer(9, 0xFF, 1, 1);
  }
  if (Style & 1)
    for (int i = 0; i < kFontStyleLayers; ++i)
      if (record.Colour[i] != 0) record.Weight[i] = 3;
  return record;
}

// ---- The glyph cache ---------------------------------------------------------

TSystemFontCache::TSystemFontCache(int32_t Capacity)
    : entries_(size_t(std::max(Capacity, 1))), checks_(entries_.size(), 0) {
  // -1 marks a hint bucket with no entry yet.
  hints_.fill(-1);
}

TSystemFontCache::TKey TSystemFontCache::MakeKey(std::string_view FaceName, uint8_t KeyFlags, uint32_t Code,
                                                 int32_t CharWidth, int32_t CharHeight, int32_t AntiAlias,
                                                 int32_t Weight) {
  TKey key{};
  // Names longer than 30 bytes are cut, so faces that share their first 30 bytes share cache
  // entries.
  const size_t length = std::min<size_t>(FaceName.size(), 30);
  key[0] = static_cast<uint8_t>(length);
  std::memcpy(key.data() + 1, FaceName.data(), length);
  PutI32(key.data() + 31, static_cast<int32_t>(Code));
  PutI32(key.data() + 35, CharWidth);
  PutI32(key.data() + 39, CharHeight);
  PutI32(key.data() + 43, AntiAlias);
  PutI32(key.data() + 47, Weight);
  // Only bits 0 and 1 of KeyFlags reach the key, matching what CheckOf and isKey compare.
  key[51] = KeyFlags & 1;
  key[52] = (KeyFlags >> 1) & 1;
  return key;
}

int32_t TSystemFontCache::IndexOf(const TKey& Key) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (HasCode(entries_[i].Key) && entries_[i].Key == Key) return static_cast<int32_t>(i);
  return -1;
}

uint32_t TSystemFontCache::CheckOf(std::string_view FaceName, uint8_t KeyFlags, uint32_t Code,
                                   int32_t CharWidth, int32_t CharHeight, int32_t AntiAlias, int32_t Weight) {
  // The key keeps the name's first 30 bytes; lookups come in runs of one
  // face, whose name is hashed once a run.
  FaceName = FaceName.substr(0, 30);
  if (FaceName != checkedFace_) {
    checkedFace_ = std::string(FaceName);
    // The name's bytes are folded into a 64-bit hash only when the face changes, and reused for
    // the other fields after that.
    uint64_t hash = 0xCBF29CE484222325u;
    for (char c : FaceName) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3u;
    faceCheck_ = hash ^ FaceName.size();
  }
  uint64_t hash = (faceCheck_ ^ Code) * 0x9E3779B97F4A7C15u;
  hash = (hash ^ (uint64_t(uint32_t(CharWidth)) << 32 | uint32_t(CharHeight))) * 0xFF51AFD7ED558CCDu;
  hash = (hash ^ (uint64_t(uint32_t(AntiAlias)) << 32 | uint32_t(Weight))) * 0xC4CEB9FE1A85EC53u;
  hash ^= KeyFlags & 3u;
  // Different keys can share a check value, so Lookup always confirms a match with isKey.
  return static_cast<uint32_t>(hash >> 32 ^ hash);
}

void TSystemFontCache::Remember(int32_t Index) {
  // Keeps the last four indices found or rendered; the oldest one is overwritten.
  ring_[size_t(ringPos_)] = Index;
  ringPos_ = (ringPos_ + 1) % 4;
}

const TGlyph& TSystemFontCache::Lookup(std::string_view FaceName, uint8_t KeyFlags, std::string_view Char,
                                       uint32_t Code, int32_t CharWidth, int32_t CharHeight,
                                       int32_t AntiAlias, int32_t Weight) {
  const uint32_t check = CheckOf(FaceName, KeyFlags, Code, CharWidth, CharHeight, AntiAlias, Weight);
  // A hit builds no key: the stored key is compared with the values.
  const std::string_view name = FaceName.substr(0, 30);
  const auto isKey = [&](const TKey& Key) {
    return GetI32(Key.data() + 31) == int32_t(Code) && GetI32(Key.data() + 35) == CharWidth &&
           GetI32(Key.data() + 39) == CharHeight && GetI32(Key.data() + 43) == AntiAlias &&
           GetI32(Key.data() + 47) == Weight && Key[51] == (KeyFlags & 1) &&
           Key[52] == ((KeyFlags >> 1) & 1) && Key[0] == name.size() &&
           std::memcmp(Key.data() + 1, name.data(), name.size()) == 0;
  };
  // The four most recent glyphs come first, which suits runs of repeated characters.
  for (int32_t index : ring_)
    if (index >= 0 && checks_[size_t(index)] == check && isKey(entries_[size_t(index)].Key))
      return entries_[size_t(index)].Glyph;
  // Entries without a character code are empty ones.
  int32_t& hint = hints_[check % hints_.size()];
  // Code 0 never matches through the hint or the scan, so a glyph of code 0 is only found again
  // through the ring.
  if (hint >= 0 && checks_[size_t(hint)] == check && Code != 0 && isKey(entries_[size_t(hint)].Key)) {
    Remember(hint);
    return entries_[size_t(hint)].Glyph;
  }
  // Visits only entries whose check value matches, each found by FindCheck from the one after the
  // last.
  for (size_t i = FindCheck(checks_.data(), 0, checks_.size(), check); i < checks_.size();
       i = FindCheck(checks_.data(), i + 1, checks_.size(), check)) {
    const TEntry& entry = entries_[i];
    if (Code != 0 && isKey(entry.Key)) {
      hint = static_cast<int32_t>(i);
      Remember(static_cast<int32_t>(i));
      return entry.Glyph;
    }
  }
  const TKey key = MakeKey(FaceName, KeyFlags, Code, CharWidth, CharHeight, AntiAlias, Weight);
  // On a miss the slot at insertPos_ is reused whatever it held, oldest insertion first. A
  // reference returned earlier for that slot then shows the new glyph.
  const int32_t index = insertPos_;
  TEntry& entry = entries_[size_t(index)];
  entry = TEntry();
  Render(FaceName, Char, CharWidth, CharHeight, AntiAlias, Weight, entry.Glyph);
  entry.Key = key;
  entry.Check = check;
  checks_[size_t(index)] = check;
  hint = index;
  Remember(index);
  insertPos_ = (insertPos_ + 1) % static_cast<int32_t>(entries_.size());
  return entry.Glyph;
}

void TSystemFontCache::Render(std::string_view FaceName, std::string_view Char, int32_t CharWidth,
                              int32_t CharHeight, int32_t AntiAlias, int32_t Weight, TGlyph& Glyph) {
  ++renders_;
  Glyph = TGlyph();
  // An out-of-range cell leaves empty coverage and zero ink rows, and DrawChar skips such glyphs.
  if (CharWidth <= 0 || CharHeight <= 0 || CharWidth > kMaxGlyphCell || CharHeight > kMaxGlyphCell) return;
  // The factor stays within 1..16 and the work bitmap within 4096 pixels a
  // side.
  int32_t factor = std::clamp(AntiAlias, 1, kMaxAntiAlias);
  // Example: anti-alias 4 on a 32-pixel cell keeps factor 4 (4096 / 32 = 128), giving a 128 x 128
  // work bitmap; a 2000-pixel cell limits the factor to 2.
  factor = std::max(1, std::min(factor, 4096 / std::max(CharWidth, CharHeight)));
  const int32_t workWidth = CharWidth * factor, workHeight = CharHeight * factor;
  Glyph.Coverage.resize(size_t(CharWidth) * size_t(CharHeight));
  uint8_t* coverage = Glyph.Coverage.data();
  // reducer_ is started with the factor and the coverage buffer before being handed to the
  // platform renderer.
  reducer_.Start(factor, CharWidth, CharHeight, coverage);
  platform::TGlyphExtent extent;
  platform::RenderGlyphBitmap(FaceName, Char, workHeight, workWidth / 2, std::clamp(400 + Weight, 0, 1000),
                              factor == 1, extent, reducer_);
  Glyph.Width = CharWidth;
  Glyph.Height = CharHeight;
  // The platform extent is measured at the work size, so dividing by the factor brings it back to
  // cell pixels.
  Glyph.Advance = {extent.x / factor, extent.y / factor};
  for (int32_t y = 0; y < CharHeight; ++y) {
    const uint8_t* row = coverage + size_t(y) * size_t(CharWidth);
    if (std::any_of(row, row + CharWidth, [](uint8_t value) { return value != 0; })) {
      // InkBottom is still 0 only before the first inked row. Example: ink in rows 3..7 gives
      // InkTop 3 and InkBottom 8; a glyph without ink keeps both at 0.
      if (Glyph.InkBottom == 0) Glyph.InkTop = y;
      Glyph.InkBottom = y + 1;
    }
  }
}

// ---- System fonts ------------------------------------------------------------

TSystemFont::TSystemFont() = default;

void TSystemFont::SetFaceName(std::string_view Name) {
  // The '@' is dropped before comparing, so names with and without it give the same face.
  if (!Name.empty() && Name[0] == '@') Name.remove_prefix(1);
  if (Name != faceName_) {
    // Widths measured for the old face are dropped only when the name actually changes.
    measured_.clear();
    ++FontChangeSerial;
  }
  faceName_ = std::string(Name);
}

void TSystemFont::GetCharExtent(std::string_view Char, int32_t CharWidth, int32_t CharHeight,
                                TCharExtent& Extent) {
  constexpr int32_t kMeasureHeight = 64;
  const uint32_t code = SystemFontCode(Char);
  auto found = measured_.find(code);
  if (found == measured_.end()) {
    platform::TGlyphExtent extent;
    platform::MeasureGlyph(faceName_, CodeBytes(code), kMeasureHeight, extent);
    // Widths are measured once per code at height 64 and kept for this face.
    found = measured_.emplace(code, extent.x).first;
  }
  // Example: a width of 32 measured at 64 with CharWidth 24 gives 32 x 24 / 64 = 12; Y is always
  // the cell height.
  Extent.X = static_cast<int32_t>(int64_t(found->second) * CharWidth / kMeasureHeight);
  Extent.Y = CharHeight;
}

void TSystemFont::DrawChar(TARGB8888* Bitmap, int32_t X, int32_t Y, std::string_view Char, int32_t CharWidth,
                           int32_t CharHeight, uint32_t Color, bool Vertical) {
  if (!Bitmap || Bitmap->Empty() || Char.empty() || !GlyphCache) return;
  const uint32_t code = SystemFontCode(Char);
  // Codes 0x20 and 0x8140 draw nothing and make no cache lookup.
  if (code == 0x20 || code == 0x8140) return;
  const std::string bytes = CodeBytes(code);
  const int64_t bitmapW = Bitmap->Width(), bitmapH = Bitmap->Height();
  for (int i = 0; i < kFontStyleLayers; ++i) {
    if (StyleLayers.Colour[i] == 0) continue;  // a layer switched off
    const uint32_t color = LayerColor(StyleLayers.Colour[i], StyleLayers.OwnColour[i], Color);
    if ((color >> 24) == 0) continue;
    // Each layer looks up its own glyph, since the layer's weight is part of the key.
    const TGlyph& glyph = GlyphCache->Lookup(faceName_, KeyFlags, bytes, code, CharWidth, CharHeight,
                                             AntiAlias, StyleLayers.Weight[i] * 100);
    if (glyph.Coverage.empty()) continue;
    int64_t left = int64_t(X) + StyleLayers.DX[i];
    if (!Vertical && CentreGlyph) left += std::max(0, CharWidth - glyph.Width) / 2;
    const int64_t top = int64_t(Y) + StyleLayers.DY[i];
    // 64-bit edges keep the layer offsets and the cell size from overflowing. Only the rows
    // InkTop..InkBottom-1 are visited, and an off-bitmap glyph gives an empty or negative width,
    // which blends nothing.
    const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top + glyph.InkTop, 0);
    const int64_t x1 = std::min<int64_t>(left + glyph.Width, bitmapW);
    const int64_t y1 = std::min<int64_t>(top + glyph.InkBottom, bitmapH);
    for (int64_t y = y0; y < y1; ++y) {
      // Starts at column x0 - left of the glyph, which skips the part clipped on the left.
      const uint8_t* coverage = glyph.Coverage.data() + (y - top) * glyph.Width + (x0 - left);
      BlendGlyphRow(Bitmap->ScanLine(static_cast<int32_t>(y)) + x0, coverage, static_cast<int32_t>(x1 - x0),
                    color);
    }
  }
}

// ---- Slots -------------------------------------------------------------------

void TARGB8888Font::Clear() {
  // Every change of font content bumps FontChangeSerial, including setting a new font, since the
  // setters call Clear.
  ++FontChangeSerial;
  systemFont_.reset();
  bitmapFont_.reset();
  name_.clear();
}

void TARGB8888Font::SetSystemFont(std::string_view Name, uint8_t KeyFlags, int32_t AntiAlias,
                                  bool CentreGlyph) {
  SetSystemFontEx(Name, KeyFlags, AntiAlias, TFontStyleRecord::Plain(), CentreGlyph);
}

void TARGB8888Font::SetSystemFontEx(std::string_view Name, uint8_t KeyFlags, int32_t AntiAlias,
                                    const TFontStyleRecord& StyleRecord, bool CentreGlyph) {
  // Clearing first drops any bitmap font, so this slot ends up with a system font alone.
  Clear();
  // name_ keeps the name as given, with any '@'; SetFaceName strips it for the face.
  name_ = std::string(Name);
  systemFont_ = std::make_unique<TSystemFont>();
  systemFont_->SetFaceName(Name);
  systemFont_->KeyFlags = KeyFlags;
  systemFont_->AntiAlias = AntiAlias;
  systemFont_->StyleLayers = StyleRecord;
  systemFont_->CentreGlyph = CentreGlyph;
}

bool TARGB8888Font::LoadBitmapFont(std::string_view Name, TStream* Stream, TStream* VerticalStream) {
  if (!Stream && !VerticalStream) return false;
  // The old font is gone before loading, so a failed load leaves the slot without a system font
  // and only logs the name.
  Clear();
  name_ = std::string(Name);
  bitmapFont_ = std::make_unique<TBitmapFont>();
  if (bitmapFont_->LoadFromStreams(Stream, VerticalStream)) return true;
  AppendErrorLogLine(std::string(graphics_texts::kBadBitmapFont) + name_);
  return false;
}

void TARGB8888Font::GetCharExtent(std::string_view Char, int32_t CharWidth, int32_t CharHeight, bool Vertical,
                                  TCharExtent& Extent) {
  // Prefers the bitmap font; with neither font set, Extent is left untouched.
  if (bitmapFont_)
    bitmapFont_->GetCharExtent(Char, CharWidth, CharHeight, Vertical, Extent);
  else if (systemFont_)
    systemFont_->GetCharExtent(Char, CharWidth, CharHeight, Extent);
}

void TARGB8888Font::DrawChar(TARGB8888* Bitmap, int32_t X, int32_t Y, std::string_view Char,
                             int32_t CharWidth, int32_t CharHeight, uint32_t Color, bool Vertical) {
  if (systemFont_) systemFont_->DrawChar(Bitmap, X, Y, Char, CharWidth, CharHeight, Color, Vertical);
  if (bitmapFont_) bitmapFont_->DrawText(Bitmap, X, Y, Char, CharWidth, CharHeight, Color, Vertical);
}

void InitFontSlots() {
  // Freeing first lets this run again; the cache is created before the slots are set.
  FreeFontSlots();
  GlyphCache = std::make_unique<TSystemFontCache>(kGlyphCacheCapacity);
  for (TARGB8888Font& slot : FontSlots) slot.SetSystemFont(DefaultFontFace, 0, 2, false);
  FontSlotApplyHook = &ApplyFontSlot;
}

void FreeFontSlots() {
  for (TARGB8888Font& slot : FontSlots) slot.Clear();
  GlyphCache.reset();
  FontSlotApplyHook = nullptr;
}

void ApplyFontSlot(int32_t Slot, const TSystemData& Settings) {
  if (Slot < 0 || Slot >= kFontSlotTotal) return;
  TARGB8888Font& font = FontSlots[size_t(Slot)];
  const std::string& name = Settings.FontName[size_t(Slot)];
  std::unique_ptr<TMemoryStream> stream, vertical;
  // Data files are opened only when the name differs. The plain file is opened along with the '@'
  // file for vertical text.
  if (!SjisSameText(name, font.Name())) {
    stream = OpenDataFileStream("system\\font\\" + name + ".of");
    vertical = OpenDataFileStream("system\\font\\@" + name + ".of");
  } else if (font.BitmapFont()) {
    return;
  }
  if (stream || vertical) {
    // Returns whether or not the load succeeds, so a failed bitmap font does not fall back to a
    // system font.
    font.LoadBitmapFont(name, stream.get(), vertical.get());
    return;
  }
  const int32_t aa = Settings.FontAA[size_t(Slot)];
  // Anti-alias setting 0 gives factor 1, 2 gives 4, and any other value gives 2.
  const int32_t factor = aa == 0 ? 1 : aa == 2 ? 4 : 2;
  font.SetSystemFont(name, 0, factor, false);
  font.SystemFont()->StyleLayers = TFontStyleRecord::FromSettings(
      Settings.FontStyle[size_t(Slot)], static_cast<uint32_t>(Settings.FontStyleColor[size_t(Slot)]));
}

}  // namespace kiv
