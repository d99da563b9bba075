// Shift-JIS (code page 932) text routines: the lead-byte rule, character-wise
// length, copy and search, the two lower-casing modes every name comparison
// goes through, case-insensitive comparison and the string hash of every
// hash table and cache.
//
// A character is one byte, or two when the first is a lead byte. A lead byte
// in the last position still counts as a character of its own; no routine
// ever reads past the end of the text it is given.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

// 0x81..0x9F and 0xE0..0xFF start a two-byte character; the byte after one
// always belongs to it, whatever its value.
constexpr bool IsSjisLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || c >= 0xE0;
}
constexpr bool IsSjisLeadByte(char c) {
  return IsSjisLeadByte(static_cast<unsigned char>(c));
}

// Byte length of the character starting at byte Pos (1, or 2 for a lead
// byte that has a follower inside the text).
inline size_t SjisCharSize(std::string_view S, size_t Pos) {
  return (IsSjisLeadByte(S[Pos]) && Pos + 1 < S.size()) ? 2 : 1;
}

// Number of characters; 0 for an empty text.
int32_t SjisLength(std::string_view S);

// The characters at 1-based character positions Index .. Index+Count-1,
// ending at the end of the text; a two-byte character is taken whole. The
// view form points into S.
std::string_view SjisCopyView(std::string_view S, int32_t Index, int32_t Count);
std::string SjisCopy(std::string_view S, int32_t Index, int32_t Count);

// 1-based character index of the first occurrence of SubStr in S that starts
// on a character boundary; 0 when absent or when SubStr is empty.
int32_t SjisPos(std::string_view SubStr, std::string_view S);

// Process-wide choice of lower-casing for names. True (the start value):
// only "A".."Z" outside two-byte characters change. False: the code page 932
// locale lower-casing (SjisLocaleLowerCase). The engine sets it once after
// reading the game's settings.
extern bool SjisLowerCaseMode;

// Lowers S by the mode above; the length never changes.
std::string SjisLowerCase(std::string_view S);
void SjisLowerCaseInPlace(std::string& S);

// The two fixed lowerings behind the mode, usable on their own. The locale
// lowering is the code page 932 case table: "A".."Z", full-width Latin
// capitals, Greek and Cyrillic capitals; packs, caches and hash tables store
// names lowered with it, so it is part of the data formats.
std::string SjisAsciiLowerCase(std::string_view S);
std::string SjisLocaleLowerCase(std::string_view S);
// The upper-casing twin of the locale table.
std::string SjisLocaleUpperCase(std::string_view S);

// Compares A and B after lowering both by the mode: below 0, 0 or above 0
// in byte order of the lowered texts. Allocates nothing.
int32_t SjisCompareText(std::string_view A, std::string_view B);
// True when A and B are equal after lowering both by the mode.
bool SjisSameText(std::string_view A, std::string_view B);

// Sum of byte[i] x (i and 255) over the 1-based positions i, wrapping in 32
// bits; 0 for an empty text. Used unsigned wherever it picks a bucket.
uint32_t StringHash(std::string_view S);

}  // namespace kiv
