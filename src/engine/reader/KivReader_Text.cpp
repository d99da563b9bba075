#include "engine/reader/KivReader_Text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "foundation/uMisc_SjisScan.h"

namespace kiv {

namespace {

// Eight bytes at a time: on a little-endian machine the first byte of the
// text is the lowest of the word.
constexpr bool kWordScan = std::endian::native == std::endian::little;
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;
constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;

uint64_t LoadWord(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The high bit of each byte of Word that equals C, and possibly of bytes
// after such a byte (never before the first one): enough to find the first
// match and to know whether there is one.
uint64_t FirstMatches(uint64_t Word, char C) {
  const uint64_t x = Word ^ (kOnes * static_cast<unsigned char>(C));
  return (x - kOnes) & ~x & kHighs;
}

// The high bit of exactly the bytes of Word that equal C.
uint64_t ExactMatches(uint64_t Word, char C) {
  const uint64_t x = Word ^ (kOnes * static_cast<unsigned char>(C));
  return ~(((x & kLows) + kLows) | x | kLows);
}

bool MayHoldComment(char c) {
  return c == '\t' || c == '/' || c == '*';
}

}  // namespace

size_t FindScriptLineEnd(std::string_view Text, size_t From, bool& MayHold) {
  const char* p = Text.data();
  const size_t n = Text.size();
  size_t i = From;
  if constexpr (kWordScan) {
    for (; i + 8 <= n; i += 8) {
      const uint64_t word = LoadWord(p + i);
      const uint64_t breaks = FirstMatches(word, '\n') | FirstMatches(word, '\r');
      const uint64_t marks = FirstMatches(word, '\t') | FirstMatches(word, '/') | FirstMatches(word, '*');
      if (breaks == 0) {
        if (marks != 0) MayHold = true;
        continue;
      }
      // Only the marks before the line break count.
      const int at = std::countr_zero(breaks);
      if ((marks & ((uint64_t{1} << at) - 1)) != 0) MayHold = true;
      return i + static_cast<size_t>(at / 8);
    }
  }
  for (; i < n; ++i) {
    const char c = p[i];
    if (c == '\n' || c == '\r') return i;
    if (MayHoldComment(c)) MayHold = true;
  }
  return n;
}

TScriptCounts CountScriptLines(std::string_view Text) {
  // Every LF and every CR not followed by an LF ends a line; so does the
  // end of a text whose last byte is no line break.
  TScriptCounts counts;
  const char* p = Text.data();
  const size_t n = Text.size();
  if (n == 0) return counts;
  size_t breaks = 0;
  size_t ats = 0;
  size_t i = 0;
  if constexpr (kWordScan) {
    bool crBefore = false;  // the last byte of the word before is a CR
    bool atBefore = false;  // ... an at sign
    for (; i + 8 <= n; i += 8) {
      const uint64_t word = LoadWord(p + i);
      const uint64_t lf = ExactMatches(word, '\n');
      const uint64_t cr = ExactMatches(word, '\r');
      const uint64_t at = ExactMatches(word, '@');
      // A CR LF pair counts once: the LFs that follow a CR are dropped.
      const uint64_t crlf = (lf & (cr << 8)) | (crBefore ? (lf & 0x80) : 0);
      const uint64_t atat = (at & (at << 8)) | (atBefore ? (at & 0x80) : 0);
      // 0, 1 or 2 in each byte, summed by the multiplication into the top
      // byte (a bit count without the processor's popcount instruction).
      const uint64_t ends = ((lf & ~crlf) >> 7) + (cr >> 7);
      breaks += static_cast<size_t>((ends * kOnes) >> 56);
      ats += static_cast<size_t>(((atat >> 7) * kOnes) >> 56);
      crBefore = (cr >> 63) != 0;
      atBefore = (at >> 63) != 0;
    }
  }
  for (; i < n; ++i) {
    if (p[i] == '\r') ++breaks;
    if (p[i] == '\n' && !(i > 0 && p[i - 1] == '\r')) ++breaks;
    if (p[i] == '@' && i > 0 && p[i - 1] == '@') ++ats;
  }
  const char last = p[n - 1];
  counts.Lines = breaks + ((last == '\n' || last == '\r') ? 0 : 1);
  counts.LabelsAtMost = std::min(ats, counts.Lines);
  return counts;
}

std::string StripScriptComments(std::string_view Line, bool& InBlockComment) {
  std::string out;
  StripScriptComments(Line, InBlockComment, out);
  return out;
}

void StripScriptComments(std::string_view Line, bool& InBlockComment, std::string& Out) {
  // Most lines hold neither a tab nor a comment mark: outside a block
  // comment they stay as they are. (A two-byte character's second byte is
  // never a tab, "/" or "*".)
  if (!InBlockComment && std::none_of(Line.begin(), Line.end(), MayHoldComment)) {
    Out.append(Line);
    return;
  }
  const size_t start = Out.size();
  Out.resize(start + Line.size());
  Out.resize(start + StripScriptComments(Line, InBlockComment, Out.data() + start));
}

size_t StripScriptComments(std::string_view Line, bool& InBlockComment, char* Out) {
  // Out never runs ahead of i: a byte is written at or before where it was
  // read, so the line may be stripped where it lies.
  char* const begin = Out;
  bool inQuote = false;
  const size_t n = Line.size();
  size_t i = 0;
  while (i < n) {
    const char c = Line[i];
    if (IsSjisLeadByte(c)) {
      // (A lead byte that ends the line stands alone.)
      const bool pair = i + 1 < n;
      if (!InBlockComment) {
        *Out++ = c;
        if (pair) *Out++ = Line[i + 1];
      }
      i += pair ? 2 : 1;
      continue;
    }
    if (c == '\t') {
      ++i;
      continue;
    }
    if (c == '"') {
      inQuote = !inQuote;
      if (!InBlockComment) *Out++ = c;
      ++i;
      continue;
    }
    if (!inQuote && i + 1 < n) {
      const char d = Line[i + 1];
      if (c == '/' && d == '/') break;
      if (c == '/' && d == '*') {
        InBlockComment = true;
        i += 2;
        continue;
      }
      if (c == '*' && d == '/') {
        InBlockComment = false;
        i += 2;
        continue;
      }
    }
    if (!InBlockComment) *Out++ = c;
    ++i;
  }
  return static_cast<size_t>(Out - begin);
}

size_t FindStatementEnd(std::string_view Text, size_t From) {
  // A lead byte in the last position ends the scan like the end of the text.
  TSjisNesting nesting;
  int backslashes = 0;
  return SjisScan(Text, From, [&](char c, size_t) {
    if (c == '\\' && nesting.Braces == 0 && !nesting.InQuote) return ++backslashes == 2;
    nesting.StatementStep(c);
    return false;
  });
}

std::string_view TrimScriptText(std::string_view Text) {
  size_t begin = 0;
  size_t end = Text.size();
  while (begin < end && static_cast<unsigned char>(Text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(Text[end - 1]) <= 32) --end;
  return Text.substr(begin, end - begin);
}

}  // namespace kiv
