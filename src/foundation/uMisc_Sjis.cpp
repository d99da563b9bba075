#include "foundation/uMisc_Sjis.h"

#include <algorithm>
#include <cstring>

namespace kiv {

bool SjisLowerCaseMode = true;

namespace {

unsigned char Byte(std::string_view s, size_t i) {
  return static_cast<unsigned char>(s[i]);
}

// The code page 932 case table, the one place that knows it. Two-byte
// capitals and their small letters keep their lead byte:
//   0x82: full-width Latin  0x60..0x79 <-> 0x81..0x9A
//   0x83: Greek             0x9F..0xB6 <-> 0xBF..0xD6
//   0x84: Cyrillic          0x40..0x60 <-> 0x70..0x91 (trail 0x7F is no
//                           character, so the small letters skip it)
// Single bytes: "A".."Z" <-> "a".."z".
unsigned char LocaleLowerTrail(unsigned char lead, unsigned char trail) {
  switch (lead) {
    case 0x82:
      if (trail >= 0x60 && trail <= 0x79) return trail + 0x21;
      break;
    case 0x83:
      if (trail >= 0x9F && trail <= 0xB6) return trail + 0x20;
      break;
    case 0x84:
      if (trail >= 0x40 && trail <= 0x4E) return trail + 0x30;
      if (trail >= 0x4F && trail <= 0x60) return trail + 0x31;
      break;
  }
  return trail;
}

unsigned char LocaleUpperTrail(unsigned char lead, unsigned char trail) {
  switch (lead) {
    case 0x82:
      if (trail >= 0x81 && trail <= 0x9A) return trail - 0x21;
      break;
    case 0x83:
      if (trail >= 0xBF && trail <= 0xD6) return trail - 0x20;
      break;
    case 0x84:
      if (trail >= 0x70 && trail <= 0x7E) return trail - 0x30;
      if (trail >= 0x80 && trail <= 0x91) return trail - 0x31;
      break;
  }
  return trail;
}

constexpr unsigned char AsciiLower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
}
constexpr unsigned char AsciiUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
}

enum class TCaseRule { AsciiLower, LocaleLower, LocaleUpper };

// Rewrites the characters of s in place; a lone lead byte at the end stays.
void ApplyCase(char* s, size_t n, TCaseRule rule) {
  auto* p = reinterpret_cast<unsigned char*>(s);
  size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      p[i] = rule == TCaseRule::LocaleUpper ? AsciiUpper(c) : AsciiLower(c);
      ++i;
    } else if (IsSjisLeadByte(c) && i + 1 < n) {
      if (rule == TCaseRule::LocaleLower)
        p[i + 1] = LocaleLowerTrail(c, p[i + 1]);
      else if (rule == TCaseRule::LocaleUpper)
        p[i + 1] = LocaleUpperTrail(c, p[i + 1]);
      i += 2;
    } else {
      ++i;
    }
  }
}

std::string Cased(std::string_view s, TCaseRule rule) {
  std::string r(s);
  ApplyCase(r.data(), r.size(), rule);
  return r;
}

TCaseRule ModeRule() {
  return SjisLowerCaseMode ? TCaseRule::AsciiLower : TCaseRule::LocaleLower;
}

// Lowers eight ASCII bytes at once ("A".."Z" -> "a".."z"); every byte must
// be below 0x80, so no addition carries into the next byte.
constexpr uint64_t kHighBits = 0x8080808080808080ull;
inline uint64_t LowerAsciiWord(uint64_t w) {
  const uint64_t atLeastA = w + 0x3F3F3F3F3F3F3F3Full;  // high bit set where byte >= "A"
  const uint64_t aboveZ = w + 0x2525252525252525ull;    // high bit set where byte > "Z"
  return w | ((atLeastA & ~aboveZ & kHighBits) >> 2);
}

inline uint64_t LoadWord(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace

int32_t SjisLength(std::string_view S) {
  int32_t count = 0;
  for (size_t i = 0; i < S.size(); i += SjisCharSize(S, i)) ++count;
  return count;
}

std::string_view SjisCopyView(std::string_view S, int32_t Index, int32_t Count) {
  if (Count <= 0) return {};
  // Positions first..last, both 1-based and inclusive; 64-bit so that a huge
  // Count cannot wrap.
  const int64_t first = Index;
  const int64_t last = static_cast<int64_t>(Index) + Count - 1;
  size_t begin = S.size();
  size_t end = S.size();
  int64_t position = 1;
  for (size_t i = 0; i < S.size(); i += SjisCharSize(S, i), ++position) {
    if (begin == S.size() && position >= first) begin = i;
    if (position > last) {
      end = i;
      break;
    }
  }
  if (begin >= end) return {};
  return S.substr(begin, end - begin);
}

std::string SjisCopy(std::string_view S, int32_t Index, int32_t Count) {
  return std::string(SjisCopyView(S, Index, Count));
}

int32_t SjisPos(std::string_view SubStr, std::string_view S) {
  if (SubStr.empty() || SubStr.size() > S.size()) return 0;
  const size_t lastStart = S.size() - SubStr.size();
  const char first = SubStr[0];
  int32_t position = 1;
  for (size_t i = 0; i <= lastStart; i += SjisCharSize(S, i), ++position) {
    if (S[i] == first && std::memcmp(S.data() + i, SubStr.data(), SubStr.size()) == 0) return position;
  }
  return 0;
}

std::string SjisLowerCase(std::string_view S) {
  return Cased(S, ModeRule());
}

void SjisLowerCaseInPlace(std::string& S) {
  ApplyCase(S.data(), S.size(), ModeRule());
}

std::string SjisAsciiLowerCase(std::string_view S) {
  return Cased(S, TCaseRule::AsciiLower);
}

std::string SjisLocaleLowerCase(std::string_view S) {
  return Cased(S, TCaseRule::LocaleLower);
}

std::string SjisLocaleUpperCase(std::string_view S) {
  return Cased(S, TCaseRule::LocaleUpper);
}

int32_t SjisCompareText(std::string_view A, std::string_view B) {
  // Both texts are lowered by the mode and compared byte for byte. While the
  // lowered bytes agree the two texts share their character boundaries, so
  // one position walks both. A second byte of a two-byte character is never
  // case-folded: 0x83 0x41 and 0x83 0x61 are different characters.
  const bool locale = !SjisLowerCaseMode;
  const size_t n = std::min(A.size(), B.size());
  const char* a = A.data();
  const char* b = B.data();
  size_t i = 0;
  while (i < n) {
    // Eight single-byte characters at a time while both texts are ASCII.
    if (i + 8 <= n) {
      const uint64_t wa = LoadWord(a + i);
      const uint64_t wb = LoadWord(b + i);
      if (((wa | wb) & kHighBits) == 0) {
        const uint64_t diff = LowerAsciiWord(wa) ^ LowerAsciiWord(wb);
        if (diff == 0) {
          i += 8;
          continue;
        }
        i += static_cast<size_t>(__builtin_ctzll(diff)) / 8;  // the first byte in memory
        return static_cast<int32_t>(AsciiLower(Byte(A, i))) - static_cast<int32_t>(AsciiLower(Byte(B, i)));
      }
    }
    const unsigned char ca = Byte(A, i);
    const unsigned char cb = Byte(B, i);
    const unsigned char la = AsciiLower(ca);
    const unsigned char lb = AsciiLower(cb);
    if (la != lb) return static_cast<int32_t>(la) - static_cast<int32_t>(lb);
    ++i;
    // Equal lowered lead bytes are equal bytes; the character goes on in
    // both texts unless one of them ends here.
    if (IsSjisLeadByte(ca) && i < n) {
      const unsigned char ta = locale ? LocaleLowerTrail(ca, Byte(A, i)) : Byte(A, i);
      const unsigned char tb = locale ? LocaleLowerTrail(ca, Byte(B, i)) : Byte(B, i);
      if (ta != tb) return static_cast<int32_t>(ta) - static_cast<int32_t>(tb);
      ++i;
    }
  }
  return (A.size() > B.size()) - (A.size() < B.size());
}

bool SjisSameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && SjisCompareText(A, B) == 0;
}

uint32_t StringHash(std::string_view S) {
  uint32_t hash = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(S.data());
  for (size_t i = 0; i < S.size(); ++i) hash += static_cast<uint32_t>(p[i]) * ((i + 1) & 255);
  return hash;
}

}  // namespace kiv
