// The structure of a Shift-JIS script text: double quotes around strings,
// brackets "[" "(" and "]" ")" around indexes and arguments, braces "{" "}"
// around blocks. The splitters, the script reader and the evaluator find it
// with the two pieces here: SjisScan walks the one-byte characters of a text,
// stepping over two-byte characters whole, and TSjisNesting keeps the depth
// of strings, brackets and braces by the rule of its reader.
//
// A second byte that happens to be "\" (0x5C), "[" (0x5B), "{" (0x7B) or a
// quote (0x22) belongs to its two-byte character and is never seen. A lead
// byte in the last position is a character of its own and the last one: it
// is never taken for a quote or bracket, and nothing past the end of the
// text is read.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/uMisc_Sjis.h"

namespace kiv {

// Calls Stop(C, Pos) for each one-byte character C at byte Pos of Text, from
// byte From on, in order, and answers the position of the first one for
// which it is true; Text.size() when there is none. Lead bytes, and the
// bytes that follow them, are never passed to Stop.
template <typename F>
inline size_t SjisScan(std::string_view Text, size_t From, F&& Stop) {
  const char* p = Text.data();
  const size_t n = Text.size();
  size_t i = From;
  while (i < n) {
    const char c = p[i];
    if (IsSjisLeadByte(c)) {
      i += 2;  // past the end when the lead byte is the last: the walk ends
      continue;
    }
    if (Stop(c, i)) return i;
    ++i;
  }
  return n;
}

// The bracket step of each byte: one load in the hot loops in place of four
// comparisons.
inline constexpr auto kSjisBracketSteps = [] {
  std::array<int8_t, 256> steps{};
  steps['['] = steps['('] = 1;
  steps[']'] = steps[')'] = -1;
  return steps;
}();

// The nesting a text builds up when its one-byte characters are fed in
// order (from SjisScan) to the step of one rule. Closers may outnumber
// openers: the depths then go below 0.
struct TSjisNesting {
  int32_t Braces = 0;    // "{" less "}"
  int32_t Brackets = 0;  // "[" and "(" less "]" and ")"
  bool InQuote = false;  // inside a double-quoted string

  // Statements and argument lists: braces count everywhere; only at brace
  // depth 0 does a double quote open or close a string, and only there and
  // outside strings do brackets count.
  constexpr void StatementStep(char C) {
    if (C == '{') {
      ++Braces;
    } else if (C == '}') {
      --Braces;
    } else if (Braces == 0) {
      ExpressionStep(C);
    }
  }

  // Expressions: braces are plain characters; a double quote opens or
  // closes a string anywhere, and brackets count outside strings.
  constexpr void ExpressionStep(char C) {
    if (C == '"')
      InQuote = !InQuote;
    else if (!InQuote)
      Brackets += BracketStep(C);
  }

  // Lists cut by SplitText: a double quote opens or closes a string
  // anywhere, and brackets and braces all count in Brackets, inside strings
  // too.
  constexpr void ListStep(char C) {
    if (C == '"')
      InQuote = !InQuote;
    else if (C == '{')
      ++Brackets;
    else if (C == '}')
      --Brackets;
    else
      Brackets += BracketStep(C);
  }

  // No string, bracket or brace open, and none closed too many.
  constexpr bool AtRest() const { return Braces == 0 && Brackets == 0 && !InQuote; }

  // Open braces, brackets and strings together, a string counting one:
  // every opener raises it and every closer lowers it.
  constexpr int32_t Depth() const { return Braces + Brackets + (InQuote ? 1 : 0); }

  // +1 for "[" and "(", -1 for "]" and ")", else 0.
  static constexpr int32_t BracketStep(char C) { return kSjisBracketSteps[static_cast<unsigned char>(C)]; }
};

}  // namespace kiv
