// Full-width / half-width conversion of Shift-JIS text.
#include <array>

#include "foundation/uMisc_Text.h"

namespace kiv {

namespace {

constexpr int kTableSize = 150;

// The half-width characters, one byte each: letters with the space, kana,
// then digits and symbols.
constexpr char kHalfTable[] =
    " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    // ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝｧｨｩｪｫｯｬｭｮ
    "\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF\xC0\xC1\xC2\xC3\xC4"
    "\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8"
    "\xD9\xDA\xDB\xDC\xA6\xDD\xA7\xA8\xA9\xAA\xAB\xAF\xAC\xAD\xAE"
    "1234567890-^\\!\"#$%&()=~|@[`{;:]+*},./<>?_'";

// The full-width characters at the same indices, two bytes each.
constexpr char kFullTable[] =
    "\x81\x40\x82\x81\x82\x82\x82\x83\x82\x84\x82\x85\x82\x86\x82\x87\x82\x88\x82\x89"  // 　ａｂｃｄｅｆｇｈｉ
    "\x82\x8A\x82\x8B\x82\x8C\x82\x8D\x82\x8E\x82\x8F\x82\x90\x82\x91\x82\x92\x82\x93"  // ｊｋｌｍｎｏｐｑｒｓ
    "\x82\x94\x82\x95\x82\x96\x82\x97\x82\x98\x82\x99\x82\x9A\x82\x60\x82\x61\x82\x62"  // ｔｕｖｗｘｙｚＡＢＣ
    "\x82\x63\x82\x64\x82\x65\x82\x66\x82\x67\x82\x68\x82\x69\x82\x6A\x82\x6B\x82\x6C"  // ＤＥＦＧＨＩＪＫＬＭ
    "\x82\x6D\x82\x6E\x82\x6F\x82\x70\x82\x71\x82\x72\x82\x73\x82\x74\x82\x75\x82\x76"  // ＮＯＰＱＲＳＴＵＶＷ
    "\x82\x77\x82\x78\x82\x79"                                                          // ＸＹＺ
    "\x83\x41\x83\x43\x83\x45\x83\x47\x83\x49\x83\x4A\x83\x4C\x83\x4E\x83\x50\x83\x52"  // アイウエオカキクケコ
    "\x83\x54\x83\x56\x83\x58\x83\x5A\x83\x5C\x83\x5E\x83\x60\x83\x63\x83\x65\x83\x67"  // サシスセソタチツテト
    "\x83\x69\x83\x6A\x83\x6B\x83\x6C\x83\x6D\x83\x6E\x83\x71\x83\x74\x83\x77\x83\x7A"  // ナニヌネノハヒフヘホ
    "\x83\x7D\x83\x7E\x83\x80\x83\x81\x83\x82\x83\x84\x83\x86\x83\x88\x83\x89\x83\x8A"  // マミムメモヤユヨラリ
    "\x83\x8B\x83\x8C\x83\x8D\x83\x8F\x83\x92\x83\x93\x83\x40\x83\x42\x83\x44\x83\x46"  // ルレロワヲンァィゥェ
    "\x83\x48\x83\x62\x83\x83\x83\x85\x83\x87"                                          // ォッャュョ
    "\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54\x82\x55\x82\x56\x82\x57\x82\x58\x82\x4F"  // １２３４５６７８９０
    "\x81\x7C\x81\x4F\x81\x8F\x81\x49\x81\x68\x81\x94\x81\x90\x81\x93\x81\x95\x81\x69"  // －＾￥！”＃＄％＆（
    "\x81\x6A\x81\x81\x81\x60\x81\x62\x81\x97\x81\x6D\x81\x65\x81\x6F\x81\x47\x81\x46"  // ）＝～｜＠［‘｛；：
    "\x81\x6E\x81\x7B\x81\x96\x81\x70\x81\x41\x81\x44\x81\x5E\x81\x83\x81\x84\x81\x48"  // ］＋＊｝、．／＜＞？
    "\x81\x51\x81\x66";                                                                 // ＿’

constexpr unsigned char kVoicedMark = 0xDE;
constexpr unsigned char kSemiVoicedMark = 0xDF;

// ｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎ take the voiced mark and become
// ガギグゲゴザジズゼゾダヂヅデドバビブベボ.
constexpr char kVoicedBase[] =
    "\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF\xC0\xC1\xC2\xC3\xC4\xCA\xCB\xCC\xCD\xCE";
constexpr char kVoicedFull[] =
    "\x83\x4B\x83\x4D\x83\x4F\x83\x51\x83\x53\x83\x55\x83\x57\x83\x59\x83\x5B\x83\x5D"
    "\x83\x5F\x83\x61\x83\x64\x83\x66\x83\x68\x83\x6F\x83\x72\x83\x75\x83\x78\x83\x7B";
// ﾊﾋﾌﾍﾎ take the semi-voiced mark and become パピプペポ.
constexpr char kSemiVoicedBase[] = "\xCA\xCB\xCC\xCD\xCE";
constexpr char kSemiVoicedFull[] = "\x83\x70\x83\x73\x83\x76\x83\x79\x83\x7C";

static_assert(sizeof(kHalfTable) - 1 == kTableSize);
static_assert(sizeof(kFullTable) - 1 == 2 * kTableSize);
static_assert(sizeof(kVoicedFull) - 1 == 2 * (sizeof(kVoicedBase) - 1));
static_assert(sizeof(kSemiVoicedFull) - 1 == 2 * (sizeof(kSemiVoicedBase) - 1));

constexpr unsigned char U8(char c) {
  return static_cast<unsigned char>(c);
}
constexpr uint16_t Pair(const char* p) {
  return static_cast<uint16_t>(U8(p[0]) << 8 | U8(p[1]));
}

// Lookups built from the tables above. Every full-width character of the
// tables has lead byte 0x81, 0x82 or 0x83.
constexpr unsigned char kFirstLead = 0x81;
constexpr int kLeadCount = 3;

struct TWidthLookup {
  std::array<uint16_t, 256> halfToFull{};  // 0: not in the table
  std::array<uint16_t, 256> voiced{};      // base kana + 0xDE -> voiced kana
  std::array<uint16_t, 256> semiVoiced{};  // base kana + 0xDF -> semi-voiced kana
  // Full-width character -> half-width byte and mark (0 when none).
  std::array<std::array<unsigned char, 256>, kLeadCount> fullToHalf{};
  std::array<std::array<unsigned char, 256>, kLeadCount> fullToHalfMark{};
};

constexpr TWidthLookup MakeLookup() {
  TWidthLookup t;
  for (int i = 0; i < kTableSize; ++i) {
    const char* full = kFullTable + 2 * i;
    t.halfToFull[U8(kHalfTable[i])] = Pair(full);
    t.fullToHalf[U8(full[0]) - kFirstLead][U8(full[1])] = U8(kHalfTable[i]);
  }
  for (size_t i = 0; i + 1 < sizeof(kVoicedBase); ++i) {
    const char* full = kVoicedFull + 2 * i;
    t.voiced[U8(kVoicedBase[i])] = Pair(full);
    t.fullToHalf[U8(full[0]) - kFirstLead][U8(full[1])] = U8(kVoicedBase[i]);
    t.fullToHalfMark[U8(full[0]) - kFirstLead][U8(full[1])] = kVoicedMark;
  }
  for (size_t i = 0; i + 1 < sizeof(kSemiVoicedBase); ++i) {
    const char* full = kSemiVoicedFull + 2 * i;
    t.semiVoiced[U8(kSemiVoicedBase[i])] = Pair(full);
    t.fullToHalf[U8(full[0]) - kFirstLead][U8(full[1])] = U8(kSemiVoicedBase[i]);
    t.fullToHalfMark[U8(full[0]) - kFirstLead][U8(full[1])] = kSemiVoicedMark;
  }
  return t;
}

constexpr TWidthLookup kLookup = MakeLookup();

constexpr uint16_t kFullWidthSpace = 0x8140;  // "　"

void AppendPair(std::string& out, uint16_t pair) {
  out.push_back(static_cast<char>(pair >> 8));
  out.push_back(static_cast<char>(pair & 0xFF));
}

}  // namespace

std::string HalfToFullWidth(std::string_view S) {
  std::string out;
  out.reserve(S.size() * 2);
  size_t i = 0;
  while (i < S.size()) {
    const size_t size = SjisCharSize(S, i);
    const unsigned char c = U8(S[i]);
    if (size == 2 || IsSjisLeadByte(c)) {
      // Two-byte characters, and a lone lead byte at the end, stay as they are.
      out.append(S.substr(i, size));
      i += size;
      continue;
    }
    const unsigned char next = i + 1 < S.size() ? U8(S[i + 1]) : 0;
    if (next == kSemiVoicedMark && kLookup.semiVoiced[c] != 0) {
      AppendPair(out, kLookup.semiVoiced[c]);
      i += 2;
    } else if (next == kVoicedMark && kLookup.voiced[c] != 0) {
      AppendPair(out, kLookup.voiced[c]);
      i += 2;
    } else {
      const uint16_t full = kLookup.halfToFull[c];
      AppendPair(out, full != 0 ? full : kFullWidthSpace);
      i += 1;
    }
  }
  return out;
}

std::string FullToHalfWidth(std::string_view S) {
  std::string out;
  out.reserve(S.size());
  size_t i = 0;
  while (i < S.size()) {
    const unsigned char c = U8(S[i]);
    if (!IsSjisLeadByte(c)) {
      out.push_back(S[i]);
      ++i;
      continue;
    }
    // A two-byte character (a lone lead byte at the end is one too, and
    // matches nothing in the table).
    const size_t size = SjisCharSize(S, i);
    unsigned char half = 0;
    unsigned char mark = 0;
    if (size == 2 && c >= kFirstLead && c < kFirstLead + kLeadCount) {
      half = kLookup.fullToHalf[c - kFirstLead][U8(S[i + 1])];
      mark = kLookup.fullToHalfMark[c - kFirstLead][U8(S[i + 1])];
    }
    if (half == 0) {
      out.push_back(' ');
    } else {
      out.push_back(static_cast<char>(half));
      if (mark != 0) out.push_back(static_cast<char>(mark));
    }
    i += size;
  }
  return out;
}

}  // namespace kiv
