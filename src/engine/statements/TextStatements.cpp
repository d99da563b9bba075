// The text statements: each clears the results and returns its answer in
// `ResultStr` or `ResultInt`. Positions and counts are 1-based; \copy,
// \len and \pos count characters (a two-byte character is one), \hcpy,
// \hlen and \hpos count bytes. The regular-expression statements call the
// regular-expression library.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/reader/BRegExpLib.h"
#include "engine/reader/KivReplaceRules.h"
#include "engine/statements/GeneralStatementGroups.h"
#include "engine/statements/KivFormatText.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Text.h"

namespace kiv::general {

namespace {

constexpr size_t kResultCount = 16;

// Writes the count into `ResultInt` and the first 16 items into `ResultStr`.
void ResultList(TKivScript& thread, const std::vector<std::string>& items) {
  thread.Results().ClearResults();
  thread.Results().SetIntVariable("ResultInt", 0, static_cast<int32_t>(items.size()));
  for (size_t i = 0; i < std::min(items.size(), kResultCount); ++i)
    thread.Results().SetStrVariable("ResultStr", static_cast<int32_t>(i), items[i]);
}

// The 0-based byte offset of the first occurrence of `needle` in `text`
// that starts on a character boundary; npos when absent.
size_t FindAtCharacter(std::string_view needle, std::string_view text) {
  if (needle.empty() || needle.size() > text.size()) return std::string_view::npos;
  const size_t last = text.size() - needle.size();
  for (size_t i = 0; i <= last; i += SjisCharSize(text, i))
    if (text[i] == needle[0] && std::memcmp(text.data() + i, needle.data(), needle.size()) == 0) return i;
  return std::string_view::npos;
}

}  // namespace

// \trim: without leading and trailing characters of code 32 or below.
void Trim(TCommandContext& context) {
  const std::string text = TextArgument(context, 1);
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  ResultText(context.Thread, std::string_view(text).substr(begin, end - begin));
}

// \div,delimiter,text,skip-blanks: the pieces of the text, cut at the
// delimiter outside quotes and brackets and ending at "//".
void Divide(TCommandContext& context) {
  const std::string delimiter = TextArgument(context, 1);
  const std::string text = TextArgument(context, 2);
  const bool skipBlanks = IntArgument(context, 3) == 1;
  ResultList(context.Thread, SplitText(delimiter, text, skipBlanks, true, 0));
}

// \copy and \cpy: `count` characters from character `index` on.
void Copy(TCommandContext& context) {
  const std::string text = TextArgument(context, 1);
  const int32_t index = IntArgument(context, 2);
  const int32_t count = IntArgument(context, 3);
  ResultText(context.Thread, SjisCopyView(text, index, count));
}

void Length(TCommandContext& context) {
  ResultInt(context.Thread, SjisLength(TextArgument(context, 1)));
}

// \pos,needle,text: the character position of the needle, letter case
// ignored; 0 when absent.
void Position(TCommandContext& context) {
  const std::string needle = SjisLowerCase(TextArgument(context, 1));
  const std::string text = SjisLowerCase(TextArgument(context, 2));
  ResultInt(context.Thread, SjisPos(needle, text));
}

// \hcpy,text,index,count: the bytes index .. index + count - 1, an index
// below 1 counting as 1, clipped at the end of the text.
void ByteCopy(TCommandContext& context) {
  const std::string text = TextArgument(context, 1);
  const int64_t index = std::max<int64_t>(IntArgument(context, 2), 1);
  const int64_t count = IntArgument(context, 3);
  // 64-bit: an index and a count near the 32-bit limit cannot wrap.
  const int64_t size = static_cast<int64_t>(text.size());
  const int64_t first = std::min(index - 1, size);
  const int64_t end = count < 1 ? first : std::min(first + count, size);
  ResultText(context.Thread,
             std::string_view(text).substr(static_cast<size_t>(first), static_cast<size_t>(end - first)));
}

void ByteLength(TCommandContext& context) {
  const std::string text = TextArgument(context, 1);
  ResultInt(context.Thread, static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
}

// \hpos,needle,text: the byte position of the needle, letter case ignored,
// found only where a character starts; 0 when absent.
void BytePosition(TCommandContext& context) {
  const std::string needle = SjisLowerCase(TextArgument(context, 1));
  const std::string text = SjisLowerCase(TextArgument(context, 2));
  const size_t at = FindAtCharacter(needle, text);
  ResultInt(context.Thread, at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1));
}

// \rep,text,old,new: every occurrence of old replaced, letter case
// (of the code page's table) ignored. Both texts are lowered once; the
// lowering keeps every byte's place, so the matches found in the lowered
// text are the places to replace in the original.
void Replace(TCommandContext& context) {
  const std::string text = TextArgument(context, 1);
  const std::string key = SjisLocaleLowerCase(TextArgument(context, 2));
  const std::string value = TextArgument(context, 3);
  if (key.empty()) {
    ResultText(context.Thread, text);
    return;
  }
  const std::string lowered = SjisLocaleLowerCase(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.size() - i >= key.size() && std::memcmp(lowered.data() + i, key.data(), key.size()) == 0) {
      out += value;
      i += key.size();
      // The result is cut to what a saved game holds anyway.
      if (out.size() > kMaxSavedText) break;
      continue;
    }
    const size_t n = SjisCharSize(text, i);
    out.append(text, i, n);
    i += n;
  }
  ResultText(context.Thread, out);
}

void LowerCase(TCommandContext& context) {
  ResultText(context.Thread, SjisLowerCase(TextArgument(context, 1)));
}

// \upc: upper-cased by the code page's own table (the twin of the locale
// lowering), whatever the process locale is.
void UpperCase(TCommandContext& context) {
  ResultText(context.Thread, SjisLocaleUpperCase(TextArgument(context, 1)));
}

void FullWidth(TCommandContext& context) {
  ResultText(context.Thread, HalfToFullWidth(TextArgument(context, 1)));
}

void HalfWidth(TCommandContext& context) {
  ResultText(context.Thread, FullToHalfWidth(TextArgument(context, 1)));
}

// \fmt,format,value,format,value,...: each pair formatted and appended; a
// pair whose format is empty, or does not suit its value, adds nothing.
void Format(TCommandContext& context) {
  std::string result;
  TReturnValue value;
  for (size_t format = 1; format + 1 < context.Args.size(); format += 2) {
    if (context.Args[format].empty()) continue;
    const std::string text = TextArgument(context, format);
    context.Thread.EvaluateArgument(context, format + 1, value);
    FormatScriptValue(text, value, result);
    if (result.size() > kMaxSavedText) break;
  }
  ResultText(context.Thread, result);
}

// \bmat and \bspl: the whole match and each group of the pattern in the
// text.
void PatternMatch(TCommandContext& context) {
  const std::string pattern = VerbatimOrTextArgument(context, 1);
  const std::string text = TextArgument(context, 2);
  ResultList(context.Thread, MatchList(pattern, text));
}

// \bsub and \btra: the text after the substitution; unchanged when it
// fails.
void PatternSubstitute(TCommandContext& context) {
  const std::string pattern = VerbatimOrTextArgument(context, 1);
  const std::string text = TextArgument(context, 2);
  ResultText(context.Thread, SubstText(pattern, text));
}

}  // namespace kiv::general
